#pragma once

// The GL context of the application, shaped like a handheld platform's: the
// engine creates it for GL ES 2, makes it current, gives its view's colour
// renderbuffer storage "from the drawable" (the view's layer) and presents
// that renderbuffer. The engine never draws into a window surface itself; it
// draws into its own framebuffer and presenting copies the renderbuffer to
// the screen.
//
// Under it is EGL on Mesa:
// - with a desktop window (the shell's SDL driver) the context is created on
//   the window through SDL's EGL path, and presenting blits the renderbuffer
//   to the window surface and swaps; on a software renderer drawing into an
//   X11 window of the usual 24-bit visual it instead reads the frame back and
//   puts it into the window as an X image (a blit there is one more
//   full-screen pass drawn by the processor), falling back to the blit for a
//   window of another size than the renderbuffer and, for the rest of the
//   run, when the X server refuses a frame;
// - headless (no native window) the context is surfaceless
//   (EGL_MESA_platform_surfaceless, or a 1x1 pbuffer where that is missing),
//   presenting only flushes, and the frame is read back with ReadDrawablePixels.
// A GL ES 3 context is asked for first, because blitting needs it; it runs
// every GL ES 2 call the engine makes. Where only GL ES 2 exists headless
// rendering still works.

#include "PixelImage.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace platform::shell {
class View;
}

namespace platform::gl {

namespace internal {
class X11Present;
}

enum class Api
{
    GLES2 = 2,
    GLES3 = 3,
};

// How the last frame presented reached its window.
enum class WindowPresent
{
    // No window (headless), or nothing presented yet.
    None,
    // Copied by GL into the window's surface, which was then swapped.
    Blit,
    // Read back and put into the X window as an image.
    ImagePut,
};

// The rasteriser threads a software renderer is given. Mesa's llvmpipe
// starts one a core when its screen is made, and every render target a frame
// draws into (the screen, each shadow map) wakes them all and waits for them:
// on this game's frame the waking and the waiting cost more than the work
// they share. None is asked for: the driver then rasterises on the thread
// that carries out the GL calls (its own GL thread, below; the context hands
// it each frame before the game's thread waits for the frame's end, so that
// the drawing is not done on the game's thread), and a courtyard frame is
// drawn well inside the game's 30 a second with a tenth less processor time
// than with two.
//
// RasteriserThreadsToAsk is the choice itself: the count to ask for, or -1
// to leave the driver alone, which it does unless the only renderer the
// process can get is a software one (`softwareOnly`), and whenever the user
// set the count (`userSetting`: LP_NUM_THREADS as found, null when unset).
int RasteriserThreadsToAsk(bool softwareOnly, const char* userSetting);

// Asks the count above of Mesa (LP_NUM_THREADS) when every EGL device this
// process can see is a software one (EGL_MESA_device_software). Must run
// before anything loads the GL driver: first thing in main, before a window
// or a context exists; a driver already loaded keeps its threads. Returns the
// count asked for, -1 when it left the driver alone.
int ChooseSoftwareRasteriserThreads();

// Whether Mesa is asked to run the GL calls on a thread of its own
// (mesa_glthread): the calling thread then only records each call, and the
// driver's thread checks and carries it out while the game goes on to its
// next work. On the software renderer the checking is about a third of the
// main thread's frame. Asked only where every EGL device is a software one,
// as above, and never over a setting the user made (`userSetting`: the
// variable as found, null when unset).
bool DriverGLThreadToAsk(bool softwareOnly, const char* userSetting);

// Asks for the driver's GL thread when DriverGLThreadToAsk says so. Must run
// before anything loads the GL driver, as above. True when it asked.
bool ChooseDriverGLThread();

// The address range of a line of /proc/<pid>/maps when it is the machine
// code of the driver's shader compiler (LLVM's library, loaded by Mesa's
// software renderer and by some hardware drivers): a private read-and-execute
// mapping of a file whose name begins with "libLLVM". False for any other
// line (its data, another library, anonymous memory, a line cut short).
bool DriverCompilerCodeRange(std::string_view mapsLine, uintptr_t& outStart, uintptr_t& outEnd);

// Lets go of this process's resident pages of the driver's compiler code
// (DriverCompilerCodeRange): they stay in the system's page cache, and any
// the compiler runs later are mapped again from there on their first touch,
// as at its first run. Loading the library runs every one of its static
// initialisers, spread all over its code, and the kernel maps in the
// neighbours of each page touched: on Mesa's software renderer about 35 MB
// of LLVM's 100 MB of code is resident straight after the driver loads.
// Let go then, what the game's shader compiles bring back is about 23 MB,
// where 46 MB had stayed resident for the whole run. The first context made
// in the process lets it go (the driver is loaded by then); so may a
// caller. Returns the bytes of the mappings let go (0 when the driver has
// no such library).
size_t ReleaseDriverCompilerCode();

class Context
{
public:
    // Null when no context of the API can be made (with a message on
    // standard error). Destroy by releasing the pointer.
    static std::unique_ptr<Context> Create(Api api);
    ~Context();
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    Api RequestedApi() const { return m_api; }
    // The GL ES major version the context really has (2 or 3).
    int MajorVersion() const { return m_major; }

