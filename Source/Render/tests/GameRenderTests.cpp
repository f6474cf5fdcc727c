// The render manager: the capture request's state machine, the photo and its
// share copy drawn on Mesa, the world pass's projection, and the renderer
// names data may give.

#include "GameRender.h"
#include "RenderCatalogues.h"
#include "RenderFixtures.h"

#include "HeadlessScreen.h"
#include "TavFile.h"
#include "TavPostProcess.h"
#include "TavRenderTarget.h"
#include "TempDir.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr uint8_t kRed[4] = {255, 0, 0, 255};
constexpr uint8_t kGreen[4] = {0, 255, 0, 255};
// The logos the fixture writes: small 40 x 20 red, large 80 x 40 green.
constexpr int kSmallLogo[2] = {40, 20};
constexpr int kLargeLogo[2] = {80, 40};

void IgnoreMessage(const char*) {}

// A headless device of the screen's size with the post-process and 2D
// drawing up, the logos in a resource folder of the test's own and the
// render manager started without a level.
class RenderManager {
public:
    bool Start(int width, int height)
    {
        if (!m_screen.Start(width, height))
            return false;
        StartDrawSystem(m_dir.Str(), IgnoreMessage);
        TavPostProcess::CreateDeviceResources();
        TavPostProcess::Initialise();
        const std::filesystem::path resources = m_dir.Path() / "resources";
        rendertest::WriteTga(resources / "Media/UI/PhotoOverlay/BT_logo_small.tga", kSmallLogo[0], kSmallLogo[1], kRed);
        rendertest::WriteTga(resources / "Media/UI/PhotoOverlay/BT_logo_large.tga", kLargeLogo[0], kLargeLogo[1],
                             kGreen);
        m_resources = resources.string();
        TavFile::SetResourceDirectory(m_resources.c_str());
        GameRender::ResetCapture();
        GameRender::SetHooks(nullptr);
        GameRender::InitialiseAssets();
        GameRender::Initialise();
        m_started = true;
        return true;
    }
    ~RenderManager()
    {
        if (!m_started)
            return;
        m_screen.MakeCurrent();
        GameRender::Deinitialise();
        GameRender::ResetCapture();
        TavPostProcess::Release();
        TavPostProcess::ReleaseDeviceResources();
        StopDrawSystem();
        m_screen.Stop();
    }
    std::filesystem::path Documents() const { return m_dir.Path(); }

private:
    HeadlessScreen m_screen;
    tavtest::TempDir m_dir;
    std::string m_resources;
    bool m_started = false;
};

// The bounding box of the pixels of one colour in the capture target
// (x0, y0, x1, y1, rows as GL reads them); false when there are none.
bool FindColour(TavRenderTarget& target, const uint8_t rgb[3], int box[4])
{
    std::vector<uint8_t> pixels(static_cast<size_t>(target.width) * static_cast<size_t>(target.height) * 4);
    glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, target.width, target.height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    box[0] = box[1] = 1 << 30;
    box[2] = box[3] = -1;
    for (int y = 0; y < target.height; ++y)
        for (int x = 0; x < target.width; ++x) {
            const uint8_t* p = &pixels[(static_cast<size_t>(y) * static_cast<size_t>(target.width) +
                                        static_cast<size_t>(x)) * 4];
            if (std::abs(p[0] - rgb[0]) < 40 && std::abs(p[1] - rgb[1]) < 40 && std::abs(p[2] - rgb[2]) < 40) {
                box[0] = std::min(box[0], x);
                box[1] = std::min(box[1], y);
                box[2] = std::max(box[2], x + 1);
                box[3] = std::max(box[3], y + 1);
            }
        }
    return box[2] >= 0;
}

} // namespace

TEST(GameRenderCaptureTest, ARequestTakesOneShotAfterItsDelayAndEndsAtTheNextUpdate)
{
    RenderManager manager;
    if (!manager.Start(64, 48))
        GTEST_SKIP() << "no headless GL context";
    const int32_t frames = GameRender::GetCaptureFrameCount();
    EXPECT_EQ(GameRender::RequestCapture(5, 0.1f, 0), 1);
    EXPECT_TRUE(GameRender::IsCapturePending());
    EXPECT_EQ(GameRender::GetCaptureShots(), 1);
    EXPECT_FLOAT_EQ(GameRender::GetCaptureDelay(), 0.33f);
    // 0.3 s of updates: not yet.
    for (int i = 0; i < 3; ++i) {
        GameRender::Update(0.1f);
        GameRender::Render();
    }
    EXPECT_EQ(GameRender::GetCaptureFrameCount(), frames);
    // Past 0.33 s: the next frame takes the shot after drawing itself.
    GameRender::Update(0.1f);
    GameRender::Render();
    EXPECT_EQ(GameRender::GetCaptureFrameCount(), frames + 1);
    EXPECT_EQ(GameRender::GetCaptureShots(), 0);
    EXPECT_TRUE(GameRender::IsCapturePending());
    GameRender::Render();
    EXPECT_EQ(GameRender::GetCaptureFrameCount(), frames + 1);
    GameRender::Update(0.1f);
    EXPECT_FALSE(GameRender::IsCapturePending());
    EXPECT_TRUE(GameRender::WasFrameRendered());
}

