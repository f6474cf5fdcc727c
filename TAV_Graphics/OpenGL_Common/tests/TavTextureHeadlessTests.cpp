// Textures loaded from image files on Mesa, drawn and read back through a
// framebuffer: what the GL really samples.

#include "GLContext.h"
#include "HeadlessScreen.h"
#include "ImageFixtures.h"
#include "TavAppStartUp.h"
#include "TavGraphicsDevice.h"
#include "TavTexture.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>
#include <gtest/gtest.h>

#include <vector>

namespace {

using platform::gl::Context;
using namespace imagefixtures;

// Loads image files built in memory through TavTexture::CreateFromFile on a real headless GL
// context, draws each texture one texel a pixel and compares the colours read back. The fixture
// starts the screen and builds one small program for each test, and skips the test when no context
// can be had. Read does the drawing with raw GL calls, so it takes the graphics lock and
// afterwards tells the device that its cached state no longer holds. Load and At are the short
// ways in and out: file bytes to texture, and pixel position to RGBA bytes.
TavMemoryId g_headlessTextureId("Headless Texture Tests");

// Read draws into a corner of this screen as large as the texture, so a texture above 64 a side
// would be cut off. The largest here is 8 x 8.
constexpr int kTextureHeadlessSize = 64;

class HeadlessTextureTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // GTEST_SKIP returns from SetUp, so m_program stays 0 and the test body does not run.
        if (!m_screen.Start(kTextureHeadlessSize, kTextureHeadlessSize))
            GTEST_SKIP() << "no headless GL context";
        m_program = MakeProgram();
    }
    void TearDown() override
    {
        // TearDown runs after a skipped SetUp too, and deleting the program needs a current
        // context. The program goes before Stop for the same reason.
        if (!m_screen.MakeCurrent())
            return;
        glDeleteProgram(m_program);
        m_screen.Stop();
    }

    static GLuint Compile(GLenum kind, const char* source)
    {
        const GLuint shader = glCreateShader(kind);
        glShaderSource(shader, 1, &source, nullptr);
        glCompileShader(shader);
        GLint ok = 0;
        glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
        // An ASSERT cannot be used in a function that returns a value, so a compile error is
        // reported here and the shader is still handed back.
        EXPECT_EQ(ok, 1);
        return shader;
    }

    static GLuint MakeProgram()
    {
        // The corner p = -1 maps to uv 0 and p = 1 to uv 1, so the first uploaded row lands at the
        // bottom of the framebuffer. glReadPixels also starts at the bottom, which makes row 0 of
        // the result the image's top row.
        const GLuint vs = Compile(GL_VERTEX_SHADER, "attribute vec2 p;\n"
                                                    "varying vec2 uv;\n"
                                                    "void main() { uv = p * 0.5 + 0.5; gl_Position = vec4(p, 0.0, 1.0); }\n");
        const GLuint fs = Compile(GL_FRAGMENT_SHADER, "precision mediump float;\n"
                                                      "uniform sampler2D t;\n"
                                                      "varying vec2 uv;\n"
                                                      "void main() { gl_FragColor = texture2D(t, uv); }\n");
        const GLuint program = glCreateProgram();
        glAttachShader(program, vs);
        glAttachShader(program, fs);
        // A bound location takes effect at the next link, so this has to come before
        // glLinkProgram. Read feeds the quad through attribute 0.
        glBindAttribLocation(program, 0, "p");
        glLinkProgram(program);
        // The shaders are still attached, so GL only marks them and frees them with the program.
        glDeleteShader(vs);
        glDeleteShader(fs);
        return program;
    }

    // Draws the texture's level 0 one texel a pixel and reads it back (row 0
    // is the image's top row).
    std::vector<uint8_t> Read(TavTexture* texture)
    {
        // Nearest filtering gives back the texel's own colour. As a minifying filter it also needs
        // no mip chain, so a texture with one level can be sampled.
        texture->SetFilter(GL_NEAREST, GL_NEAREST);
        const int w = texture->width, h = texture->height;
        TavGraphicsLock lock;
        glBindFramebuffer(GL_FRAMEBUFFER, m_screen.Framebuffer());
        glViewport(0, 0, w, h);
        // Tests, blending, scissor and masks left over from earlier drawing could drop or change
        // pixels, so each is set here.
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_BLEND);
        glDisable(GL_SCISSOR_TEST);
        glDisable(GL_CULL_FACE);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        // Mid grey with half alpha matches none of the expected colours, so a draw that covers
        // nothing cannot pass.
        glClearColor(0.5f, 0.5f, 0.5f, 0.5f);
        glClear(GL_COLOR_BUFFER_BIT);
        glUseProgram(m_program);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, texture->name);
        glUniform1i(glGetUniformLocation(m_program, "t"), 0);
        // With a buffer bound, the quad's address below would be taken as an offset into that
        // buffer.
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        static const float quad[] = {-1, -1, 1, -1, -1, 1, 1, 1};
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, quad);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        glDisableVertexAttribArray(0);
        glBindTexture(GL_TEXTURE_2D, 0);
        // The calls above went past the device's cache. Without this the device could skip a state
        // change it believes is already made.
        TavGraphicsDevice::InvalidateStateCache();
        std::vector<uint8_t> pixels(static_cast<size_t>(w) * h * 4);
        // Rows of RGBA bytes are multiples of 4 long, so the default pack alignment adds no
        // padding and w * h * 4 bytes are enough.
        glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        // GL keeps an error until it is read, so this one check covers the whole draw.
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        return pixels;
    }

    // Textures asked for with 80 get a format that depends on the file, such as 3 for the PVRTC
    // file below. The conversion test passes 14 and 2 to ask for a particular one.
    TavTexture* Load(const char* path, const Bytes& file, int32_t format = 80)
    {
        return TavTexture::CreateFromFile(&g_headlessTextureId, path, 0, format, file.data(), file.size(), 1);
    }

    HeadlessScreen m_screen;
    GLuint m_program = 0;
};

