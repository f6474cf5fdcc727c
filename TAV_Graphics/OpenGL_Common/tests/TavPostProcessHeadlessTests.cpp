// Post-processing passes on Mesa: a downsample averages 4 x 4 blocks, a copy
// lands on the destination rectangle, and every pass leaves the render
// states as it found them.

#include "GLContext.h"
#include "HeadlessScreen.h"
#include "TavAppStartUp.h"
#include "TavDraw2D.h"
#include "TavDrawSystem.h"
#include "TavFile.h"
#include "TavFont.h"
#include "TavGraphicsDevice.h"
#include "TavPostProcess.h"
#include "TavPostProcessDef.h"
#include "TavRenderStates.h"
#include "TavRenderTarget.h"
#include "TavShaderManager.h"
#include "TavShaderParser.h"
#include "TavTexture.h"
#include "TempDir.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using platform::gl::Context;

std::vector<std::string> g_postMessages;

void PostProcessHeadlessCollect(const char* text)
{
    g_postMessages.emplace_back(text);
}

constexpr int kPostProcessHeadlessWidth = 64;
constexpr int kPostProcessHeadlessHeight = 64;

TavMemoryId& TestId()
{
    static TavMemoryId id("Post Process Test");
    return id;
}

class PostProcessHeadlessTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!m_screen.Start(kPostProcessHeadlessWidth, kPostProcessHeadlessHeight))
            GTEST_SKIP() << "no headless GL context";
        g_postMessages.clear();
        ASSERT_NO_FATAL_FAILURE(StartDrawSystem(m_dir.Str(), PostProcessHeadlessCollect));
        TavPostProcess::CreateDeviceResources();
        TavPostProcess::Initialise();
    }
    void TearDown() override
    {
        if (!m_screen.MakeCurrent())
            return;
        TavPostProcess::Release();
        TavPostProcess::ReleaseDeviceResources();
        StopDrawSystem();
        m_screen.Stop();
    }
    std::string Messages() const
    {
        std::string all;
        for (const std::string& message : g_postMessages)
            all += message + "\n";
        return all;
    }
    // Reads the bound framebuffer's w x h pixels from GL's origin.
    static std::vector<uint8_t> ReadBound(int w, int h)
    {
        std::vector<uint8_t> pixels(static_cast<size_t>(w) * h * 4);
        glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }

    HeadlessScreen m_screen;
    tavtest::TempDir m_dir;
};

TEST_F(PostProcessHeadlessTest, LoadsTheCopyAndBothDownsamples)
{
    EXPECT_EQ(TavPostProcess::GetStage(), 31u);
    EXPECT_NE(TavPostProcess::GetTechnique("PostCopy"), nullptr) << Messages();
    EXPECT_NE(TavPostProcess::GetTechnique("PostDownsample2x2"), nullptr) << Messages();
    EXPECT_NE(TavPostProcess::GetTechnique("PostDownsample4x4"), nullptr) << Messages();
    EXPECT_EQ(TavPostProcess::GetTechnique("PostEdgeDetect"), nullptr);
    ASSERT_NE(TavPostProcess::GetDefaultDef(), nullptr);
    EXPECT_NE(TavPostProcess::GetDefaultDef()->gradient, nullptr);
}

TEST_F(PostProcessHeadlessTest, DownsampleAveragesEachFourByFourBlock)
{
    // 8 x 8 source: every texel differs within its block, so a pass that
    // samples the wrong texels shows.
    constexpr int kSource = 8;
    std::vector<uint8_t> texels(kSource * kSource * 4);
    int sums[2][2][3] = {};
    for (int y = 0; y < kSource; ++y) {
        for (int x = 0; x < kSource; ++x) {
            uint8_t* t = &texels[(static_cast<size_t>(y) * kSource + x) * 4];
            t[0] = static_cast<uint8_t>((x % 4) * 60);
            t[1] = static_cast<uint8_t>((y % 4) * 60);
            t[2] = static_cast<uint8_t>(((x / 4) + 2 * (y / 4)) * 80 + ((x + y) % 2) * 16);
            t[3] = 255;
            for (int c = 0; c < 3; ++c)
                sums[y / 4][x / 4][c] += t[c];
        }
    }
    TavTexture* source = TavTexture::Create(&TestId(), "source", kSource, kSource, 1, 3, 0, 0);
    source->LockFromBuffer(texels.data(), 0);
    TavTexture* target = TavTexture::Create(&TestId(), "target", 2, 2, 1, 3, 1, 0);
    ASSERT_NE(target->GetRenderTarget(0), nullptr);

    TavGraphicsDevice::SetRenderTarget(nullptr, target->GetRenderTarget(0));
    TavGraphicsDevice::SetViewport(0, 0, 2, 2);
    TavRenderStates before;
    TavGraphicsDevice::GetRenderStates(before);
    TavPostProcess::Downsample4x4(source, nullptr, nullptr);
    TavRenderStates after;
    TavGraphicsDevice::GetRenderStates(after);
    EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
    ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << Messages();

    const std::vector<uint8_t> pixels = ReadBound(2, 2);
    // Texel rows of an off-screen target run in texture order (row 0 is
    // texture row 0), so pixel (x, y) is block (x, y).
    for (int by = 0; by < 2; ++by) {
        for (int bx = 0; bx < 2; ++bx) {
            const uint8_t* p = &pixels[(static_cast<size_t>(by) * 2 + bx) * 4];
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(p[c], sums[by][bx][c] / 16, 2) << "block " << bx << "," << by << " channel " << c;
        }
    }
    TavGraphicsDevice::SetRenderTarget(TavGraphicsDevice::GetScreenDepthBuffer(),
                                       TavGraphicsDevice::GetScreenTarget());
    TavTexture::Destroy(target);
    TavTexture::Destroy(source);
}

