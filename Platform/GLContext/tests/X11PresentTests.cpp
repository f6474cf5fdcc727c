#include "internal/X11Present.h"

#include "Application.h"
#include "ApplicationDelegate.h"
#include "CountingNew.h"
#include "GLContext.h"
#include "SdlDriver.h"
#include "SdlLibrary.h"
#include "View.h"
#include "VirtualDisplay.h"

#include <GLES3/gl3.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

// Last: Xlib's macros (None, Bool, Status) would break the headers above.
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

// Read by the leak checker of the sanitized build: SDL's window path leaves
// a few blocks of its own and of libdbus allocated at exit, once a run.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libdbus-1.so\nleak:libSDL2-2.0.so\n";
}

namespace {

using platform::gl::internal::PutSuits;
using platform::gl::internal::X11WindowFacts;

X11WindowFacts UsualSoftwareWindow()
{
    X11WindowFacts facts;
    facts.renderer = "llvmpipe (LLVM 15.0.6, 256 bits)";
    facts.readsBgra = true;
    facts.x11Window = true;
    facts.depth = 24;
    facts.trueColour = true;
    facts.redMask = 0xff0000;
    facts.greenMask = 0x00ff00;
    facts.blueMask = 0x0000ff;
    facts.bitsPerPixel = 32;
    facts.leastSignificantByteFirst = true;
    return facts;
}

struct ChoiceCase
{
    const char* name;
    void (*change)(X11WindowFacts&);
    bool put;
};

} // namespace

TEST(X11PresentChoice, OnlyASoftwareRendererInAMatchingWindowPutsItsFrames)
{
    const ChoiceCase cases[] = {
        {"llvmpipe, 24-bit TrueColor", [](X11WindowFacts&) {}, true},
        {"softpipe", [](X11WindowFacts& f) { f.renderer = "softpipe"; }, true},
        {"a GPU", [](X11WindowFacts& f) { f.renderer = "Mesa Intel(R) UHD Graphics 620 (KBL GT2)"; }, false},
        {"no renderer name", [](X11WindowFacts& f) { f.renderer = ""; }, false},
        {"no BGRA read", [](X11WindowFacts& f) { f.readsBgra = false; }, false},
        {"not an X11 window", [](X11WindowFacts& f) { f.x11Window = false; }, false},
        {"32-bit visual", [](X11WindowFacts& f) { f.depth = 32; }, false},
        {"16-bit visual", [](X11WindowFacts& f) { f.depth = 16; }, false},
        {"DirectColor", [](X11WindowFacts& f) { f.trueColour = false; }, false},
        {"blue first",
         [](X11WindowFacts& f) {
             f.redMask = 0x0000ff;
             f.blueMask = 0xff0000;
         },
         false},
        {"packed 24-bit pixels", [](X11WindowFacts& f) { f.bitsPerPixel = 24; }, false},
        {"most significant byte first", [](X11WindowFacts& f) { f.leastSignificantByteFirst = false; }, false},
    };
    for (const ChoiceCase& c : cases) {
        X11WindowFacts facts = UsualSoftwareWindow();
        c.change(facts);
        EXPECT_EQ(PutSuits(facts), c.put) << c.name;
    }
}

namespace {

// An X server of the test's own; with `sharedMemory` false it offers no
// MIT-SHM, as a server on another machine would not.
std::unique_ptr<tavtest::VirtualDisplay> MakeServer(bool sharedMemory)
{
    if (sharedMemory)
        return std::make_unique<tavtest::VirtualDisplay>("640x480x24");
    return std::make_unique<tavtest::VirtualDisplay>("640x480x24",
                                                     std::initializer_list<const char*>{"-extension", "MIT-SHM"});
}

class NoLaunch final : public platform::shell::ApplicationDelegate
{
public:
    bool DidFinishLaunching(platform::shell::Application&, const platform::shell::LaunchOptions&) override
    {
        return true;
    }
};

int g_testXErrors = 0;
int NoteTestXError(Display*, XErrorEvent*)
{
    ++g_testXErrors;
    return 0;
}

// The colour of pixel (x, y), top row 0, of the test's frames: every pixel
// its own, so that a row or column out of place, a flip or a channel swapped
// shows.
struct Rgb
{
    int r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};

Rgb PatternAt(int x, int y, int frame)
{
    return Rgb{(x * 4 + frame * 40) & 0xff, (y * 6) & 0xff, ((x ^ y) * 3 + frame * 17) & 0xff};
}

// An SDL window on an X server of the test's own (offering shared memory
// or not: the parameter) with a GL ES 3 context on it, the frame drawn into
// the drawable's renderbuffer.
class X11PresentTest : public ::testing::TestWithParam<bool>
{
protected:
    static constexpr int kWidth = 64;
    static constexpr int kHeight = 40;