Bytes At(const std::vector<uint8_t>& pixels, int width, int x, int y)
{
    // Rows are tightly packed at 4 bytes a pixel: width 8, x 7, y 3 gives (3 * 8 + 7) * 4 = 124,
    // the last pixel of an 8 x 4 image.
    const uint8_t* p = pixels.data() + (y * width + x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

TEST_F(HeadlessTextureTest, DdsRgbLayoutsSampleTheirColours)
{
    struct Case {
        const char* name;
        Bytes file;
    };
    const Case cases[] = {
        // Red first, no alpha (type 2): blank before RGB uploads matched.
        {"rgbx", Dds(2, 1, 1, 0x40, 0, 32, 0xFF, 0xFF00, 0xFF0000, 0, Bytes{200, 100, 50, 0, 10, 20, 30, 0})},
        // Blue first with alpha (type 1).
        {"bgra", Dds(2, 1, 1, 0x40, 0, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000u,
                     Bytes{50, 100, 200, 255, 30, 20, 10, 255})},
        // 24-bit blue first (type 4), 3-byte rows.
        {"bgr", Dds(2, 1, 1, 0x40, 0, 24, 0xFF0000, 0xFF00, 0xFF, 0, Bytes{50, 100, 200, 30, 20, 10})},
    };
    for (const Case& c : cases) {
        TavTexture* texture = Load("t.dds", c.file);
        ASSERT_NE(texture, nullptr) << c.name;
        const auto pixels = Read(texture);
        // The three files hold the same two colours in different byte orders, so one pair of
        // checks serves them all. The rgbx file stores 0 in its fourth byte, yet alpha samples as
        // 255 because an RGB texture has none.
        EXPECT_EQ(At(pixels, 2, 0, 0), (Bytes{200, 100, 50, 255})) << c.name;
        EXPECT_EQ(At(pixels, 2, 1, 0), (Bytes{10, 20, 30, 255})) << c.name;
        TavTexture::Destroy(texture);
    }
}

TEST_F(HeadlessTextureTest, BlockFormatsSampleTheirColours)
{
    // DXT1 pure red: the GL's own decoder or ours, the same colour.
    TavTexture* texture = Load("t.dds", Dds(8, 4, 1, 0x4, Code("DXT1"), 0, 0, 0, 0, 0, Dxt1Solid(0xF800, 2)));
    ASSERT_NE(texture, nullptr);
    auto pixels = Read(texture);
    // An 8 x 4 image is two blocks side by side, and (7, 3) is the last pixel of the second.
    EXPECT_EQ(At(pixels, 8, 7, 3), (Bytes{255, 0, 0, 255}));
    TavTexture::Destroy(texture);

    // ATC, which no desktop GL has: decoded here. Green in mode 0.
    Bytes atc = {0xE0, 0x03, 0xE0, 0x07, 0, 0, 0, 0};
    texture = Load("t.dds", Dds(4, 4, 1, 0x4, Code("ATC "), 0, 0, 0, 0, 0, atc));
    ASSERT_NE(texture, nullptr);
    pixels = Read(texture);
    EXPECT_EQ(At(pixels, 4, 3, 3), (Bytes{0, 255, 0, 255}));
    TavTexture::Destroy(texture);

    // PVRTC, which Mesa lacks: colour B opaque blue everywhere.
    Bytes blocks(4 * 8, 0);
    // An 8 x 8 image at 4 bits a pixel is 4 blocks of 8 bytes. The first word sets all modulation
    // bits, which selects colour B, and the second holds colour A in its low half and B in its
    // high half. All blocks are alike, so blending between them changes nothing.
    for (int i = 0; i < 4; ++i) {
        Put32(blocks, i * 8, 0xFFFFFFFFu);
        Put32(blocks, i * 8 + 4, 0x8000u | ((0x8000u | 0x1Fu) << 16));
    }
    texture = Load("t.pvr", Pvr3(3, 8, 8, 1, 1, blocks));
    ASSERT_NE(texture, nullptr);
    // Format 3 shows that the blocks were decoded before the upload.
    EXPECT_EQ(texture->format, 3);
    pixels = Read(texture);
    EXPECT_EQ(At(pixels, 8, 5, 6), (Bytes{0, 0, 255, 255}));
    TavTexture::Destroy(texture);
}

TEST_F(HeadlessTextureTest, DecodedImageFilesAndConversions)
{
    Bytes rgba = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    for (const char* path : {"t.tga", "t.png"}) {
        TavTexture* texture = Load(path, std::string(path) == "t.tga" ? Tga(2, 2, rgba, true) : Png(2, 2, rgba));
        ASSERT_NE(texture, nullptr) << path;
        const auto pixels = Read(texture);
        // Red here and blue one row down tell a red and blue swap, or an image turned upside down,
        // from a correct load.
        EXPECT_EQ(At(pixels, 2, 0, 0), (Bytes{255, 0, 0, 255})) << path;
        EXPECT_EQ(At(pixels, 2, 0, 1), (Bytes{0, 0, 255, 255})) << path;
        TavTexture::Destroy(texture);
    }
    // RGB 565 and RGB 888 uploads of the same image.
    for (int32_t format : {14, 2}) {
        // Channels of 0 and 255 survive the cut to 5 or 6 bits, so exact comparison works for both
        // formats. At 3 bytes a texel a row is 6 bytes; if rows were taken as 4-byte aligned, row
        // 1 would be read from byte 8 and not 6.
        TavTexture* texture = Load("t.tga", Tga(2, 2, rgba), format);
        ASSERT_NE(texture, nullptr) << format;
        const auto pixels = Read(texture);
        EXPECT_EQ(At(pixels, 2, 1, 0), (Bytes{0, 255, 0, 255})) << format;
        EXPECT_EQ(At(pixels, 2, 1, 1), (Bytes{255, 255, 255, 255})) << format;
        TavTexture::Destroy(texture);
    }
    TavTexture* texture = Load("t.jpg", Jpeg(8, 8, 20, 200, 120));
    ASSERT_NE(texture, nullptr);
    const auto pixels = Read(texture);
    const Bytes p = At(pixels, 8, 4, 4);
    // JPEG is lossy, so even a flat colour is compared with a tolerance.
    EXPECT_NEAR(p[0], 20, 3);
    EXPECT_NEAR(p[1], 200, 3);
    EXPECT_NEAR(p[2], 120, 3);
    TavTexture::Destroy(texture);
}

} // namespace