TEST_F(PostProcessHeadlessTest, CopyFillsOnlyTheFractionalDestination)
{
    const std::vector<uint8_t> green = {0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255};
    TavTexture* source = TavTexture::Create(&TestId(), "green", 2, 2, 1, 3, 0, 0);
    source->LockFromBuffer(green.data(), 0);
    TavTexture* target = TavTexture::Create(&TestId(), "target", 16, 16, 1, 3, 1, 0);
    TavGraphicsDevice::SetRenderTarget(nullptr, target->GetRenderTarget(0));
    TavGraphicsDevice::SetViewport(0, 0, 16, 16);
    const float black[4] = {0, 0, 0, 0};
    TavGraphicsDevice::ClearColour(black);
    TavGraphicsDevice::SetBlend(1);
    TavGraphicsDevice::SetDepthTest(1);
    TavRenderStates before;
    TavGraphicsDevice::GetRenderStates(before);

    TavPostProcessRect half;
    half.right = 0.5f;
    half.bottom = 0.5f;
    const float white[4] = {1, 1, 1, 1};
    TavPostProcess::RenderToTarget(target, source, white, 1, &half, nullptr);
    TavRenderStates after;
    TavGraphicsDevice::GetRenderStates(after);
    EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);

    const std::vector<uint8_t> pixels = ReadBound(16, 16);
    int covered = 0;
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            const uint8_t* p = &pixels[(static_cast<size_t>(y) * 16 + x) * 4];
            if (p[1] == 255) {
                ++covered;
                EXPECT_TRUE(x < 8 && y < 8) << x << "," << y;
            }
        }
    }
    EXPECT_EQ(covered, 64);
    TavGraphicsDevice::SetRenderTarget(TavGraphicsDevice::GetScreenDepthBuffer(),
                                       TavGraphicsDevice::GetScreenTarget());
    TavTexture::Destroy(target);
    TavTexture::Destroy(source);
}

TEST_F(PostProcessHeadlessTest, TheParticleShaderSetsCompile)
{
    const struct {
        const char* file;
        const char* technique;
    } sets[] = {{"shaders/particle_sprites", "ParticleSpritesEmitted"},
                {"shaders/particle_atmos", "ParticleSpritesAtmos"},
                {"shaders/particle_atmos_quad", "ParticleSpritesAtmosQuad"}};
    for (const auto& set : sets) {
        TavShaderFile file;
        TavShaderManager::LoadShader(&file, set.file, nullptr);
        TavShaderTechnique* technique = TavShaderManager::GetTechnique(&file, set.technique, nullptr, 1);
        EXPECT_NE(technique, nullptr) << set.file << "\n" << Messages();
        TavShaderManager::ReleaseTechnique(technique);
        TavShaderManager::UnloadShader(&file);
    }
}

// The later programs (the post-process set, the 2D cube and blend programs)
// are built once, by whoever comes first: a loading worker, which takes the
// context from the main thread between its frames, or the first getter.
TEST_F(PostProcessHeadlessTest, ALoadingWorkerBuildsTheLaterProgramsOnceAndTheMainThreadUsesThem)
{
    const int32_t before = TavShaderParser::GetLinkedProgramCount();
    // The main thread's frames go on meanwhile; it keeps the context between
    // them and gives it up when the worker asks.
    ASSERT_TRUE(RunOnWorkerBetweenFrames([] {
        TavPostProcess::CreateTechniques();
        TavDraw2D::CreateLaterTechniques();
    }));
    ASSERT_TRUE(TavGraphicsDevice::MakeContextCurrent());
    const int32_t built = TavShaderParser::GetLinkedProgramCount();
    EXPECT_GT(built, before) << Messages();

    // The main thread finds them made: nothing is linked again.
    EXPECT_EQ(TavPostProcess::GetStage(), 31u);
    TavShaderTechnique* copy = TavPostProcess::GetTechnique("PostCopy");
    ASSERT_NE(copy, nullptr) << Messages();
    EXPECT_NE(TavDraw2D::GetCubeTechnique(), nullptr) << Messages();
    EXPECT_NE(TavDraw2D::GetTechniqueForBlendType(1), nullptr) << Messages();
    TavPostProcess::CreateTechniques();
    TavDraw2D::CreateLaterTechniques();
    EXPECT_EQ(TavShaderParser::GetLinkedProgramCount(), built);
    // A program made on the worker's turn with the context draws here.
    TavGraphicsDevice::EnterCriticalSection();
    EXPECT_EQ(glIsProgram(copy->program), GL_TRUE);
    TavGraphicsDevice::LeaveCriticalSection();
}

TEST_F(PostProcessHeadlessTest, WithoutAWorkerTheFirstGetterBuildsTheLaterProgramsOnce)
{
    const int32_t before = TavShaderParser::GetLinkedProgramCount();
    EXPECT_NE(TavPostProcess::GetTechnique("PostCopy"), nullptr) << Messages();
    EXPECT_NE(TavDraw2D::GetTechniqueForBlendType(1), nullptr) << Messages();
    const int32_t built = TavShaderParser::GetLinkedProgramCount();
    EXPECT_GT(built, before);
    EXPECT_EQ(TavPostProcess::GetStage(), 31u);
    EXPECT_NE(TavDraw2D::GetCubeTechnique(), nullptr);
    EXPECT_EQ(TavShaderParser::GetLinkedProgramCount(), built);
}

} // namespace