    // Makes the context current on the calling thread; null clears the
    // thread's current context. Returns false when the platform refuses, or
    // while the context is current on another thread: a context is current
    // on one thread at a time, and a thread takes it only once the thread
    // that had it has let it go entirely. The context the thread had is let
    // go only once every call made on it has been carried out (see
    // FinishBeforeLettingGo in the source).
    static bool SetCurrent(Context* context);
    static Context* Current();

    // Gives the renderbuffer bound to `target` (GL_RENDERBUFFER) storage of
    // the view's drawable size (bounds times content scale) in its colour
    // format (RGB565 or RGBA8). The context must be current. Returns false
    // (storage unchanged) for a wrong target, no bound renderbuffer or an
    // empty drawable.
    bool RenderbufferStorageFromDrawable(unsigned target, const platform::shell::View& drawable);

    // Shows the renderbuffer bound to `target`, which must be the one given
    // storage from the drawable. The context must be current. GL bindings and
    // the scissor test are as before on return. Without a window to swap, it
    // returns once the frame before this one has finished rendering, so at
    // most one frame is queued behind the one being drawn.
    bool PresentRenderbuffer(unsigned target);

    // Reads the drawable's renderbuffer (the last frame drawn into it). The
    // context must be current. False when no storage was given yet.
    bool ReadDrawablePixels(PixelImage& out);

    // The renderer's own name (GL_RENDERER), read when the context was made;
    // empty when the driver gave none.
    const std::string& Renderer() const { return m_renderer; }
    // A rasteriser that draws every pixel on the processor (Mesa's llvmpipe,
    // softpipe and its older "Software Rasterizer"), from its renderer name.
    static bool IsSoftwareRasteriser(std::string_view renderer);

    uint64_t PresentCount() const { return m_presents; }
    WindowPresent LastWindowPresent() const { return m_lastWindowPresent; }
    bool HasWindowSurface() const { return m_window != nullptr; }
    int DrawableWidth() const { return m_drawableWidth; }
    int DrawableHeight() const { return m_drawableHeight; }

private:
    Context();
    bool MakeCurrentHere();
    // MakeCurrentHere, refused while another thread holds the context.
    bool TakeHere();
    // Lets the calling thread's context go (this one or, when none is
    // current, whatever the platform has current on the thread).
    void LetGoHere();
    unsigned ReadFramebuffer();
    void ThrottleUnswappedFrames();
    // Reads the renderbuffer (bound to the read framebuffer) into the X
    // image and shows it; false when it did not (the blit must then).
    bool PutFrame();

    Api m_api = Api::GLES2;
    int m_major = 2;
    // EGL objects (headless) or SDL objects (window); opaque here.
    void* m_eglContext = nullptr;
    void* m_eglSurface = nullptr;
    void* m_window = nullptr;
    void* m_sdlContext = nullptr;
    // The thread the context is current on (none: no thread). Taking and
    // letting go happen under the lock, so that one thread's release is
    // complete before another thread's take begins.
    std::mutex m_holding;
    std::thread::id m_holder;

    std::string m_renderer;
    unsigned m_readFramebuffer = 0;
    unsigned m_drawableRenderbuffer = 0;
    int m_drawableWidth = 0;
    int m_drawableHeight = 0;
    uint64_t m_presents = 0;
    // The GL sync object (GLsync) set after the last frame presented without
    // a swap; null before the first and on GL ES 2.
    void* m_frameFence = nullptr;
    // The window's X image present, chosen on the first present (null: the
    // frames are blitted); dropped when the X server refuses a frame.
    std::unique_ptr<internal::X11Present> m_put;
    bool m_putChosen = false;
    WindowPresent m_lastWindowPresent = WindowPresent::None;
};

} // namespace platform::gl
