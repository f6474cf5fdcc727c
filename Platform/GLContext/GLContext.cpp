#include "GLContext.h"

#include "Application.h"
#include "Driver.h"
#include "View.h"
#include "internal/X11Present.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES3/gl3.h>
#include <GLES2/gl2ext.h>
#include "SdlLibrary.h"

#include <sys/mman.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

namespace platform::gl {

namespace {

thread_local Context* t_current = nullptr;

// The process's headless EGL display: Mesa's surfaceless platform when it is
// offered (no window system, no GPU needed), else the default display, on
// which contexts get a 1x1 pbuffer to be current on.
struct HeadlessDisplay
{
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLConfig config = nullptr;
    bool surfaceless = false;
    bool ok = false;
};

bool HasExtension(const char* list, const char* name)
{
    if (!list)
        return false;
    size_t length = std::strlen(name);
    for (const char* p = list; (p = std::strstr(p, name)) != nullptr; p += length) {
        if ((p == list || p[-1] == ' ') && (p[length] == ' ' || p[length] == 0))
            return true;
    }
    return false;
}

HeadlessDisplay& Headless()
{
    static HeadlessDisplay headless;
    static std::once_flag once;
    std::call_once(once, [] {
        const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
        if (HasExtension(clientExtensions, "EGL_MESA_platform_surfaceless")) {
            auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
            if (getPlatformDisplay) {
                EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
                if (display != EGL_NO_DISPLAY && eglInitialize(display, nullptr, nullptr)) {
                    headless.display = display;
                    headless.surfaceless = HasExtension(eglQueryString(display, EGL_EXTENSIONS), "EGL_KHR_surfaceless_context");
                }
            }
        }
        if (headless.display == EGL_NO_DISPLAY) {
            EGLDisplay display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
            if (display != EGL_NO_DISPLAY && eglInitialize(display, nullptr, nullptr))
                headless.display = display;
        }
        if (headless.display == EGL_NO_DISPLAY) {
            std::fprintf(stderr, "EGL: no display could be initialised (error 0x%x)\n", eglGetError());
            return;
        }
        eglBindAPI(EGL_OPENGL_ES_API);
        const EGLint attributes[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT, EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_NONE};
        EGLint count = 0;
        if (!eglChooseConfig(headless.display, attributes, &headless.config, 1, &count) || count < 1) {
            std::fprintf(stderr, "EGL: no GL ES 2 configuration (error 0x%x)\n", eglGetError());
            return;
        }
        headless.ok = true;
    });
    return headless;
}

void* DesktopWindow()
{
    platform::shell::Application* app = platform::shell::Application::Shared();
    return app ? app->GetDriver().NativeWindow() : nullptr;
}

GLenum RenderbufferFormat(platform::shell::DrawableColourFormat format)
{
    return format == platform::shell::DrawableColourFormat::RGB565 ? GL_RGB565 : GL_RGBA8_OES;
}

// Called while the thread's context is still current, just before the thread
// lets it go (released, another one made current, or destroyed). With the
// driver's GL thread (mesa_glthread, ChooseDriverGLThread) the calls made here
// may still be queued or running on that thread, and Mesa's release was seen
// not to wait for them: the next thread to make the context current then
// changes the context's window bindings while the GL thread still works on
// them. Seen on the software renderer as the context went from the loading
// worker back to the main thread: the window's framebuffer gone from under
// the next frame's present (a crash in the driver) or the window's back
// buffer kept for ever (a leak at exit). A flush is not enough; the finish
// waits until the GL thread has carried out every call, and costs nothing
// where the context stays on one thread, as it does once the game runs.
void FinishBeforeLettingGo()
{
    if (t_current)
        glFinish();
}

} // namespace

int RasteriserThreadsToAsk(bool softwareOnly, const char* userSetting)
{
    if (!softwareOnly || userSetting)
        return -1;
    return 0;
}

namespace {

// Whether the process can see EGL devices and every one of them draws on the
// processor. Listing the devices reads what the system offers (Mesa opens
// the render nodes' names through libdrm) and loads no driver.
bool OnlySoftwareDevices()
{
    const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (!HasExtension(clientExtensions, "EGL_EXT_device_enumeration") && !HasExtension(clientExtensions, "EGL_EXT_device_base"))
        return false;
    auto queryDevices = reinterpret_cast<PFNEGLQUERYDEVICESEXTPROC>(eglGetProcAddress("eglQueryDevicesEXT"));
    auto queryString = reinterpret_cast<PFNEGLQUERYDEVICESTRINGEXTPROC>(eglGetProcAddress("eglQueryDeviceStringEXT"));
    if (!queryDevices || !queryString)
        return false;
    constexpr EGLint kMostDevices = 16;
    EGLDeviceEXT devices[kMostDevices] = {};
    EGLint count = 0;
    if (!queryDevices(kMostDevices, devices, &count) || count < 1 || count >= kMostDevices)
        return false;
    for (EGLint i = 0; i < count; ++i) {
        if (!HasExtension(queryString(devices[i], EGL_EXTENSIONS), "EGL_MESA_device_software"))
            return false;
    }
    return true;
}

} // namespace

int ChooseSoftwareRasteriserThreads()
{
    const int threads = RasteriserThreadsToAsk(OnlySoftwareDevices(), std::getenv("LP_NUM_THREADS"));
    if (threads < 0)
        return -1;
    // Not overwriting: a setting made since the check above stays the user's.
    if (setenv("LP_NUM_THREADS", std::to_string(threads).c_str(), 0) != 0)
        return -1;
    return threads;
}

bool DriverGLThreadToAsk(bool softwareOnly, const char* userSetting)
{
    return softwareOnly && !userSetting;
}

bool ChooseDriverGLThread()
{
    if (!DriverGLThreadToAsk(OnlySoftwareDevices(), std::getenv("mesa_glthread")))
        return false;
    return setenv("mesa_glthread", "true", 0) == 0;
}

bool DriverCompilerCodeRange(std::string_view line, uintptr_t& outStart, uintptr_t& outEnd)
{
    // "start-end perms offset device inode path", the path absent for
    // anonymous memory.
    const auto field = [&line]() {
        const size_t begin = line.find_first_not_of(' ');
        if (begin == std::string_view::npos) {
            line = {};
            return std::string_view();
        }
        line.remove_prefix(begin);
        const size_t end = std::min(line.find(' '), line.size());
        const std::string_view word = line.substr(0, end);
        line.remove_prefix(end);
        return word;
    };
    const std::string_view range = field();
    const std::string_view perms = field();
    for (int i = 0; i < 3; ++i) // offset, device, inode
        field();
    const size_t begin = line.find_first_not_of(' ');
    std::string_view path = begin == std::string_view::npos ? std::string_view() : line.substr(begin);
    while (!path.empty() && (path.back() == '\n' || path.back() == ' '))
        path.remove_suffix(1);
    const size_t slash = path.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    if (perms != "r-xp" || !name.starts_with("libLLVM"))
        return false;
    const size_t dash = range.find('-');
    if (dash == std::string_view::npos)
        return false;
    uintptr_t start = 0, end = 0;
    const auto first = std::from_chars(range.data(), range.data() + dash, start, 16);
    const auto second = std::from_chars(range.data() + dash + 1, range.data() + range.size(), end, 16);
    if (first.ec != std::errc() || first.ptr != range.data() + dash || second.ec != std::errc() ||
        second.ptr != range.data() + range.size() || end <= start)
        return false;
    outStart = start;
    outEnd = end;
    return true;
}

size_t ReleaseDriverCompilerCode()
{
    FILE* maps = std::fopen("/proc/self/maps", "re");
    if (!maps)
        return 0;
    size_t released = 0;
    char* line = nullptr;
    size_t capacity = 0;
    while (getline(&line, &capacity, maps) > 0) {
        uintptr_t start = 0, end = 0;
        // Unmapping the pages of a private mapping would also drop any the
        // process had written; code that was never written to (no text
        // relocations in a shared library, no breakpoints set in it) reads
        // back the same from its file.
        if (DriverCompilerCodeRange(line, start, end) &&
            madvise(reinterpret_cast<void*>(start), end - start, MADV_DONTNEED) == 0)
            released += end - start;
    }
    std::free(line);
    std::fclose(maps);
    return released;
}

Context::Context() = default;

std::unique_ptr<Context> Context::Create(Api api)
{
    std::unique_ptr<Context> context(new Context());
    context->m_api = api;
    Context* previous = t_current;
    // Making the new context lets the thread's one go for a while.
    FinishBeforeLettingGo();

    if (void* window = DesktopWindow()) {
        auto* sdlWindow = static_cast<SDL_Window*>(window);
        // The window was made for GL ES 3; fall back to 2 where 3 is missing.
        SDL_GLContext sdlContext = sdl::Get().GL_CreateContext(sdlWindow);
        if (!sdlContext) {
            sdl::Get().GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
            sdlContext = sdl::Get().GL_CreateContext(sdlWindow);
        }
        if (!sdlContext) {
            std::fprintf(stderr, "GL: no GL ES context on the window: %s\n", sdl::Get().GetError());
            return nullptr;
        }
        sdl::Get().GL_SetSwapInterval(0);
        context->m_window = window;
        context->m_sdlContext = sdlContext;
        int major = 2;
        sdl::Get().GL_GetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, &major);
        context->m_major = major >= 3 ? 3 : 2;
    } else {
        HeadlessDisplay& headless = Headless();
        if (!headless.ok)
            return nullptr;
        eglBindAPI(EGL_OPENGL_ES_API);
        const EGLint es3[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 0, EGL_NONE};
        const EGLint es2[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
        EGLContext egl = eglCreateContext(headless.display, headless.config, EGL_NO_CONTEXT, es3);
        context->m_major = 3;
        if (egl == EGL_NO_CONTEXT) {
            egl = eglCreateContext(headless.display, headless.config, EGL_NO_CONTEXT, es2);
            context->m_major = 2;
        }
        if (egl == EGL_NO_CONTEXT) {
            std::fprintf(stderr, "EGL: no GL ES context (error 0x%x)\n", eglGetError());
            return nullptr;
        }
        context->m_eglContext = egl;
        if (!headless.surfaceless) {
            const EGLint pbuffer[] = {EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE};
            EGLSurface surface = eglCreatePbufferSurface(headless.display, headless.config, pbuffer);
            if (surface == EGL_NO_SURFACE) {
                std::fprintf(stderr, "EGL: no pbuffer surface (error 0x%x)\n", eglGetError());
                eglDestroyContext(headless.display, egl);
                return nullptr;
            }
            context->m_eglSurface = surface;
        }
    }
    if (context->MakeCurrentHere()) {
        const GLubyte* renderer = glGetString(GL_RENDERER);
        if (renderer)
            context->m_renderer = reinterpret_cast<const char*>(renderer);
    }
    // The driver is loaded once the first context is made (see
    // ReleaseDriverCompilerCode).
    static std::once_flag s_released;
    std::call_once(s_released, [] { ReleaseDriverCompilerCode(); });
    // Creating may have made the new context current (SDL does); leave the
    // thread as it was. SDL remembers its current context, and would take a
    // later SetCurrent of this one for a repeat had EGL alone let it go.
    if (context->m_sdlContext)
        sdl::Get().GL_MakeCurrent(static_cast<SDL_Window*>(context->m_window), nullptr);
    SetCurrent(previous);
    return context;
}

bool Context::IsSoftwareRasteriser(std::string_view renderer)
{
    for (std::string_view name : {"llvmpipe", "softpipe", "Software Rasterizer", "swrast"}) {
        if (renderer.find(name) != std::string_view::npos)
            return true;
    }
    return false;
}

Context::~Context()
{
    Context* previous = t_current;
    bool here = previous == this;
    if (!here && (m_readFramebuffer || m_frameFence)) {
        FinishBeforeLettingGo();
        here = TakeHere();
        if (here)
            t_current = this;
    }
    if (here) {
        if (m_readFramebuffer)
            glDeleteFramebuffers(1, &m_readFramebuffer);
        if (m_frameFence)
            glDeleteSync(static_cast<GLsync>(m_frameFence));
        FinishBeforeLettingGo();
    }
    // Nothing may stay current on a context about to go.
    LetGoHere();
    t_current = nullptr;
    if (m_sdlContext) {
        sdl::Get().GL_DeleteContext(static_cast<SDL_GLContext>(m_sdlContext));
    } else if (m_eglContext) {
        HeadlessDisplay& headless = Headless();
        if (m_eglSurface)
            eglDestroySurface(headless.display, static_cast<EGLSurface>(m_eglSurface));
        eglDestroyContext(headless.display, static_cast<EGLContext>(m_eglContext));
    }
    if (previous && previous != this)
        SetCurrent(previous);
}

// The driver's own rule (a context current on one thread at a time, another
// thread's take refused) was seen to let two takes through with the GL
// thread on: the main thread took the context for its present just as the
// loading worker took it under the graphics lock, both were granted, and the
// worker's later release dropped the window's framebuffer from under the main
// thread (a crash in the driver as the present bound it) or left the window's
// surface and back buffer counted as in use at exit (a leak). The holder
// kept here makes the rule the program's own: a take while another thread
// holds the context is refused before the driver is asked, and a release is
// complete before the next take begins.
bool Context::TakeHere()
{
    std::lock_guard<std::mutex> lock(m_holding);
    const std::thread::id self = std::this_thread::get_id();
    if (m_holder != std::thread::id() && m_holder != self)
        return false;
    if (!MakeCurrentHere())
        return false;
    m_holder = self;
    return true;
}

void Context::LetGoHere()
{
    std::lock_guard<std::mutex> lock(m_holding);
    if (m_sdlContext)
        sdl::Get().GL_MakeCurrent(static_cast<SDL_Window*>(m_window), nullptr);
    else if (m_eglContext)
        eglMakeCurrent(Headless().display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (m_holder == std::this_thread::get_id())
        m_holder = std::thread::id();
}

bool Context::MakeCurrentHere()
{
    if (m_sdlContext)
        return sdl::Get().GL_MakeCurrent(static_cast<SDL_Window*>(m_window), static_cast<SDL_GLContext>(m_sdlContext)) == 0;
    EGLSurface surface = m_eglSurface ? static_cast<EGLSurface>(m_eglSurface) : EGL_NO_SURFACE;
    return eglMakeCurrent(Headless().display, surface, surface, static_cast<EGLContext>(m_eglContext)) == EGL_TRUE;
}

bool Context::SetCurrent(Context* context)
{
    if (context) {
        if (context == t_current)
            return context->MakeCurrentHere();
        FinishBeforeLettingGo();
        if (!context->TakeHere())
            return false;
        // Taking the new context let the thread's old one go.
        if (Context* previous = t_current) {
            std::lock_guard<std::mutex> lock(previous->m_holding);
            if (previous->m_holder == std::this_thread::get_id())
                previous->m_holder = std::thread::id();
        }
        t_current = context;
        return true;
    }
    FinishBeforeLettingGo();
    // Clear whichever kind of context this thread has.
    if (Context* current = t_current)
        current->LetGoHere();
    else if (Headless().ok)
        eglMakeCurrent(Headless().display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    t_current = nullptr;
    return true;
}

Context* Context::Current()
{
    return t_current;
}

unsigned Context::ReadFramebuffer()
{
    if (!m_readFramebuffer)
        glGenFramebuffers(1, &m_readFramebuffer);
    return m_readFramebuffer;
}

bool Context::RenderbufferStorageFromDrawable(unsigned target, const platform::shell::View& drawable)
{
    if (target != GL_RENDERBUFFER || t_current != this)
        return false;
    GLint bound = 0;
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &bound);
    int width = drawable.DrawablePixelWidth();
    int height = drawable.DrawablePixelHeight();
    if (bound == 0 || width <= 0 || height <= 0)
        return false;
    glRenderbufferStorage(GL_RENDERBUFFER, RenderbufferFormat(drawable.Drawable().colourFormat), width, height);
    if (glGetError() != GL_NO_ERROR)
        return false;
    m_drawableRenderbuffer = static_cast<unsigned>(bound);
    m_drawableWidth = width;
    m_drawableHeight = height;
    return true;
}

bool Context::PresentRenderbuffer(unsigned target)
{
    if (target != GL_RENDERBUFFER || t_current != this)
        return false;
    // The frame is handed to the driver before anything here asks it for
    // state: with the driver's GL thread a query waits for the calls still
    // queued and carries out those not yet handed over on the thread that
    // asks, so the driver's work for the frame's last batch of draws would
    // be done on the game's thread instead of the driver's.
    glFlush();
    GLint bound = 0;
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &bound);
    if (bound == 0 || static_cast<unsigned>(bound) != m_drawableRenderbuffer)
        return false;
    if (m_sdlContext && m_major >= 3) {
        GLint readBinding = 0, drawBinding = 0;
        glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readBinding);
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawBinding);
        GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
        int windowWidth = 0, windowHeight = 0;
        sdl::Get().GL_GetDrawableSize(static_cast<SDL_Window*>(m_window), &windowWidth, &windowHeight);

