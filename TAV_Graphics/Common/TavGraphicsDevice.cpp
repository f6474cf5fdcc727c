/*
 * Guards GL work with one recursive mutex and keeps a record of the screen's framebuffer, size and
 * depth buffer. SetBackBuffer fills that record from a block and the getters read it back; neither
 * takes the lock, so callers bring their own locking, and SetBackBuffer also needs a current GL
 * context. The background and foreground pair holds the same mutex across two separate calls. The
 * multithreaded flag decides whether entering also switches the context and whether that pair
 * flushes.
 */
#include "TavGraphicsDevice.h"

#include "TavAppStartUp.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <atomic>
#include <mutex>

namespace {

struct ScreenState {
    uint32_t framebuffer = 0;
    uint32_t colourRenderbuffer = 0;
    uint32_t depthRenderbuffer = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t colourFormat = 0;
    uint32_t currentColourTarget = 0;
    uint32_t backBufferCount = 0;
};

// Recursive, so a thread already inside may enter again; each lock needs its own unlock on the
// same thread.
std::recursive_mutex g_mutex;
// Changed only while the mutex is held, yet atomic because GetCriticalSectionDepth reads it
// without locking.
std::atomic<int32_t> g_depth{0};
std::atomic<bool> g_multithreaded{false};
ScreenState g_screen;
void (*g_makeCurrent)() = nullptr;

} // namespace

int32_t TavGraphicsDevice::EnterCriticalSection()
{
    g_mutex.lock();
    ++g_depth;
    // The lock is already held here, so the context moves to this thread only after the previous
    // holder has left.
    if (g_multithreaded.load()) {
        MakeContextCurrent();
        return 0;
    }
    return 1;
}

void TavGraphicsDevice::LeaveCriticalSection()
{
    --g_depth;
    g_mutex.unlock();
}

void TavGraphicsDevice::SetBackBuffer(TavGraphicsBlock* block)
{
    if (!block)
        return;
    // Both bindings are put back at the end, so the caller's GL state survives the rebinding in
    // between.
    GLint previousFramebuffer = 0, previousRenderbuffer = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previousFramebuffer);
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &previousRenderbuffer);

    g_screen.framebuffer = block->framebuffer;
    g_screen.colourRenderbuffer = block->colourRenderbuffer;
    GLint width = 0, height = 0, format = 0;
    // The three queries below answer for whichever renderbuffer is bound, so the colour one has to
    // be bound first.
    glBindRenderbuffer(GL_RENDERBUFFER, block->colourRenderbuffer);
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &width);
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_HEIGHT, &height);
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_INTERNAL_FORMAT, &format);
    g_screen.width = width;
    g_screen.height = height;
    g_screen.colourFormat = format;

    // The screen's depth buffer, at the colour buffer's size. The packed
    // format serves as both depth and stencil buffer.
    if (g_screen.depthRenderbuffer)
        glDeleteRenderbuffers(1, &g_screen.depthRenderbuffer);
    glGenRenderbuffers(1, &g_screen.depthRenderbuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, g_screen.depthRenderbuffer);
    // With the packed format one renderbuffer fills both attachments. Any other depth format gets
    // 16-bit depth, and attaching 0 as stencil detaches a stencil buffer left from an earlier
    // call.
    bool packed = block->depthFormat == kTavTextureFormatDepth24Stencil8;
    glRenderbufferStorage(GL_RENDERBUFFER, packed ? GL_DEPTH24_STENCIL8_OES : GL_DEPTH_COMPONENT16, width, height);
    glBindFramebuffer(GL_FRAMEBUFFER, block->framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, g_screen.depthRenderbuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, packed ? g_screen.depthRenderbuffer : 0);

    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previousFramebuffer));
    glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(previousRenderbuffer));
    g_screen.currentColourTarget = 0;
    ++g_screen.backBufferCount;
}

void TavGraphicsDevice::ForgetRenderTargets()
{
    g_screen.currentColourTarget = 0;
}

// Returns with the mutex still held, so OnEnterForeground must follow on the same thread. The lock
// doesn't depend on the multithreaded flag, so the pair stays balanced even if the flag changes in
// between.
void TavGraphicsDevice::OnEnterBackground()
{
    g_mutex.lock();
    ++g_depth;
    if (g_multithreaded.load())
        glFlush();
}

void TavGraphicsDevice::OnEnterForeground()
{
    if (g_multithreaded.load())
        glFlush();
    // Any flush comes before the unlock, so this thread's commands are submitted before another
    // thread can enter.
    --g_depth;
    g_mutex.unlock();
}

void TavGraphicsDevice::SetMultithreaded(bool on)
{
    g_multithreaded.store(on);
}

void TavGraphicsDevice::MakeContextCurrent()
{
    if (g_makeCurrent)
        g_makeCurrent();
}

void TavGraphicsDevice::SetMakeContextCurrentFunction(void (*function)())
{
    g_makeCurrent = function;
}

int32_t TavGraphicsDevice::GetScreenWidth() { return g_screen.width; }
int32_t TavGraphicsDevice::GetScreenHeight() { return g_screen.height; }
uint32_t TavGraphicsDevice::GetScreenFramebuffer() { return g_screen.framebuffer; }
uint32_t TavGraphicsDevice::GetScreenColourRenderbuffer() { return g_screen.colourRenderbuffer; }
uint32_t TavGraphicsDevice::GetScreenDepthRenderbuffer() { return g_screen.depthRenderbuffer; }
int32_t TavGraphicsDevice::GetScreenColourFormat() { return g_screen.colourFormat; }
uint32_t TavGraphicsDevice::GetBackBufferCount() { return g_screen.backBufferCount; }
uint32_t TavGraphicsDevice::GetCurrentColourTarget() { return g_screen.currentColourTarget; }
void TavGraphicsDevice::SetCurrentColourTarget(uint32_t target) { g_screen.currentColourTarget = target; }
int32_t TavGraphicsDevice::GetCriticalSectionDepth() { return g_depth.load(); }

// The mutex and its depth are left alone: a thread still inside the critical section has to leave
// it as usual.
void TavGraphicsDevice::Reset()
{
    // GL objects belong to the context that made them; delete them only
    // while some context is current (a test's context may be gone).
    g_screen = ScreenState{};
    g_multithreaded.store(false);
    g_makeCurrent = nullptr;
}
