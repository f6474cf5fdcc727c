#include "GLContext.h"

#include "View.h"

#include <GLES3/gl3.h>
#include <GLES2/gl2ext.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace {

using platform::gl::Context;
using platform::shell::DrawableColourFormat;
using platform::shell::View;

// A framebuffer with an RGBA8 colour renderbuffer of width x height, bound,
// its viewport the whole of it.
GLuint MakeColourFramebuffer(int width, int height, GLuint& outRenderbuffer)
{
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glGenRenderbuffers(1, &outRenderbuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, outRenderbuffer);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8_OES, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, outRenderbuffer);
    glViewport(0, 0, width, height);
    return framebuffer;
}

// A headless context current on the test's thread, released afterwards.
class GLContextTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_context = Context::Create(platform::gl::Api::GLES2);
        ASSERT_NE(m_context, nullptr);
        ASSERT_TRUE(Context::SetCurrent(m_context.get()));
    }
    void TearDown() override
    {
        Context::SetCurrent(nullptr);
        m_context.reset();
    }

    // A framebuffer whose colour renderbuffer has the drawable's storage.
    GLuint MakeDrawableFramebuffer(const View& view, GLuint& outRenderbuffer)
    {
        GLuint framebuffer = 0;
        glGenFramebuffers(1, &framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glGenRenderbuffers(1, &outRenderbuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, outRenderbuffer);
        EXPECT_TRUE(m_context->RenderbufferStorageFromDrawable(GL_RENDERBUFFER, view));
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, outRenderbuffer);
        return framebuffer;
    }

    std::unique_ptr<Context> m_context;
};

} // namespace

TEST_F(GLContextTest, HeadlessContextRunsGLES2Calls)
{
    EXPECT_EQ(Context::Current(), m_context.get());
    EXPECT_FALSE(m_context->HasWindowSurface());
    EXPECT_GE(m_context->MajorVersion(), 2);
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(std::string(version).rfind("OpenGL ES", 0), 0u) << version;
}

struct StorageCase {
    DrawableColourFormat format;
    GLint internalFormat;
};

TEST_F(GLContextTest, DrawableStorageHasTheViewsPixelSizeAndFormat)
{
    const StorageCase cases[] = {{DrawableColourFormat::RGB565, GL_RGB565}, {DrawableColourFormat::RGBA8, GL_RGBA8_OES}};
    for (const StorageCase& c : cases) {
        View view({{0, 0}, {40, 30}});
        view.SetContentScaleFactor(2.0f);
        view.Drawable().colourFormat = c.format;
        GLuint renderbuffer = 0;
        GLuint framebuffer = MakeDrawableFramebuffer(view, renderbuffer);
        GLint width = 0, height = 0, format = 0;
        glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &width);
        glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_HEIGHT, &height);
        glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_INTERNAL_FORMAT, &format);
        EXPECT_EQ(width, 80);
        EXPECT_EQ(height, 60);
        EXPECT_EQ(format, c.internalFormat);
        EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
        glDeleteFramebuffers(1, &framebuffer);
        glDeleteRenderbuffers(1, &renderbuffer);
    }
}