        glBindFramebuffer(GL_READ_FRAMEBUFFER, ReadFramebuffer());
        glFramebufferRenderbuffer(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_drawableRenderbuffer);
        bool sameSize = windowWidth == m_drawableWidth && windowHeight == m_drawableHeight;
        if (!m_putChosen) {
            m_putChosen = true;
            const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
            m_put = internal::X11Present::Create(m_window, m_renderer, HasExtension(extensions, "GL_EXT_read_format_bgra"));
        }
        // A window of another size shows the frame stretched, which the blit does.
        const bool put = m_put && sameSize && PutFrame();
        // Only the blit draws into the window's own framebuffer; the put reads
        // the frame and leaves the window's framebuffer unbound.
        if (!put) {
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
            if (scissor)
                glDisable(GL_SCISSOR_TEST);
            glBlitFramebuffer(0, 0, m_drawableWidth, m_drawableHeight, 0, 0, windowWidth, windowHeight,
                              GL_COLOR_BUFFER_BIT, sameSize ? GL_NEAREST : GL_LINEAR);
            if (scissor)
                glEnable(GL_SCISSOR_TEST);
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(drawBinding));
        }
        glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(readBinding));
        // The put has shown the frame; the swap would show the window
        // surface, which holds an older one.
        if (!put)
            sdl::Get().GL_SwapWindow(static_cast<SDL_Window*>(m_window));
        m_lastWindowPresent = put ? WindowPresent::ImagePut : WindowPresent::Blit;
    } else {
        // Nothing here waits for the renderer as a swap does, so without a
        // wait the frames queue up inside the driver whenever they are built
        // faster than drawn, and a software rasteriser keeps the memory of
        // the most frames it ever had queued for the rest of the run. Waiting
        // for the frame before this one keeps one frame rendering while the
        // next is built.
        ThrottleUnswappedFrames();
    }
    ++m_presents;
    return true;
}

