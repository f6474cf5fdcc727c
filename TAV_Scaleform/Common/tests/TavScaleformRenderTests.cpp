// The kit started on a real headless GL device: movies drawn through the
// engine's 2D drawing, the kit's render target kept per framebuffer, and the
// render-texture flag following the bound target.

#include "HeadlessScreen.h"
#include "TavRenderTarget.h"
#include "TempDir.h"

#include "UiKitTestSupport.h"

#include <GLES2/gl2.h>

namespace {

using namespace uikittest;

class KitRenderTest : public UiKitFixture {
protected:
    void SetUp() override
    {
        if (!m_screen.Start(64, 64))
            GTEST_SKIP() << "no headless GL context on this machine";
        ASSERT_NO_FATAL_FAILURE(StartDrawSystem(m_dir.Str(), nullptr));
        ASSERT_EQ(TavScaleform::Initialise(0), 1);
        // Movies from the test's own files; drawing on the kit's back end.
        UiKitFixture::SetUp();
        TavScaleformMovie::SetScreenSize(64, 64);
    }
    void TearDown() override
    {
        if (!m_screen.MakeCurrent())
            return;
        UiKitFixture::TearDown();
        TavScaleform::Shutdown();
        StopDrawSystem();
        m_screen.Stop();
    }
    uint32_t Pixel(int x, int yFromTop)
    {
        uint8_t p[4];
        glReadPixels(x, 63 - yFromTop, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
        return (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
    }
    HeadlessScreen m_screen;
    tavtest::TempDir m_dir;
};

TEST_F(KitRenderTest, MoviesDrawOverTheTargetWithOneRenderTargetPerFramebuffer)
{
    AddMovie("a.gfx", MovieJson(R"({"type":"rect","name":"r","x":0,"y":0,"w":10,"h":10,"colour":"#FFFF0000"})"));
    TavScaleformMovie* movie = TavScaleformMovie::Create(TavScaleform::Create("a.gfx"), 1);
    TavGraphicsDevice::SetRenderTarget(TavGraphicsDevice::GetScreenDepthBuffer(), TavGraphicsDevice::GetScreenTarget());
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    const uint32_t made = TavScaleform::GetRenderTargetCreations();
    TavScaleform::RenderMovies(1);
    TavScaleform::RenderMovies(1);
    EXPECT_EQ(TavScaleform::GetRenderTargetCreations(), made + 1);
    EXPECT_EQ(Pixel(5, 5), 0xFF0000u);
    EXPECT_EQ(Pixel(30, 30), 0x0000FFu);
    EXPECT_EQ(movie->GetKitMovie()->GetViewport().flags, 0u);

    // A movie whose render mask does not match is not drawn.
    movie->m_renderMask = 2;
    glClear(GL_COLOR_BUFFER_BIT);
    TavScaleform::RenderMovies(1);
    EXPECT_EQ(Pixel(5, 5), 0x0000FFu);
}

TEST_F(KitRenderTest, WithoutAColourTargetTheFlagIsSetAgainAfterARotation)
{
    AddMovie("a.gfx", MovieJson(""));
    TavScaleformMovie* movie = TavScaleformMovie::Create(TavScaleform::Create("a.gfx"), 1);
    TavGraphicsDevice::ForgetRenderTargets();
    TavScaleform::RenderMovies(1);
    EXPECT_EQ(movie->GetKitMovie()->GetViewport().flags, kViewportRenderTexture);
    TavScaleform::OnDeviceRotate(1, 0.0f);
    EXPECT_EQ(movie->GetKitMovie()->GetViewport().flags, 0u);
    TavScaleform::RenderMovies(1);
    EXPECT_EQ(movie->GetKitMovie()->GetViewport().flags, kViewportRenderTexture);
    EXPECT_EQ(TavGraphicsDevice::GetCriticalSectionDepth(), 0);
}

} // namespace
