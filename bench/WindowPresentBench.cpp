// What presenting the view's renderbuffer costs on the renderer, against a
// minimal EGL program's full-screen clear of the same size, in the same run.
//
// A window's present copies the engine's colour renderbuffer into the window
// surface with glBlitFramebuffer. A window surface is one of the drawable's
// own buffers, as a pbuffer surface is; a pbuffer of the screen's size
// stands in for it here, so the bench needs no display. On Mesa's software
// rasteriser an unscaled blit between a framebuffer object and a drawable is
// drawn as a textured full-screen pass whatever the two formats (their rows
// are stored in opposite orders, so it is never a plain copy of the rows),
// and that pass is what the blit rows show.
//
// Rows (process CPU milliseconds per frame, the rasteriser's threads
// included, each frame finished with glFinish):
//   BM_PresentEglClear   the baseline: an RGBA8 renderbuffer cleared
//   BM_PresentBlitRgba8  the same clear, then the present as the context
//                        does it: the RGBA8 renderbuffer blitted unscaled to
//                        the surface
//   BM_PresentBlitBgra8  as above from a BGRA8 renderbuffer (the channel
//                        order of the window surfaces of Mesa's X11 path)
//   BM_PresentReadBgra8  the clear, then the renderbuffer read back to
//                        memory in BGRA order (what a present that wrote
//                        the window's pixels itself would pay first)
//   BM_PresentWindow     the clear, then the program's own present
//                        (platform::gl::Context) into an SDL window of the
//                        screen's size on $DISPLAY: on a software renderer
//                        in a 24-bit X window the frame read back and put
//                        into the window as an X image; its baseline is the
//                        same context's clear alone. Skipped without a
//                        display. The X server's own work is in another
//                        process and not counted.
// Each row's "x_clear" counter is its time over a clear's, measured in the
// same process just before it.

#include "Application.h"
#include "ApplicationDelegate.h"
#include "GLContext.h"
#include "SdlDriver.h"
#include "View.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES3/gl3.h>
#include <GLES2/gl2ext.h>
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <vector>

namespace {

constexpr int kWidth = 1136;
constexpr int kHeight = 640;

struct Renderer
{
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLSurface surface = EGL_NO_SURFACE;
    EGLContext context = EGL_NO_CONTEXT;
    bool ok = false;
};

Renderer& Shared()
{
    static Renderer renderer = [] {
        Renderer r;
        auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
        if (getPlatformDisplay)
            r.display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (r.display == EGL_NO_DISPLAY)
            r.display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
        if (r.display == EGL_NO_DISPLAY || !eglInitialize(r.display, nullptr, nullptr))
            return r;
        eglBindAPI(EGL_OPENGL_ES_API);
        const EGLint attributes[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES3_BIT, EGL_SURFACE_TYPE, EGL_PBUFFER_BIT,
                                     EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_NONE};
        EGLConfig config = nullptr;
        EGLint count = 0;
        if (!eglChooseConfig(r.display, attributes, &config, 1, &count) || count < 1)
            return r;
        const EGLint pbuffer[] = {EGL_WIDTH, kWidth, EGL_HEIGHT, kHeight, EGL_NONE};
        r.surface = eglCreatePbufferSurface(r.display, config, pbuffer);
        const EGLint es3[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_NONE};
        r.context = eglCreateContext(r.display, config, EGL_NO_CONTEXT, es3);
        r.ok = r.surface != EGL_NO_SURFACE && r.context != EGL_NO_CONTEXT
               && eglMakeCurrent(r.display, r.surface, r.surface, r.context);
        return r;
    }();
    return renderer;
}

enum class Source
{
    Rgba8,
    Bgra8,
};

// A framebuffer object with one colour renderbuffer of the screen's size.
// BGRA8 storage comes from a BGRA texture through an EGL image, the one way
// GL ES gives a renderbuffer that order.
struct Target
{
    GLuint framebuffer = 0;
    GLuint renderbuffer = 0;
    GLuint texture = 0;
    EGLImageKHR image = EGL_NO_IMAGE_KHR;