TEST_F(GLContextTest, StorageIsRefusedWithoutARenderbufferOrForAnEmptyView)
{
    View view({{0, 0}, {8, 8}});
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    EXPECT_FALSE(m_context->RenderbufferStorageFromDrawable(GL_RENDERBUFFER, view));
    GLuint renderbuffer = 0;
    glGenRenderbuffers(1, &renderbuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
    View empty({{0, 0}, {0, 0}});
    EXPECT_FALSE(m_context->RenderbufferStorageFromDrawable(GL_RENDERBUFFER, empty));
    EXPECT_FALSE(m_context->RenderbufferStorageFromDrawable(GL_FRAMEBUFFER, view));
    glDeleteRenderbuffers(1, &renderbuffer);
}

TEST_F(GLContextTest, ReadBackGivesTheDrawnFrameTopRowFirst)
{
    View view({{0, 0}, {16, 8}});
    GLuint renderbuffer = 0;
    GLuint framebuffer = MakeDrawableFramebuffer(view, renderbuffer);
    glViewport(0, 0, 16, 8);
    glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    // The top row (GL's highest y) in green.
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 7, 16, 1);
    glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);

    ASSERT_TRUE(m_context->PresentRenderbuffer(GL_RENDERBUFFER));
    EXPECT_EQ(m_context->PresentCount(), 1u);
    platform::gl::PixelImage image;
    ASSERT_TRUE(m_context->ReadDrawablePixels(image));
    EXPECT_EQ(image.width, 16);
    EXPECT_EQ(image.height, 8);
    EXPECT_EQ(image.PixelAt(3, 0), 0xFF00FF00u);
    EXPECT_EQ(image.PixelAt(3, 7), 0xFF0000FFu);
    // The caller's framebuffer binding is kept.
    GLint bound = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), framebuffer);
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteRenderbuffers(1, &renderbuffer);
}

TEST_F(GLContextTest, PresentingAnotherRenderbufferIsRefused)
{
    View view({{0, 0}, {4, 4}});
    GLuint renderbuffer = 0;
    GLuint framebuffer = MakeDrawableFramebuffer(view, renderbuffer);
    GLuint other = 0;
    glGenRenderbuffers(1, &other);
    glBindRenderbuffer(GL_RENDERBUFFER, other);
    EXPECT_FALSE(m_context->PresentRenderbuffer(GL_RENDERBUFFER));
    EXPECT_EQ(m_context->PresentCount(), 0u);
    glDeleteRenderbuffers(1, &other);
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteRenderbuffers(1, &renderbuffer);
}

TEST_F(GLContextTest, PresentingWithoutAWindowWaitsForTheFrameBefore)
{
    if (m_context->MajorVersion() < 3)
        GTEST_SKIP() << "no fences on GL ES 2";
    // A frame slow to render on any rasteriser: many partial clears of a
    // large drawable, which no driver folds into one.
    View view({{0, 0}, {2048, 2048}});
    GLuint renderbuffer = 0;
    GLuint framebuffer = MakeDrawableFramebuffer(view, renderbuffer);
    glViewport(0, 0, 2048, 2048);
    glEnable(GL_SCISSOR_TEST);
    for (int i = 0; i < 64; ++i) {
        glScissor(0, i, 2048, 2048 - i);
        glClearColor(static_cast<float>(i & 1), 0.0f, 1.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    glDisable(GL_SCISSOR_TEST);
    GLsync firstFrameDrawn = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    ASSERT_NE(firstFrameDrawn, nullptr);
    ASSERT_TRUE(m_context->PresentRenderbuffer(GL_RENDERBUFFER));
    glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    ASSERT_TRUE(m_context->PresentRenderbuffer(GL_RENDERBUFFER));
    // Presenting the second frame waited for the first to finish.
    EXPECT_EQ(glClientWaitSync(firstFrameDrawn, 0, 0), static_cast<GLenum>(GL_ALREADY_SIGNALED));
    glDeleteSync(firstFrameDrawn);
    platform::gl::PixelImage image;
    ASSERT_TRUE(m_context->ReadDrawablePixels(image));
    EXPECT_EQ(image.PixelAt(1024, 1024), 0xFF00FF00u);
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteRenderbuffers(1, &renderbuffer);
}

TEST_F(GLContextTest, NothingToReadBeforeStorageWasGiven)
{
    platform::gl::PixelImage image;
    EXPECT_FALSE(m_context->ReadDrawablePixels(image));
}

TEST_F(GLContextTest, ClearingTheCurrentContextLeavesNone)
{
    EXPECT_TRUE(Context::SetCurrent(nullptr));
    EXPECT_EQ(Context::Current(), nullptr);
    EXPECT_TRUE(Context::SetCurrent(m_context.get()));
}

// A context is current on one thread at a time: another thread's take is
// refused while the first holds it, and once the first lets it go the other
// finds every call the first made carried out (what it drew).
TEST_F(GLContextTest, AnotherThreadTakesTheContextOnlyOnceTheHolderLetsItGo)
{
    GLuint renderbuffer = 0;
    const GLuint framebuffer = MakeColourFramebuffer(2, 2, renderbuffer);
    glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);

    bool refusedWhileHeld = false, takenAfter = false;
    unsigned char pixel[4] = {};
    std::thread other([&] {
        refusedWhileHeld = !Context::SetCurrent(m_context.get()) && Context::Current() == nullptr;
    });
    other.join();
    EXPECT_TRUE(refusedWhileHeld);

    ASSERT_TRUE(Context::SetCurrent(nullptr));
    std::thread taker([&] {
        takenAfter = Context::SetCurrent(m_context.get());
        if (!takenAfter)
            return;
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
        Context::SetCurrent(nullptr);
    });
    taker.join();
    EXPECT_TRUE(takenAfter);
    EXPECT_EQ(pixel[2], 255);
    EXPECT_EQ(pixel[0], 0);
    ASSERT_TRUE(Context::SetCurrent(m_context.get()));
    glDeleteRenderbuffers(1, &renderbuffer);
    glDeleteFramebuffers(1, &framebuffer);
}

TEST(GLContextRenderer, SoftwareRasterisersAreToldByTheirNames)
{
    const struct {
        const char* renderer;
        bool software;
    } cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"softpipe", true},
        {"Software Rasterizer", true},
        {"Mesa DRI swrast", true},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
        {"AMD Radeon RX 580 (radeonsi, polaris10, LLVM 15.0.6)", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::gl::Context::IsSoftwareRasteriser(c.renderer), c.software) << c.renderer;
}