    void SetUp() override
    {
        m_server = MakeServer(GetParam());
        if (m_server->Name().empty())
            GTEST_SKIP() << "No X server could start here (Xvfb is missing or failed); the X window present is not "
                            "tested.";
        setenv("DISPLAY", m_server->Name().c_str(), 1);
        unsetenv("WAYLAND_DISPLAY");
        platform::shell::SdlConfig config;
        config.pixelWidth = kWidth;
        config.pixelHeight = kHeight;
        config.scale = 1.0f;
        m_driver = platform::shell::SdlDriver::Create(config);
        ASSERT_NE(m_driver, nullptr);
        m_app = std::make_unique<platform::shell::Application>(*m_driver, m_delegate);
        m_context = platform::gl::Context::Create(platform::gl::Api::GLES3);
        ASSERT_NE(m_context, nullptr);
        ASSERT_TRUE(platform::gl::Context::SetCurrent(m_context.get()));
        ASSERT_TRUE(m_context->HasWindowSurface());
        ASSERT_EQ(m_context->MajorVersion(), 3);

        SDL_SysWMinfo info;
        std::memset(&info, 0, sizeof info);
        SDL_VERSION(&info.version);
        ASSERT_TRUE(platform::sdl::Get().GetWindowWMInfo(static_cast<SDL_Window*>(m_driver->NativeWindow()), &info));
        ASSERT_EQ(info.subsystem, SDL_SYSWM_X11);
        m_window = info.info.x11.window;
        m_display = XOpenDisplay(m_server->Name().c_str());
        ASSERT_NE(m_display, nullptr);
        XSetErrorHandler(NoteTestXError);

        m_view = std::make_unique<platform::shell::View>(platform::shell::Rect{{0, 0}, {kWidth, kHeight}});
        m_view->SetContentScaleFactor(1.0f);
        m_view->Drawable().colourFormat = platform::shell::DrawableColourFormat::RGBA8;
        glGenFramebuffers(1, &m_framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
        glGenRenderbuffers(1, &m_renderbuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, m_renderbuffer);
        ASSERT_TRUE(m_context->RenderbufferStorageFromDrawable(GL_RENDERBUFFER, *m_view));
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_renderbuffer);
        ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
    }

    void TearDown() override
    {
        if (m_context) {
            if (m_framebuffer)
                glDeleteFramebuffers(1, &m_framebuffer);
            if (m_renderbuffer)
                glDeleteRenderbuffers(1, &m_renderbuffer);
            platform::gl::Context::SetCurrent(nullptr);
            m_context.reset();
        }
        m_app.reset();
        // SDL destroys its window, which a test may have destroyed already.
        m_driver.reset();
        if (m_display)
            XCloseDisplay(m_display);
        m_server.reset();
    }

    bool Software() const { return platform::gl::Context::IsSoftwareRasteriser(m_context->Renderer()); }

    // Draws PatternAt into the renderbuffer, one scissored clear a pixel.
    void DrawPattern(int frame)
    {
        glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
        glEnable(GL_SCISSOR_TEST);
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                const Rgb c = PatternAt(x, y, frame);
                // GL's rows count from the bottom.
                glScissor(x, kHeight - 1 - y, 1, 1);
                glClearColor(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, 1.0f);
                glClear(GL_COLOR_BUFFER_BIT);
            }
        }
        glDisable(GL_SCISSOR_TEST);
    }

    bool Present()
    {
        glBindRenderbuffer(GL_RENDERBUFFER, m_renderbuffer);
        return m_context->PresentRenderbuffer(GL_RENDERBUFFER);
    }

    // The pixels of the window that differ from frame `frame`'s; -1 when the
    // window cannot be read.
    int DifferingPixels(int frame)
    {
        XImage* image = XGetImage(m_display, m_window, 0, 0, kWidth, kHeight, AllPlanes, ZPixmap);
        if (!image)
            return -1;
        int differing = 0;
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                const unsigned long p = XGetPixel(image, x, y);
                const Rgb shown{static_cast<int>((p >> 16) & 0xff), static_cast<int>((p >> 8) & 0xff),
                                static_cast<int>(p & 0xff)};
                differing += shown == PatternAt(x, y, frame) ? 0 : 1;
            }
        }
        XDestroyImage(image);
        return differing;
    }

    std::unique_ptr<tavtest::VirtualDisplay> m_server;
    NoLaunch m_delegate;
    std::unique_ptr<platform::shell::SdlDriver> m_driver;
    std::unique_ptr<platform::shell::Application> m_app;
    std::unique_ptr<platform::gl::Context> m_context;
    std::unique_ptr<platform::shell::View> m_view;
    GLuint m_framebuffer = 0;
    GLuint m_renderbuffer = 0;
    Display* m_display = nullptr;
    ::Window m_window = 0;
};

} // namespace