TEST(GameRenderCaptureTest, RequestsWithoutAShotEndAtTheNextUpdateAndARequestWhilePendingIsDropped)
{
    RenderManager manager;
    if (!manager.Start(64, 48))
        GTEST_SKIP() << "no headless GL context";
    const struct {
        int32_t shots;
        float delay;
        int32_t immediate;
        int32_t result;
    } cases[] = {
        {0, 2.0f, 0, 0},  // no shot asked for
        {-3, 0.0f, 0, 0}, // a negative count is none
        {0, 0.0f, 1, 0},  // immediate with none: nothing drawn
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shots);
        const int32_t frames = GameRender::GetCaptureFrameCount();
        EXPECT_EQ(GameRender::RequestCapture(c.shots, c.delay, c.immediate), c.result);
        EXPECT_TRUE(GameRender::IsCapturePending());
        for (int i = 0; i < 30; ++i)
            GameRender::Render();
        GameRender::Update(0.1f);
        EXPECT_FALSE(GameRender::IsCapturePending());
        GameRender::Update(5.0f);
        GameRender::Render();
        EXPECT_EQ(GameRender::GetCaptureFrameCount(), frames);
        // A later photo is not blocked.
        EXPECT_EQ(GameRender::RequestCapture(1, 0.0f, 1), 0);
        EXPECT_EQ(GameRender::GetCaptureFrameCount(), frames + 1);
        GameRender::Update(0.1f);
        EXPECT_FALSE(GameRender::IsCapturePending());
    }
    // A second request while one is pending changes nothing.
    EXPECT_EQ(GameRender::RequestCapture(1, 5.0f, 0), 1);
    const int32_t frames = GameRender::GetCaptureFrameCount();
    GameRender::RequestCapture(1, 0.0f, 1);
    EXPECT_EQ(GameRender::GetCaptureFrameCount(), frames);
    EXPECT_FLOAT_EQ(GameRender::GetCaptureDelay(), 5.0f);
    EXPECT_FLOAT_EQ(GameRender::GetCaptureCountdown(), 5.0f);
}