TEST_F(GLContextTest, TheContextKnowsItsRenderer)
{
    EXPECT_FALSE(m_context->Renderer().empty());
}

TEST(RasteriserThreads, AreAskedOnlyOfASoftwareRendererWhoseUserLeftThemAlone)
{
    const struct {
        bool softwareOnly;
        const char* userSetting;
        int asked;
    } cases[] = {
        // None of its own: the driver rasterises on the thread that carries
        // out the calls.
        {true, nullptr, 0},
        // The user's own count, even an empty one, is the driver's to read.
        {true, "8", -1},
        {true, "0", -1},
        {true, "", -1},
        // A GPU, or a device of unknown kind, may be the one chosen.
        {false, nullptr, -1},
        {false, "8", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::gl::RasteriserThreadsToAsk(c.softwareOnly, c.userSetting), c.asked)
            << "software only " << c.softwareOnly << ", user's " << (c.userSetting ? c.userSetting : "(unset)");
}

namespace {

// The threads of this process whose names `named` takes.
template <typename Named>
int ThreadsRunning(Named named)
{
    int count = 0;
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        if (std::getline(comm, name) && named(name))
            ++count;
    }
    return count;
}

// The threads of this process named as Mesa's rasteriser names its own.
int RasteriserThreadsRunning()
{
    return ThreadsRunning([](const std::string& name) { return name.rfind("llvmpipe-", 0) == 0; });
}

} // namespace