TEST_P(X11PresentTest, TheWindowShowsEachFramePixelForPixel)
{
    if (!Software())
        GTEST_SKIP() << "the renderer (" << m_context->Renderer() << ") is no software rasteriser: frames are blitted";
    for (int frame = 0; frame < 3; ++frame) {
        DrawPattern(frame);
        ASSERT_TRUE(Present());
        EXPECT_EQ(m_context->LastWindowPresent(), platform::gl::WindowPresent::ImagePut) << "frame " << frame;
        EXPECT_EQ(DifferingPixels(frame), 0) << "frame " << frame;
    }
    EXPECT_EQ(g_testXErrors, 0);
}

TEST_P(X11PresentTest, PuttingAFrameAllocatesNothingOnceWarm)
{
    if (!Software())
        GTEST_SKIP() << "the renderer (" << m_context->Renderer() << ") is no software rasteriser: frames are blitted";
    DrawPattern(0);
    ASSERT_TRUE(Present());
    ASSERT_TRUE(Present());
    const uint64_t before = TavTest::newCalls();
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(Present());
    EXPECT_EQ(TavTest::newCalls() - before, 0u);
    EXPECT_EQ(m_context->LastWindowPresent(), platform::gl::WindowPresent::ImagePut);
}

INSTANTIATE_TEST_SUITE_P(Servers, X11PresentTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "WithSharedMemory" : "WithoutSharedMemory";
                         });

// A window the X server no longer has: the put is refused, which is told,
// and nothing else happens (no crash, no exit by Xlib's error handler); the
// context then blits for the rest of the run.
class X11PresentWindowGone : public ::testing::TestWithParam<bool>
{
};

TEST_P(X11PresentWindowGone, APutIntoAWindowGoneIsRefused)
{
    const std::unique_ptr<tavtest::VirtualDisplay> server = MakeServer(GetParam());
    if (server->Name().empty())
        GTEST_SKIP() << "No X server could start here (Xvfb is missing or failed); the X window present is not tested.";
    Display* display = XOpenDisplay(server->Name().c_str());
    ASSERT_NE(display, nullptr);
    const int screen = DefaultScreen(display);
    const ::Window window =
        XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, 32, 16, 0, 0, BlackPixel(display, screen));
    XMapWindow(display, window);
    XSync(display, False);
    auto present = platform::gl::internal::X11Present::CreateForWindow(server->Name().c_str(), window,
                                                                      "llvmpipe (LLVM 15.0.6, 256 bits)", true);
    ASSERT_NE(present, nullptr) << "Xvfb's 24-bit TrueColor window should take the put";
    // Where the server offers shared memory the segment may still be refused
    // (another machine's server, a container without System V memory);
    // without the offer it is never used.
    if (!GetParam()) {
        EXPECT_FALSE(present->SharesMemory());
    }
    uint8_t* frame = present->Frame(32, 16);
    ASSERT_NE(frame, nullptr);
    // Bottom row first, as GL reads: the bottom row blue, the rest red.
    for (int i = 0; i < 32 * 16; ++i) {
        const bool bottom = i < 32;
        frame[i * 4 + 0] = bottom ? 0xff : 0x00;
        frame[i * 4 + 1] = 0x00;
        frame[i * 4 + 2] = bottom ? 0x00 : 0xff;
        frame[i * 4 + 3] = 0xff;
    }
    ASSERT_TRUE(present->Show());
    XImage* image = XGetImage(display, window, 0, 0, 32, 16, AllPlanes, ZPixmap);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(XGetPixel(image, 5, 0) & 0xffffff, 0xff0000u);
    EXPECT_EQ(XGetPixel(image, 5, 15) & 0xffffff, 0x0000ffu);
    XDestroyImage(image);

    XDestroyWindow(display, window);
    XSync(display, False);
    EXPECT_FALSE(present->Show());
    present.reset();
    XCloseDisplay(display);
}

INSTANTIATE_TEST_SUITE_P(Servers, X11PresentWindowGone, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "WithSharedMemory" : "WithoutSharedMemory";
                         });