TEST(GameRenderPhotoTest, TheShareCopyIsAtMost600WideWithTheLogoInTheBottomLeftCorner)
{
    const struct {
        int width, height;
        int shareWidth, shareHeight;
        bool copyPass;
        // The photo's logo: large (green, own size, 38 px in) or small (red,
        // at the share copy's scale, 26 px in).
        bool large;
        float scale;
    } cases[] = {
        {1536, 2048, 600, 800, true, true, 1.0f},
        {640, 960, 600, 900, false, false, 1.0f},
        {480, 320, 480, 320, false, false, 0.5f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        // The layout the photo is drawn with.
        const GameRenderPhotoLayout layout = GameRender::ComputePhotoLayout(c.width, c.height, kSmallLogo, kLargeLogo);
        EXPECT_EQ(layout.shareWidth, c.shareWidth);
        EXPECT_EQ(layout.shareHeight, c.shareHeight);
        EXPECT_EQ(layout.copyPass, c.copyPass);
        EXPECT_EQ(layout.photoUsesLargeLogo, c.large);
        const float shareLogo[4] = {26.0f, c.shareHeight - 26.0f - c.scale * kSmallLogo[1], 26.0f + c.scale * kSmallLogo[0],
                                    c.shareHeight - 26.0f};
        for (int i = 0; i < 4; ++i)
            EXPECT_FLOAT_EQ(layout.shareLogo[i], shareLogo[i]) << i;

        // Drawn on Mesa: both files of the first free number, their sizes,
        // and the logo in the full-size photo.
        RenderManager manager;
        if (!manager.Start(c.width, c.height))
            GTEST_SKIP() << "no headless GL context";
        rendertest::WriteText(manager.Documents() / "Screens/Photo0.jpg", "an earlier photo");
        EXPECT_EQ(GameRender::CapturePhoto(), 0); // no capture frame yet
        // Nothing is held for photos before the first is taken.
        EXPECT_EQ(GameRender::GetCaptureTarget(), nullptr);
        EXPECT_EQ(GameRender::RequestCapture(1, 0.0f, 1), 0);
        ASSERT_EQ(GameRender::CapturePhoto(), 1);
        EXPECT_EQ(GameRender::GetLastPhotoNumber(), 1);
        int w = 0, h = 0;
        rendertest::JpegSize(manager.Documents() / "Screens/Photo1.jpg", &w, &h);
        EXPECT_EQ(w, c.width);
        EXPECT_EQ(h, c.height);
        rendertest::JpegSize(manager.Documents() / "Screens/Photo1_Share.jpg", &w, &h);
        EXPECT_EQ(w, c.shareWidth);
        EXPECT_EQ(h, c.shareHeight);
        // The earlier photo is kept.
        std::ifstream earlier(manager.Documents() / "Screens/Photo0.jpg");
        EXPECT_EQ(std::string((std::istreambuf_iterator<char>(earlier)), std::istreambuf_iterator<char>()),
                  "an earlier photo");
        TavRenderTarget* capture = GameRender::GetCaptureTarget();
        ASSERT_NE(capture, nullptr);
        int box[4];
        ASSERT_TRUE(FindColour(*capture, c.large ? kGreen : kRed, box));
        const int margin = c.large ? 38 : 26;
        const int logoWidth = c.large ? kLargeLogo[0] : static_cast<int>(c.scale * kSmallLogo[0]);
        const int logoHeight = c.large ? kLargeLogo[1] : static_cast<int>(c.scale * kSmallLogo[1]);
        EXPECT_EQ(box[0], margin);
        EXPECT_EQ(box[2] - box[0], logoWidth);
        EXPECT_EQ(box[3] - box[1], logoHeight);
        // Next to the bottom edge (rows as read back may run either way).
        EXPECT_TRUE(box[1] == margin || c.height - box[3] == margin) << box[1] << " " << box[3];
        // No new capture since: no photo, nothing written.
        EXPECT_EQ(GameRender::CapturePhoto(), 0);
        EXPECT_FALSE(std::filesystem::exists(manager.Documents() / "Screens/Photo2.jpg"));
    }
}

TEST(GameRenderTest, TheProjectionTakesTheFieldOfViewAcrossTheWidth)
{
    const float f = 0.9f, W = 1136.0f, H = 640.0f, n = 0.1f, z = 200.0f;
    TavMatrix m;
    GameRender::ComputeProjection(f, W, H, n, z, m);
    const float c = 1.0f / std::tan(f / 2.0f);
    const float expected[4][4] = {{c, 0, 0, 0}, {0, c * W / H, 0, 0}, {0, 0, z / (n - z), -1}, {0, 0, n * z / (n - z), 0}};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_FLOAT_EQ(m.rows[i][j], expected[i][j]) << i << "," << j;
    // The near plane maps to depth 0, the far plane to 1.
    for (const float depth : {n, z}) {
        const float clipZ = -depth * m.rows[2][2] + m.rows[3][2];
        const float clipW = -depth * m.rows[2][3];
        EXPECT_NEAR(clipZ / clipW, depth == n ? 0.0f : 1.0f, 1e-5f);
    }
    // The camera matrix: half a turn about y looks along -z from its
    // position.
    const float orientation[4] = {0, 1, 0, 0}, position[4] = {1, 2, 3, 1};
    GameRender::ComputeCameraMatrix(orientation, position, m);
    EXPECT_FLOAT_EQ(m.rows[2][2], -1.0f);
    EXPECT_FLOAT_EQ(m.rows[0][0], -1.0f);
    EXPECT_FLOAT_EQ(m.rows[1][1], 1.0f);
    EXPECT_FLOAT_EQ(m.rows[3][0], 1.0f);
    EXPECT_FLOAT_EQ(m.rows[3][2], 3.0f);
}

TEST(GameRenderTest, DataMayNameOnlyRelativePathsInsideMedia)
{
    const struct {
        const char* path;
        bool allowed;
    } cases[] = {
        {"Media/Shaders/Object.json", true},
        {"Media\\Environment\\Courtyard\\CourtyardRenderer.json", true},
        {"Media/../etc/passwd", false},
        {"Media/Shaders/../../x.json", false},
        {"/etc/passwd", false},
        {"shaders/default", false},
        {"DOCUMENTS:Media/x.json", false},
        {"Media/x:y.json", false},
        {"Media//x.json", false},
        {"Media/", false},
        {"", false},
        {nullptr, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GameRender::IsMediaPath(c.path), c.allowed) << (c.path ? c.path : "(null)");
}

// The groups of Renderers.json: each name asked of the renderer catalogue and
// kept; names outside Media refused before they reach it; a missing group or
// file loads nothing.
TEST(GameRenderTest, RendererGroupsAskTheCatalogueForTheirMediaNamesOnly)
{
    tavtest::TempDir folder;
    TavFile::SetResourceDirectory(folder.Str().c_str());
    ASSERT_EQ(TavFile::InitialiseFileSystem(), 1);
    rendertest::WriteText(folder.Path() / "Media/Shaders/Renderers.json",
                          R"({"Common": ["Media/Shaders/A.json", "/tmp/B.json", 7, "Media/../C.json"],
                              "Tumbo": ["Media/Shaders/T.json"]})");
    new RendererCatalogue();
    for (const char* group : {"Common", "Missing"})
        GameRender::LoadRendererSettings(group, true);
    GameRender::SetRendererSettingsPath("Media/Shaders/Absent.json");
    GameRender::LoadRendererSettings("Tumbo", true);
    GameRender::SetRendererSettingsPath(nullptr);
    std::vector<std::string> names;
    RendererCatalogue::GetInstance()->ForEachEntry(
        [&](const UtilAssetCatalogueBase::Entry& entry) { names.emplace_back(entry.name.CStr()); });
    EXPECT_EQ(names, std::vector<std::string>{"Media/Shaders/A.json"});
    RendererCatalogue::Destroy();
    TavFile::ShutdownFileSystem();
}
