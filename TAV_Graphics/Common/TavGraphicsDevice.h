#pragma once

// The graphics device's hold on the screen and its critical section.
//
// The critical section is a recursive mutex: the GL view takes it around its
// framebuffer work once the device is started, worker threads that load
// graphics resources take it around their GL calls, and the application
// holds it for the whole time it is in the background (entered on the way
// in, left on the way back), so nothing renders then.

#include <cstdint>

struct TavGraphicsBlock;

class TavGraphicsDevice {
public:
    // Locks the device mutex. When the device renders from more than one
    // thread it also makes the context current on the caller and answers 0;
    // otherwise it answers 1.
    static int32_t EnterCriticalSection();
    static void LeaveCriticalSection();

    // Takes the screen's framebuffer and colour renderbuffer from the block,
    // reads their size and format again and rebuilds the screen's targets
    // (the depth-stencil buffer at the new size). After every rotation.
    static void SetBackBuffer(TavGraphicsBlock* block);
    // Forgets the cached current colour target and depth buffer, so the next
    // bind is not skipped.
    static void ForgetRenderTargets();
    // Locks the device mutex once more (flushing GL when rendering from more
    // than one thread); OnEnterForeground flushes likewise and unlocks.
    static void OnEnterBackground();
    static void OnEnterForeground();

    // Rendering from more than one thread; off until a loader thread needs it.
    static void SetMultithreaded(bool on);
    // Makes the engine's GL context current on the caller (installed by the
    // view controller; nothing happens while none is installed).
    static void MakeContextCurrent();
    static void SetMakeContextCurrentFunction(void (*function)());

    // The screen as last read.
    static int32_t GetScreenWidth();
    static int32_t GetScreenHeight();
    static uint32_t GetScreenFramebuffer();
    static uint32_t GetScreenColourRenderbuffer();
    static uint32_t GetScreenDepthRenderbuffer();
    // GL internal format of the colour renderbuffer (GL_RGB565 or GL_RGBA8).
    static int32_t GetScreenColourFormat();
    // Times SetBackBuffer ran (tests follow rotations with it).
    static uint32_t GetBackBufferCount();
    // The cached current colour target (0 after ForgetRenderTargets).
    static uint32_t GetCurrentColourTarget();
    static void SetCurrentColourTarget(uint32_t target);

    // Lock depth of the critical section held by this process (tests).
    static int32_t GetCriticalSectionDepth();

    static void Reset();
};