bool Context::PutFrame()
{
    uint8_t* frame = m_put->Frame(m_drawableWidth, m_drawableHeight);
    if (!frame) {
        std::fprintf(stderr, "X: no image of %dx%d for the window; frames are copied into it by GL from now on\n",
                     m_drawableWidth, m_drawableHeight);
        m_put.reset();
        return false;
    }
    GLint packBuffer = 0, rowLength = 0, alignment = 4;
    glGetIntegerv(GL_PIXEL_PACK_BUFFER_BINDING, &packBuffer);
    glGetIntegerv(GL_PACK_ROW_LENGTH, &rowLength);
    glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
    if (packBuffer)
        glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    // Waits for the frame to be drawn, as the swap would.
    glReadPixels(0, 0, m_drawableWidth, m_drawableHeight, GL_BGRA_EXT, GL_UNSIGNED_BYTE, frame);
    glPixelStorei(GL_PACK_ALIGNMENT, alignment);
    glPixelStorei(GL_PACK_ROW_LENGTH, rowLength);
    if (packBuffer)
        glBindBuffer(GL_PIXEL_PACK_BUFFER, static_cast<GLuint>(packBuffer));
    if (!m_put->Show()) {
        m_put.reset();
        return false;
    }
    return true;
}

void Context::ThrottleUnswappedFrames()
{
    if (m_major < 3) {
        // No fences on GL ES 2: the frame is finished before the next begins.
        glFinish();
        return;
    }
    // The frame was handed to the driver at the present's start (a call that
    // waits for the driver, as the fence's wait does, would otherwise carry
    // out what is still queued on this thread).
    if (m_frameFence) {
        GLsync previous = static_cast<GLsync>(m_frameFence);
        glClientWaitSync(previous, GL_SYNC_FLUSH_COMMANDS_BIT, GL_TIMEOUT_IGNORED);
        glDeleteSync(previous);
    }
    m_frameFence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
}