    bool Make(Source source)
    {
        glGenFramebuffers(1, &framebuffer);
        glGenRenderbuffers(1, &renderbuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
        if (source == Source::Rgba8) {
            glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, kWidth, kHeight);
        } else {
            auto createImage = reinterpret_cast<PFNEGLCREATEIMAGEKHRPROC>(eglGetProcAddress("eglCreateImageKHR"));
            auto imageStorage = reinterpret_cast<PFNGLEGLIMAGETARGETRENDERBUFFERSTORAGEOESPROC>(
                eglGetProcAddress("glEGLImageTargetRenderbufferStorageOES"));
            if (!createImage || !imageStorage)
                return false;
            glGenTextures(1, &texture);
            glBindTexture(GL_TEXTURE_2D, texture);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_BGRA_EXT, kWidth, kHeight, 0, GL_BGRA_EXT, GL_UNSIGNED_BYTE, nullptr);
            image = createImage(Shared().display, Shared().context, EGL_GL_TEXTURE_2D_KHR,
                                reinterpret_cast<EGLClientBuffer>(static_cast<uintptr_t>(texture)), nullptr);
            if (image == EGL_NO_IMAGE_KHR)
                return false;
            imageStorage(GL_RENDERBUFFER, image);
        }
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffer);
        return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE && glGetError() == GL_NO_ERROR;
    }

    ~Target()
    {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &framebuffer);
        glDeleteRenderbuffers(1, &renderbuffer);
        if (image != EGL_NO_IMAGE_KHR) {
            auto destroyImage = reinterpret_cast<PFNEGLDESTROYIMAGEKHRPROC>(eglGetProcAddress("eglDestroyImageKHR"));
            if (destroyImage)
                destroyImage(Shared().display, image);
        }
        if (texture)
            glDeleteTextures(1, &texture);
    }
};

enum class Present
{
    None,
    Blit,
    ReadBack,
};

double ProcessSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

