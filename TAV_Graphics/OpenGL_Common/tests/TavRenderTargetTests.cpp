// Texture render targets and saving targets as image files, on the call
// recorder (glReadPixels answers one colour for every pixel).

#include "DeviceTestSupport.h"
#include "TavFile.h"
#include "TavImageCodecs.h"
#include "TavRGBAImage.h"
#include "TavRenderTarget.h"
#include "TavTGA.h"
#include "TavTexture.h"
#include "TempDir.h"

#include <fstream>
#include <iterator>
#include <vector>

namespace {

TavMemoryId g_targetTestId("Render Target Tests");

class RenderTargetTest : public RecordedDeviceTest {
protected:
    void SetUp() override
    {
        RecordedDeviceTest::SetUp();
        TavFile::SetDocumentsDirectory(m_dir.Str().c_str());
        TavFile::SetResourceDirectory(m_dir.Str().c_str());
        ASSERT_EQ(TavFile::InitialiseFileSystem(), 1);
    }
    void TearDown() override
    {
        RecordedDeviceTest::TearDown();
        TavFile::ShutdownFileSystem();
    }
    std::vector<uint8_t> ReadBytes(const char* name)
    {
        std::ifstream in(m_dir.Path() / name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    tavtest::TempDir m_dir;
};

TEST_F(RenderTargetTest, ColourTextureHasOneTargetPerLevelWhenMipLevelsCanBeDrawn)
{
    struct Case {
        const char* extensions;
        int32_t targets;
    } cases[] = {{kDefaultExtensions, 1},
                 {"GL_OES_depth_texture GL_OES_packed_depth_stencil GL_OES_fbo_render_mipmap", 3}};
    for (const Case& c : cases) {
        Start(c.extensions);
        TavTexture* texture = TavTexture::Create(&g_targetTestId, "target", 16, 8, 3, 3, 1, 0);
        ASSERT_EQ(texture->renderTargetCount, c.targets) << c.extensions;
        for (int32_t i = 0; i < c.targets; ++i) {
            TavRenderTarget* target = texture->GetRenderTarget(i);
            EXPECT_EQ(target->ownerTexture, texture);
            EXPECT_EQ(target->width, 16 >> i);
            EXPECT_EQ(target->height, 8 >> i);
            EXPECT_EQ(target->fromTexture, 1);
        }
        EXPECT_EQ(gl.Count("glFramebufferTexture2D"), static_cast<size_t>(c.targets));
        EXPECT_EQ(gl.Last("glFramebufferTexture2D"),
                  TavGLRecorder::Call("glFramebufferTexture2D", GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                                      texture->name, c.targets - 1));
        TavTexture::Destroy(texture);
        Stop();
    }
}

TEST_F(RenderTargetTest, DepthTextureAttachesDepthAndStencil)
{
    Start();
    TavTexture* texture = TavTexture::Create(&g_targetTestId, "depth", 32, 32, 1, 66, 3, 0);
    ASSERT_NE(texture->depthBuffer, nullptr);
    EXPECT_EQ(texture->depthBuffer->depthTexture, 1);
    EXPECT_EQ(texture->depthBuffer->ownerTexture, texture);
    const auto attachments = gl.Only({"glFramebufferTexture2D"});
    ASSERT_EQ(attachments.size(), 2u);
    EXPECT_EQ(attachments[0], TavGLRecorder::Call("glFramebufferTexture2D", GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT,
                                                  GL_TEXTURE_2D, texture->name, 0));
    EXPECT_EQ(attachments[1], TavGLRecorder::Call("glFramebufferTexture2D", GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT,
                                                  GL_TEXTURE_2D, texture->name, 0));
    TavTexture::Destroy(texture);
}

TEST_F(RenderTargetTest, MultisampleSettingOnATextureTargetGetsAResolvedBuffer)
{
    Start(std::string(kDefaultExtensions) + " GL_APPLE_framebuffer_multisample");
    TavTexture* texture = TavTexture::Create(&g_targetTestId, "msaa", 16, 16, 1, 3, 1, 2);
    TavRenderTarget* target = texture->GetRenderTarget(0);
    EXPECT_EQ(target->multisample, 2);
    EXPECT_EQ(target->multisampleActive, 1);
    // The level is attached even with a multisample setting, and RGBA 8888
    // asks for the 8-bit internal format.
    EXPECT_EQ(gl.Count("glFramebufferTexture2D"), 1u);
    EXPECT_EQ(gl.Last("glRenderbufferStorageMultisample"),
              TavGLRecorder::Call("glRenderbufferStorageMultisample", GL_RENDERBUFFER, 4, GL_RGBA8_OES, 16, 16));
    TavTexture::Destroy(texture);
}

TEST_F(RenderTargetTest, PngKeepsEveryByteWithAlphaAndDropsAlphaWithout)
{
    Start();
    TavTexture* texture = TavTexture::Create(&g_targetTestId, "shot", 4, 2, 1, 3, 1, 0);
    const uint8_t colour[4] = {10, 20, 30, 40};
    std::copy(colour, colour + 4, gl.readPixel);
    struct Case {
        const char* path;
        const char* file;
        uint8_t alpha;
        uint8_t colourType;
        uint8_t expectedAlpha;
    } cases[] = {{"DOCUMENTS:alpha.png", "alpha.png", 1, 6, 40}, {"DOCUMENTS:plain.PNG", "plain.PNG", 0, 2, 255}};
    for (const Case& c : cases) {
        ASSERT_EQ(TavRenderTarget::SaveToFile(texture->GetRenderTarget(0), c.path, 0.5f, c.alpha), 1) << c.path;
        const std::vector<uint8_t> bytes = ReadBytes(c.file);
        ASSERT_GT(bytes.size(), 26u);
        EXPECT_EQ(bytes[25], c.colourType) << c.path; // IHDR colour type
        TavRGBAImage image;
        ASSERT_TRUE(TavPNG::Decode(bytes.data(), bytes.size(), image, nullptr));
        ASSERT_EQ(image.Width(), 4);
        ASSERT_EQ(image.Height(), 2);
        for (int32_t i = 0; i < 8; ++i) {
            const uint8_t* pixel = image.Pixels() + (i / 4) * image.Pitch() + (i % 4) * 4;
            EXPECT_EQ(pixel[0], 10);
            EXPECT_EQ(pixel[1], 20);
            EXPECT_EQ(pixel[2], 30);
            EXPECT_EQ(pixel[3], c.expectedAlpha);
        }
    }
    // The read-back state is cleared again.
    EXPECT_EQ(texture->GetRenderTarget(0)->locked, 0);
    EXPECT_EQ(texture->GetRenderTarget(0)->readBackPitch, -1);
    EXPECT_EQ(gl.Last("glReadPixels"), TavGLRecorder::Call("glReadPixels", 0, 0, 4, 2, GL_RGBA, GL_UNSIGNED_BYTE));
    TavTexture::Destroy(texture);
}

TEST_F(RenderTargetTest, JpegQualityFromTheFraction)
{
    struct Case {
        float fraction;
        int32_t quality;
    } cases[] = {{0.9f, 90}, {0.0f, 1}, {2.0f, 100}, {-1.0f, 1}, {0.5f, 50}};
    for (const Case& c : cases)
        EXPECT_EQ(TavJPEG::QualityFromFraction(c.fraction), c.quality) << c.fraction;
}

TEST_F(RenderTargetTest, JpegChosenByExtensionInAnyCaseAndKeepsTheColour)
{
    Start();
    TavTexture* texture = TavTexture::Create(&g_targetTestId, "shot", 16, 16, 1, 3, 1, 0);
    const uint8_t colour[4] = {10, 20, 30, 40};
    std::copy(colour, colour + 4, gl.readPixel);
    ASSERT_EQ(TavRenderTarget::SaveToFile(texture->GetRenderTarget(0), "DOCUMENTS:shot.JPEG", 1.0f, 1), 1);
    const std::vector<uint8_t> bytes = ReadBytes("shot.JPEG");
    ASSERT_GT(bytes.size(), 2u);
    EXPECT_EQ(bytes[0], 0xFF);
    EXPECT_EQ(bytes[1], 0xD8);
    TavRGBAImage image;
    ASSERT_TRUE(TavJPEG::Decode(bytes.data(), bytes.size(), image, nullptr));
    const uint8_t* pixel = image.Pixels() + 8 * image.Pitch() + 8 * 4;
    EXPECT_NEAR(pixel[0], 10, 2);
    EXPECT_NEAR(pixel[1], 20, 2);
    EXPECT_NEAR(pixel[2], 30, 2);
    EXPECT_EQ(pixel[3], 255);
    TavTexture::Destroy(texture);
}

TEST_F(RenderTargetTest, TgaAndBmpWritersShowTheFirstRowReadAsTheTop)
{
    Start();
    TavTexture* texture = TavTexture::Create(&g_targetTestId, "shot", 2, 2, 1, 3, 1, 0);
    const uint8_t colour[4] = {10, 20, 30, 40};
    std::copy(colour, colour + 4, gl.readPixel);
    ASSERT_EQ(TavRenderTarget::SaveToFile(texture->GetRenderTarget(0), "DOCUMENTS:shot.tga", 0.5f, 1), 1);
    ASSERT_EQ(TavRenderTarget::SaveToFile(texture->GetRenderTarget(0), "DOCUMENTS:shot.Bmp", 0.5f, 0), 1);
    const std::vector<uint8_t> bmp = ReadBytes("shot.Bmp");
    ASSERT_GE(bmp.size(), 57u);
    // BMP pixels are blue, green, red.
    EXPECT_EQ(bmp[54], 30);
    EXPECT_EQ(bmp[55], 20);
    EXPECT_EQ(bmp[56], 10);
    TavRGBAImage image;
    ASSERT_TRUE(TavTGA::LoadTGAImage("DOCUMENTS:shot.tga", image, nullptr, nullptr));
    EXPECT_EQ(image.Pixels()[0], 10);
    EXPECT_EQ(image.Pixels()[3], 40);
    TavTexture::Destroy(texture);
}

TEST_F(RenderTargetTest, AFileThatCannotBeWrittenIsReported)
{
    Start();
    TavTexture* texture = TavTexture::Create(&g_targetTestId, "shot", 2, 2, 1, 3, 1, 0);
    for (const char* path : {"DOCUMENTS:missing/shot.png", "DOCUMENTS:missing/shot.jpg",
                             "DOCUMENTS:missing/shot.tga", "DOCUMENTS:missing/shot.bmp"})
        EXPECT_EQ(TavRenderTarget::SaveToFile(texture->GetRenderTarget(0), path, 0.5f, 1), 0) << path;
    TavTexture::Destroy(texture);
}

TEST_F(RenderTargetTest, UnknownExtensionStops)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Start();
    TavTexture* texture = TavTexture::Create(&g_targetTestId, "shot", 2, 2, 1, 3, 1, 0);
    EXPECT_DEATH(TavRenderTarget::SaveToFile(texture->GetRenderTarget(0), "DOCUMENTS:shot.gif", 0.5f, 1),
                 "unknown extension");
    TavTexture::Destroy(texture);
}

} // namespace