// Run in a process of its own (the suite's entry), before any context: the
// driver reads the count once, as it loads.
TEST(RasteriserThreadsInTheDriver, TheSoftwareRendererRunsTheThreadsAskedFor)
{
    if (RasteriserThreadsRunning() > 0)
        GTEST_SKIP() << "a context made earlier in this process has started the driver's threads";
    if (std::getenv("LP_NUM_THREADS"))
        GTEST_SKIP() << "LP_NUM_THREADS is set: the user's count";
    const int asked = platform::gl::ChooseSoftwareRasteriserThreads();
    if (asked < 0)
        GTEST_SKIP() << "a renderer other than a software one may be chosen here";
    const char* set = std::getenv("LP_NUM_THREADS");
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(std::string(set), std::to_string(asked));
    {
        std::unique_ptr<Context> context = Context::Create(platform::gl::Api::GLES2);
        ASSERT_NE(context, nullptr);
        ASSERT_TRUE(Context::SetCurrent(context.get()));
        EXPECT_TRUE(Context::IsSoftwareRasteriser(context->Renderer())) << context->Renderer();
        glClearColor(0.25f, 0.5f, 0.75f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glFinish();
        EXPECT_EQ(RasteriserThreadsRunning(), asked);
        Context::SetCurrent(nullptr);
    }
    unsetenv("LP_NUM_THREADS");
}

TEST(DriverGLThread, IsAskedForOnlyOnASoftwareRendererAndNeverOverTheUsersSetting)
{
    EXPECT_TRUE(platform::gl::DriverGLThreadToAsk(true, nullptr));
    EXPECT_FALSE(platform::gl::DriverGLThreadToAsk(true, "false"));
    EXPECT_FALSE(platform::gl::DriverGLThreadToAsk(true, ""));
    EXPECT_FALSE(platform::gl::DriverGLThreadToAsk(false, nullptr));
}

namespace {

// The threads of this process that Mesa runs GL calls on: named
// "<process>:gl<n>".
int DriverGLThreadsRunning()
{
    int count = 0;
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        if (!std::getline(comm, name))
            continue;
        const size_t colon = name.rfind(":gl");
        if (colon != std::string::npos && colon + 3 < name.size() &&
            name.find_first_not_of("0123456789", colon + 3) == std::string::npos)
            ++count;
    }
    return count;
}

} // namespace