void Frame(const Target& target, Present present, std::vector<uint8_t>& pixels, int frame)
{
    glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
    glClearColor(static_cast<float>(frame & 255) / 255.0f, 0.4f, 0.6f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    switch (present) {
    case Present::None:
        break;
    case Present::Blit:
        glBindFramebuffer(GL_READ_FRAMEBUFFER, target.framebuffer);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glBlitFramebuffer(0, 0, kWidth, kHeight, 0, 0, kWidth, kHeight, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        break;
    case Present::ReadBack:
        glReadPixels(0, 0, kWidth, kHeight, GL_BGRA_EXT, GL_UNSIGNED_BYTE, pixels.data());
        break;
    }
    glFinish();
}

// Process CPU seconds per frame of a clear alone, for the ratio.
double ClearSeconds(const Target& target, std::vector<uint8_t>& pixels)
{
    constexpr int kFrames = 120;
    for (int i = 0; i < 10; ++i)
        Frame(target, Present::None, pixels, i);
    double start = ProcessSeconds();
    for (int i = 0; i < kFrames; ++i)
        Frame(target, Present::None, pixels, i);
    return (ProcessSeconds() - start) / kFrames;
}

void Run(benchmark::State& state, Source source, Present present)
{
    if (!Shared().ok) {
        state.SkipWithError("no GL ES 3 context on a pbuffer");
        return;
    }
    Target clearTarget;
    Target target;
    if (!clearTarget.Make(Source::Rgba8) || !target.Make(source)) {
        state.SkipWithError("the renderbuffer could not be made");
        return;
    }
    std::vector<uint8_t> pixels(static_cast<size_t>(kWidth) * kHeight * 4);
    double clear = ClearSeconds(clearTarget, pixels);
    for (int i = 0; i < 10; ++i)
        Frame(target, present, pixels, i);
    int frame = 0;
    double start = ProcessSeconds();
    for (auto _ : state)
        Frame(target, present, pixels, frame++);
    double perFrame = frame > 0 ? (ProcessSeconds() - start) / frame : 0.0;
    state.counters["cpu_ms"] = perFrame * 1e3;
    state.counters["x_clear"] = clear > 0.0 ? perFrame / clear : 0.0;
    if (glGetError() != GL_NO_ERROR)
        state.SkipWithError("the renderer reported an error");
}

class NoLaunch final : public platform::shell::ApplicationDelegate
{
public:
    bool DidFinishLaunching(platform::shell::Application&, const platform::shell::LaunchOptions&) override
    {
        return true;
    }
};

// The program's window and context, made once for every repetition (the
// application object is one a process).
struct Window
{
    NoLaunch delegate;
    std::unique_ptr<platform::shell::SdlDriver> driver;
    std::unique_ptr<platform::shell::Application> app;
    std::unique_ptr<platform::gl::Context> context;
    std::unique_ptr<platform::shell::View> view;
    GLuint framebuffer = 0;
    GLuint renderbuffer = 0;
    const char* error = nullptr;
};

Window& SharedWindow()
{
    static Window window = [] {
        Window w;
        if (!std::getenv("DISPLAY")) {
            w.error = "no $DISPLAY: the window's present is not measured";
            return w;
        }
        platform::shell::SdlConfig config;
        config.pixelWidth = kWidth;
        config.pixelHeight = kHeight;
        config.scale = 1.0f;
        w.driver = platform::shell::SdlDriver::Create(config);
        if (!w.driver) {
            w.error = "no window could be opened";
            return w;
        }
        w.app = std::make_unique<platform::shell::Application>(*w.driver, w.delegate);
        w.context = platform::gl::Context::Create(platform::gl::Api::GLES3);
        if (!w.context || !platform::gl::Context::SetCurrent(w.context.get())) {
            w.error = "no GL ES context on the window";
            return w;
        }
        w.view = std::make_unique<platform::shell::View>(platform::shell::Rect{{0, 0}, {kWidth, kHeight}});
        glGenFramebuffers(1, &w.framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, w.framebuffer);
        glGenRenderbuffers(1, &w.renderbuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, w.renderbuffer);
        if (!w.context->RenderbufferStorageFromDrawable(GL_RENDERBUFFER, *w.view)) {
            w.error = "the renderbuffer could not be made";
            return w;
        }
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, w.renderbuffer);
        return w;
    }();
    return window;
}

void WindowFrame(Window& w, bool present, int frame)
{
    glBindFramebuffer(GL_FRAMEBUFFER, w.framebuffer);
    glClearColor(static_cast<float>(frame & 255) / 255.0f, 0.4f, 0.6f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    if (present) {
        glBindRenderbuffer(GL_RENDERBUFFER, w.renderbuffer);
        w.context->PresentRenderbuffer(GL_RENDERBUFFER);
    }
    glFinish();
}

void BM_PresentWindow(benchmark::State& state)
{
    Window& w = SharedWindow();
    if (w.error) {
        state.SkipWithError(w.error);
        return;
    }
    platform::gl::Context::SetCurrent(w.context.get());
    constexpr int kClearFrames = 120;
    for (int i = 0; i < 10; ++i)
        WindowFrame(w, false, i);
    double start = ProcessSeconds();
    for (int i = 0; i < kClearFrames; ++i)
        WindowFrame(w, false, i);
    const double clear = (ProcessSeconds() - start) / kClearFrames;
    for (int i = 0; i < 10; ++i)
        WindowFrame(w, true, i);
    int frame = 0;
    start = ProcessSeconds();
    for (auto _ : state)
        WindowFrame(w, true, frame++);
    const double perFrame = frame > 0 ? (ProcessSeconds() - start) / frame : 0.0;
    state.counters["cpu_ms"] = perFrame * 1e3;
    state.counters["x_clear"] = clear > 0.0 ? perFrame / clear : 0.0;
    state.SetLabel(w.context->LastWindowPresent() == platform::gl::WindowPresent::ImagePut ? "X image put" : "blit and swap");
}

void BM_PresentEglClear(benchmark::State& state) { Run(state, Source::Rgba8, Present::None); }
void BM_PresentBlitRgba8(benchmark::State& state) { Run(state, Source::Rgba8, Present::Blit); }
void BM_PresentBlitBgra8(benchmark::State& state) { Run(state, Source::Bgra8, Present::Blit); }
void BM_PresentReadBgra8(benchmark::State& state) { Run(state, Source::Bgra8, Present::ReadBack); }

} // namespace

BENCHMARK(BM_PresentEglClear)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Repetitions(3);
BENCHMARK(BM_PresentBlitRgba8)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Repetitions(3);
BENCHMARK(BM_PresentBlitBgra8)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Repetitions(3);
BENCHMARK(BM_PresentReadBgra8)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Repetitions(3);
BENCHMARK(BM_PresentWindow)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Repetitions(3);