bool Context::ReadDrawablePixels(PixelImage& out)
{
    if (t_current != this || m_drawableRenderbuffer == 0 || !glIsRenderbuffer(m_drawableRenderbuffer))
        return false;
    GLint binding = 0, packAlignment = 4;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &binding);
    glGetIntegerv(GL_PACK_ALIGNMENT, &packAlignment);
    glBindFramebuffer(GL_FRAMEBUFFER, ReadFramebuffer());
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_drawableRenderbuffer);
    bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (ok) {
        std::vector<uint8_t> bottomUp(static_cast<size_t>(m_drawableWidth) * m_drawableHeight * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, m_drawableWidth, m_drawableHeight, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
        glPixelStorei(GL_PACK_ALIGNMENT, packAlignment);
        ok = glGetError() == GL_NO_ERROR;
        if (ok) {
            out.width = m_drawableWidth;
            out.height = m_drawableHeight;
            out.rgba.resize(bottomUp.size());
            size_t row = static_cast<size_t>(m_drawableWidth) * 4;
            for (int y = 0; y < m_drawableHeight; ++y)
                std::memcpy(&out.rgba[y * row], &bottomUp[(m_drawableHeight - 1 - y) * row], row);
        }
    }
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(binding));
    return ok;
}

} // namespace platform::gl