// The driver takes the calls to a thread of its own, and what they draw is
// what the calls asked for: the calling thread sees the result once it reads
// the pixels back.
TEST(DriverGLThread, TheSoftwareRendererRunsTheCallsOnItsOwnThreadAndDrawsWhatTheyAsk)
{
    if (DriverGLThreadsRunning() > 0)
        GTEST_SKIP() << "a context made earlier in this process already runs a GL thread";
    if (std::getenv("mesa_glthread"))
        GTEST_SKIP() << "mesa_glthread is set: the user's choice";
    if (!platform::gl::ChooseDriverGLThread())
        GTEST_SKIP() << "a renderer other than a software one may be chosen here";
    EXPECT_STREQ(std::getenv("mesa_glthread"), "true");
    {
        std::unique_ptr<Context> context = Context::Create(platform::gl::Api::GLES2);
        ASSERT_NE(context, nullptr);
        ASSERT_TRUE(Context::SetCurrent(context.get()));
        GLuint renderbuffer = 0;
        const GLuint framebuffer = MakeColourFramebuffer(4, 4, renderbuffer);
        glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glEnable(GL_SCISSOR_TEST);
        glScissor(0, 0, 2, 4);
        glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glDisable(GL_SCISSOR_TEST);
        unsigned char pixels[4 * 4 * 4] = {};
        glReadPixels(0, 0, 4, 4, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
        EXPECT_EQ(DriverGLThreadsRunning(), 1);
        for (int x : {0, 1, 2, 3}) {
            const unsigned char* p = pixels + 4 * x;
            EXPECT_EQ(p[0], x < 2 ? 255 : 0) << "pixel " << x;
            EXPECT_EQ(p[1], x < 2 ? 0 : 255) << "pixel " << x;
        }
        glDeleteRenderbuffers(1, &renderbuffer);
        glDeleteFramebuffers(1, &framebuffer);
        Context::SetCurrent(nullptr);
    }
    unsetenv("mesa_glthread");
}

TEST(RasteriserThreadsInTheDriver, AUsersOwnCountIsNeverOverwritten)
{
    if (std::getenv("LP_NUM_THREADS"))
        GTEST_SKIP() << "LP_NUM_THREADS is set: the user's count";
    setenv("LP_NUM_THREADS", "5", 1);
    EXPECT_EQ(platform::gl::ChooseSoftwareRasteriserThreads(), -1);
    EXPECT_STREQ(std::getenv("LP_NUM_THREADS"), "5");
    unsetenv("LP_NUM_THREADS");
}

TEST(DriverCompilerCode, IsThePrivateCodeMappingOfTheLLVMLibraryAlone)
{
    const struct {
        const char* line;
        bool code;
        uintptr_t start, end;
    } cases[] = {
        {"7f2ebdc00000-7f2ec437c000 r-xp 00000000 fe:00 332525                     /usr/lib/x86_64-linux-gnu/libLLVM-15.so.1\n",
         true, 0x7f2ebdc00000, 0x7f2ec437c000},
        {"7f0000001000-7f0000002000 r-xp 00000000 08:01 77 /usr/lib/x86_64-linux-gnu/libLLVM.so.18.1", true,
         0x7f0000001000, 0x7f0000002000},
        // The library replaced on disk while mapped is still its code.
        {"1000-3000 r-xp 00000000 08:01 77 /usr/lib/libLLVM-17.so (deleted)", true, 0x1000, 0x3000},
        // Its data, written by relocations: never dropped.
        {"7f2ec437d000-7f2ec4b9b000 r--p 0677c000 fe:00 332525                     /usr/lib/x86_64-linux-gnu/libLLVM-15.so.1", false, 0, 0},
        {"7f2ec4b9b000-7f2ec4be1000 rw-p 06f9a000 fe:00 332525                     /usr/lib/x86_64-linux-gnu/libLLVM-15.so.1", false, 0, 0},
        {"7f2ec437c000-7f2ec437d000 ---p 0677c000 fe:00 332525                     /usr/lib/x86_64-linux-gnu/libLLVM-15.so.1", false, 0, 0},
        // A shared mapping, or one the process may write.
        {"1000-3000 r-xs 00000000 08:01 77 /usr/lib/libLLVM-15.so.1", false, 0, 0},
        {"1000-3000 rwxp 00000000 08:01 77 /usr/lib/libLLVM-15.so.1", false, 0, 0},
        // Another library, the driver itself, the compiler's generated code
        // (anonymous) and a folder of that name.
        {"7f2eb7000000-7f2eb7600000 r-xp 00000000 fe:00 1234 /usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", false, 0, 0},
        {"7f2eb7000000-7f2eb7600000 r-xp 00000000 fe:00 1234 /usr/lib/x86_64-linux-gnu/libclang-cpp.so.15", false, 0, 0},
        {"7f2ebc1dd000-7f2ebc1e3000 r-xp 00000000 00:00 0 ", false, 0, 0},
        {"7f2ebc1dd000-7f2ebc1e3000 r-xp 00000000 00:00 0", false, 0, 0},
        {"1000-3000 r-xp 00000000 08:01 77 /opt/libLLVM/lib/libz.so.1", false, 0, 0},
        // Lines cut short or with a broken range.
        {"1000-3000 r-xp", false, 0, 0},
        {"1000 r-xp 00000000 08:01 77 /usr/lib/libLLVM-15.so.1", false, 0, 0},
        {"3000-1000 r-xp 00000000 08:01 77 /usr/lib/libLLVM-15.so.1", false, 0, 0},
        {"10g0-3000 r-xp 00000000 08:01 77 /usr/lib/libLLVM-15.so.1", false, 0, 0},
        {"", false, 0, 0},
    };
    for (const auto& c : cases) {
        uintptr_t start = 1, end = 2;
        EXPECT_EQ(platform::gl::DriverCompilerCodeRange(c.line, start, end), c.code) << c.line;
        if (c.code) {
            EXPECT_EQ(start, c.start) << c.line;
            EXPECT_EQ(end, c.end) << c.line;
        } else {
            EXPECT_EQ(start, 1u) << c.line;
            EXPECT_EQ(end, 2u) << c.line;
        }
    }
}

namespace {

// The resident kilobytes of the code of the driver's LLVM library in this
// process, summed over its read-and-execute mappings in /proc/self/smaps.
long ResidentCompilerCodeKiB()
{
    std::ifstream smaps("/proc/self/smaps");
    std::string line;
    bool inCode = false;
    long kib = 0;
    while (std::getline(smaps, line)) {
        const size_t dash = line.find('-');
        const bool header = dash != std::string::npos && dash > 0 &&
                            line.find_first_not_of("0123456789abcdef") == dash;
        if (header)
            inCode = line.find(" r-xp ") != std::string::npos && line.find("/libLLVM") != std::string::npos;
        else if (inCode && line.rfind("Rss:", 0) == 0)
            kib += std::strtol(line.c_str() + 4, nullptr, 10);
    }
    return kib;
}

// Draws a quad over the whole 4x4 framebuffer bound with a program of its
// own that writes `colour` (a GLSL vec4) and returns the pixel at (1, 1)
// as R, G, B, A in the low to high bytes; 0 when the program did not build.
uint32_t DrawWithNewProgram(const char* colour)
{
    const char* vertex = "attribute vec2 p; void main() { gl_Position = vec4(p, 0.0, 1.0); }";
    const std::string fragment = std::string("precision mediump float; void main() { gl_FragColor = ") + colour + "; }";
    const char* fragmentText = fragment.c_str();
    const GLuint vs = glCreateShader(GL_VERTEX_SHADER);
    glShaderSource(vs, 1, &vertex, nullptr);
    glCompileShader(vs);
    const GLuint fs = glCreateShader(GL_FRAGMENT_SHADER);
    glShaderSource(fs, 1, &fragmentText, nullptr);
    glCompileShader(fs);
    const GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glBindAttribLocation(program, 0, "p");
    glLinkProgram(program);
    GLint linked = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    uint32_t pixel = 0;
    if (linked) {
        const float quad[] = {-1.0f, -1.0f, 1.0f, -1.0f, -1.0f, 1.0f, 1.0f, 1.0f};
        glUseProgram(program);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, quad);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        glDisableVertexAttribArray(0);
        glUseProgram(0);
        unsigned char rgba[4] = {};
        glReadPixels(1, 1, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        pixel = rgba[0] | rgba[1] << 8 | rgba[2] << 16 | static_cast<uint32_t>(rgba[3]) << 24;
    }
    glDeleteProgram(program);
    glDeleteShader(vs);
    glDeleteShader(fs);
    return pixel;
}

} // namespace

// The compiler's code let go, the driver still builds and draws with new
// programs: the code it runs comes back into the process as it runs.
TEST_F(GLContextTest, TheDriverCompilesAndDrawsAfterItsCompilersCodeIsLetGo)
{
    GLuint renderbuffer = 0;
    const GLuint framebuffer = MakeColourFramebuffer(4, 4, renderbuffer);
    EXPECT_EQ(DrawWithNewProgram("vec4(1.0, 0.0, 1.0, 1.0)"), 0xFFFF00FFu);
    const long before = ResidentCompilerCodeKiB();
    if (before == 0)
        GTEST_SKIP() << "the driver here compiles without LLVM's library";

    EXPECT_GT(platform::gl::ReleaseDriverCompilerCode(), 0u);
    const long released = ResidentCompilerCodeKiB();
    EXPECT_LT(released, before / 10) << before << " KiB resident before";

    EXPECT_EQ(DrawWithNewProgram("vec4(0.0, 1.0, 0.0, 1.0)"), 0xFF00FF00u);
    EXPECT_EQ(DrawWithNewProgram("vec4(0.0, 0.0, 1.0, 1.0)"), 0xFFFF0000u);
    EXPECT_GT(ResidentCompilerCodeKiB(), released);
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteRenderbuffers(1, &renderbuffer);
}
