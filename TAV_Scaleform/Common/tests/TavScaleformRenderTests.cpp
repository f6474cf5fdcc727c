// The kit started on a real headless GL device: movies drawn through the
// engine's 2D drawing, the kit's render target kept per framebuffer, and the
// render-texture flag following the bound target.

#include "FontFixtures.h"
#include "HeadlessScreen.h"
#include "TavDrawSystem.h"
#include "TavGraphicsDevice.h"
#include "TavRenderTarget.h"
#include "TavScaleformRenderBackend.h"
#include "TempDir.h"

#include "UiKitTestSupport.h"

#include <GLES2/gl2.h>

#include <filesystem>
#include <fstream>
#include <vector>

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

// What a scene draws after WriteOpaqueFillDepth, depth tested, stays off the
// pixels an opaque plain fill of the movies will cover, and only those: a
// translucent fill, a movie of another mask and a hidden movie hide
// nothing.
TEST_F(KitRenderTest, OnlyTheOpaqueFillsOfShownMoviesOfTheMaskKeepASceneDrawnBeforeThemOff)
{
    AddMovie("a.gfx", MovieJson(R"({"type":"rect","name":"o","x":0,"y":0,"w":10,"h":10,"colour":"#FFFF0000"},)"
                                R"({"type":"rect","name":"t","x":20,"y":0,"w":10,"h":10,"colour":"#F0FF0000"})"));
    AddMovie("b.gfx", MovieJson(R"({"type":"rect","name":"o","x":40,"y":0,"w":10,"h":10,"colour":"#FFFF0000"})"));
    AddMovie("c.gfx", MovieJson(R"({"type":"rect","name":"o","x":0,"y":30,"w":10,"h":10,"colour":"#FFFF0000"})"));
    TavScaleformMovie::Create(TavScaleform::Create("a.gfx"), 1);
    TavScaleformMovie* other = TavScaleformMovie::Create(TavScaleform::Create("b.gfx"), 1);
    other->m_renderMask = 2;
    TavScaleformMovie* hidden = TavScaleformMovie::Create(TavScaleform::Create("c.gfx"), 1);
    hidden->GetKitMovie()->SetVisible(false);
    TavGraphicsDevice::SetRenderTarget(TavGraphicsDevice::GetScreenDepthBuffer(), TavGraphicsDevice::GetScreenTarget());
    TavGraphicsDevice::SetViewport(0, 0, 64, 64);
    static constexpr float kBlue[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    TavGraphicsDevice::Clear(kBlue, 1.0f, 0);
    TavScaleform::WriteOpaqueFillDepth(1);

    // The scene: a green quad over the whole screen, depth tested.
    TavGraphicsDevice::SetBlend(0);
    TavGraphicsDevice::SetColourMask(15);
    TavGraphicsDevice::SetDepthTest(1);
    TavGraphicsDevice::SetDepthFunction(GL_LEQUAL);
    TavGraphicsDevice::SetDepthWrite(1);
    const float x[4] = {0, 64, 0, 64}, y[4] = {0, 0, 64, 64};
    float green[16];
    for (int i = 0; i < 4; ++i) {
        green[i * 4 + 0] = green[i * 4 + 2] = 0.0f;
        green[i * 4 + 1] = green[i * 4 + 3] = 1.0f;
    }
    TavDrawSystem::DrawStrip2D(4, x, y, 0.0f, 1, green, nullptr, nullptr, nullptr, 1, nullptr, nullptr, nullptr,
                               nullptr, 0, 1);
    EXPECT_EQ(Pixel(5, 5), 0x0000FFu);
    EXPECT_EQ(Pixel(12, 5), 0x00FF00u);
    EXPECT_EQ(Pixel(25, 5), 0x00FF00u);
    EXPECT_EQ(Pixel(45, 5), 0x00FF00u);
    EXPECT_EQ(Pixel(5, 35), 0x00FF00u);
    EXPECT_EQ(TavGraphicsDevice::GetCriticalSectionDepth(), 0);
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

// A bitmap font whose page is opaque everywhere and whose 'A' is drawn
// `width` pixels wide, written as <dir>/<stem>.abc and .tga.
void WriteFont(const std::filesystem::path& dir, const char* stem, uint16_t width)
{
    tavtest::FontFixture fixture;
    fixture.glyphs['A'].width = width;
    fixture.glyphs['A'].drawnWidth = static_cast<int16_t>(width);
    const std::vector<uint8_t> metrics = fixture.Bytes();
    // An uncompressed 32-bit TGA, every texel white and opaque.
    std::vector<uint8_t> page(18, 0);
    page[2] = 2;
    page[12] = 0;
    page[13] = 1;  // 256 wide
    page[14] = 0;
    page[15] = 1;  // 256 high
    page[16] = 32;
    page[17] = 8;
    page.resize(page.size() + 256 * 256 * 4, 255);
    std::filesystem::create_directories(dir);
    std::ofstream(dir / (std::string(stem) + ".abc"), std::ios::binary)
        .write(reinterpret_cast<const char*>(metrics.data()), static_cast<std::streamsize>(metrics.size()));
    std::ofstream(dir / (std::string(stem) + ".tga"), std::ios::binary)
        .write(reinterpret_cast<const char*>(page.data()), static_cast<std::streamsize>(page.size()));
}

TEST_F(KitRenderTest, AMoviesFontIsTheFontsFolderFontOfThatNameAndAnyOtherNameTakesTheDefault)
{
    // "Main" draws its 'A' 12 pixels wide, the default 3: a column 8 pixels
    // into the text is lit only when the movie's own font draws it.
    const std::filesystem::path resources = m_dir.Path() / "res";
    WriteFont(resources / "fonts", "Main", 12);
    WriteFont(resources / "fonts", "default", 3);
    TavFile::SetResourceDirectory(resources.c_str());
    struct Case {
        const char* font;
        bool ownFont;
    } cases[] = {{"Main", true}, {"Other", false}, {"../fonts/Main", false}, {"fonts/Main", false}, {"", false}};
    for (const Case& c : cases) {
        TavScaleformRenderBackend backend;
        TavGraphicsDevice::SetRenderTarget(TavGraphicsDevice::GetScreenDepthBuffer(),
                                           TavGraphicsDevice::GetScreenTarget());
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        platform::flashui::RenderFrame frame;
        frame.width = frame.height = 64;
        backend.BeginFrame(frame);
        const platform::flashui::QuadVertex box[4] = {{0, 0, 0, 0}, {60, 0, 1, 0}, {60, 40, 1, 1}, {0, 40, 0, 1}};
        backend.DrawText(c.font, 20.0f, "A", box, platform::flashui::TextAlign::Left, 0xFFFFFFFF);
        backend.EndFrame();
        auto litRows = [&](int x) {
            int lit = 0;
            for (int y = 0; y < 64; ++y)
                lit += (Pixel(x, y) & 0xFF) > 127 ? 1 : 0;
            return lit;
        };
        EXPECT_GT(litRows(2), 10) << c.font << ": some font draws the text";
        EXPECT_EQ(litRows(8) > 10, c.ownFont) << c.font;
        backend.Release();
    }
    TavFile::SetResourceDirectory(TAV_CONTENT_DIR);
}

// A movie's fills and text cover each other in the movie's order, however
// they are batched: text over a red fill, and a translucent blue fill over
// half of the text and of the red.
TEST_F(KitRenderTest, FillsAndTextCoverEachOtherInTheMoviesOrder)
{
    const std::filesystem::path resources = m_dir.Path() / "res";
    WriteFont(resources / "fonts", "default", 12);
    TavFile::SetResourceDirectory(resources.c_str());
    AddMovie("a.gfx", MovieJson(R"({"type":"rect","name":"red","x":0,"y":0,"w":40,"h":40,"colour":"#FFFF0000"},)"
                                R"({"type":"text","name":"t","x":0,"y":0,"w":60,"h":40,"colour":"#FFFFFFFF",)"
                                R"("text":{"value":"A","size":20}},)"
                                R"({"type":"rect","name":"blue","x":0,"y":20,"w":64,"h":44,"colour":"#800000FF"})"));
    TavScaleformMovie::Create(TavScaleform::Create("a.gfx"), 1);
    TavGraphicsDevice::SetRenderTarget(TavGraphicsDevice::GetScreenDepthBuffer(), TavGraphicsDevice::GetScreenTarget());
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    TavScaleform::RenderMovies(1);
    struct Probe {
        int x, y;
        uint32_t rgb;
        const char* what;
    };
    // The text's 'A' covers x 1 to 12 and y 10 to 29; blue at alpha 128
    // leaves 127 of what is under it.
    const Probe probes[] = {{30, 5, 0xFF0000, "red"},
                            {6, 15, 0xFFFFFF, "text over the red"},
                            {6, 25, 0x7F7FFF, "blue over the text"},
                            {30, 30, 0x7F0080, "blue over the red"},
                            {50, 50, 0x000080, "blue over the clear screen"},
                            {50, 5, 0x000000, "nothing"}};
    for (const Probe& p : probes) {
        const uint32_t got = Pixel(p.x, p.y);
        for (int shift : {16, 8, 0})
            EXPECT_NEAR(static_cast<int>((got >> shift) & 0xFF), static_cast<int>((p.rgb >> shift) & 0xFF), 1)
                << p.what << " at " << p.x << "," << p.y << ": " << std::hex << got;
    }
    TavFile::SetResourceDirectory(TAV_CONTENT_DIR);
}

} // namespace
