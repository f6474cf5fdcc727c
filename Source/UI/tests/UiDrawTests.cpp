// What the UI draws with the engine's 2D drawing, on a real headless GL
// device (Mesa): the backdrop's bands and the loading screen without its
// pictures.

#include "BackdropManager.h"
#include "LoadingScreen.h"

#include "HeadlessScreen.h"
#include "TavFile.h"
#include "TavScreen.h"
#include "TempDir.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

// Pixel() flips rows by kHeight, and the sample points and band limits in the tests are worked out
// for 1024 x 768, so a new size means new expected values.
constexpr int kWidth = 1024;
constexpr int kHeight = 768;

// An uncompressed 32-bit TGA, rows top to bottom; pixel(x, y) gives 0xRRGGBB.
template <typename Pixel>
std::string Tga(int w, int h, Pixel pixel)
{
    // The 18-byte header starts zeroed, so fields not set below stay 0: no image id, no colour
    // map, origin at 0, 0.
    std::string out(18, '\0');
    out[2] = 2;
    // Sizes go low byte first: a width of 512 is stored as 0x00, 0x02.
    out[12] = static_cast<char>(w & 0xFF);
    out[13] = static_cast<char>(w >> 8);
    out[14] = static_cast<char>(h & 0xFF);
    out[15] = static_cast<char>(h >> 8);
    out[16] = 32;
    out[17] = 0x28;  // top-left origin, 8 alpha bits
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // TGA stores blue, green, red, alpha, so 0xC80000 is written as 00 00 C8 FF.
            const uint32_t c = pixel(x, y);
            out.push_back(static_cast<char>(c & 0xFF));
            out.push_back(static_cast<char>((c >> 8) & 0xFF));
            out.push_back(static_cast<char>((c >> 16) & 0xFF));
            out.push_back(static_cast<char>(0xFF));
        }
    return out;
}

// The draw system needs a current GL context, and the code under test needs the draw system, so
// SetUp builds them in that order and TearDown undoes them in reverse.
class UiDrawTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skip here returns from SetUp and leaves out the test body, but gtest still calls
        // TearDown.
        if (!m_screen.Start(kWidth, kHeight))
            GTEST_SKIP() << "no headless GL context on this machine";
        // A fatal failure inside a called function ends just that function; the wrapper makes it
        // end SetUp as well.
        ASSERT_NO_FATAL_FAILURE(StartDrawSystem(m_dir.Str(), nullptr));
        TavScreen::Initialise();
        // The test's own files from here on (the shaders are loaded).
        TavFile::SetResourceDirectory((m_dir.Str() + "/").c_str());
    }
    void TearDown() override
    {
        // This is also reached after a skipped SetUp, when there may be no context to clean up in.
        if (!m_screen.MakeCurrent())
            return;
        // The backdrop and the loading screen go first, while the draw system and the context they
        // drew with are still up.
        BackdropManager::Deinitialise();
        LoadingScreen::Reset();
        StopDrawSystem();
        m_screen.Stop();
    }
    void Write(const std::string& name, const std::string& bytes)
    {
        const auto path = m_dir.Path() / name;
        // Opening an ofstream does not create folders, so the parents have to exist first.
        std::filesystem::create_directories(path.parent_path());
        // The temporary stream closes at the end of the statement, so the bytes are on disk before
        // the code under test opens the file.
        std::ofstream(path, std::ios::binary) << bytes;
    }
    static uint32_t Pixel(int x, int yFromTop)
    {
        uint8_t p[4];
        // GL counts rows from the bottom: row 0 from the top is read at y 767. Alpha is read but
        // left out of the result, so colours compare directly with 0xRRGGBB.
        glReadPixels(x, kHeight - 1 - yFromTop, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
        return (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
    }
    static int Red(uint32_t c) { return static_cast<int>(c >> 16); }
    void Clear()
    {
        // The target is bound before the clear, so that the clear lands on the surface Pixel()
        // reads; black makes an undrawn pixel read as 0.
        TavScreen::SetAsRenderTarget();
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }

    HeadlessScreen m_screen;
    tavtest::TempDir m_dir;
};

TEST_F(UiDrawTest, TheBackdropTilesInBandsAndDarkensTowardsTheEdges)
{
    // 64 x 64: left half red 200, right half green 200.
    Write("Media/UI/Backdrops/tile.tga", Tga(64, 64, [](int x, int) { return x < 32 ? 0xC80000u : 0x00C800u; }));
    // The "*" entry supplies an image at Initialise, before a backdrop is applied for any screen.
    Write("Media/UI/Backdrops/backdrops.json", R"({"*": "Media/UI/Backdrops/tile.tga"})");
    BackdropManager::Initialise();
    ASSERT_NE(BackdropManager::GetTexture(), nullptr);

    Clear();
    TavGraphicsDevice::BeginRenderBlock();
    BackdropManager::Render();  // not visible: nothing
    TavGraphicsDevice::EndRenderBlock();
    EXPECT_EQ(Pixel(512, 384), 0u);

    BackdropManager::SetVisible(true);
    TavGraphicsDevice::BeginRenderBlock();
    BackdropManager::Render();
    TavGraphicsDevice::EndRenderBlock();
    // Inside (128, 180)-(896, 588): full brightness, tiled across.
    EXPECT_EQ(Pixel(512 + 10, 384), 0xC80000u);
    // 512 is a multiple of 64, so x 552 is column 40 of a tile, in the green half; x 586 below is
    // column 10 of the next tile, red again.
    EXPECT_EQ(Pixel(512 + 40, 384), 0x00C800u);
    EXPECT_EQ(Pixel(512 + 64 + 10, 384), 0xC80000u);
    EXPECT_EQ(Pixel(140, 200), 0xC80000u);
    // On the edges 0.8 of it, in between a linear blend.
    EXPECT_NEAR(Red(Pixel(0, 384)), 160, 3);
    // x 64 is halfway from the edge (0.8) to 128 (1.0), so 200 * 0.9 = 180. The sampled columns
    // fall in a red half, and the tolerance of 3 allows for interpolation and rounding.
    EXPECT_NEAR(Red(Pixel(64, 384)), 180, 3);
    EXPECT_NEAR(Red(Pixel(140, 0)), 160, 3);
    EXPECT_NEAR(Red(Pixel(140, 90)), 180, 3);
    EXPECT_NEAR(Red(Pixel(140, kHeight - 1)), 160, 3);
}

// This checks the vertex data alone and needs no GL context, so it is a plain TEST that runs on
// machines where the fixture skips.
TEST(BackdropStrips, OnA1024By768ScreenTheBandsAndShadesAreFixed)
{
    BackdropManager::Strips strips;
    BackdropManager::BuildStrips(1024, 768, 64, 64, &strips);
    const float bandTop[3] = {0, 180, 588};
    const float bandBottom[3] = {180, 588, 768};
    const float xs[4] = {0, 128, 896, 1024};
    for (int band = 0; band < 3; ++band)
        for (int i = 0; i < 8; ++i) {
            // The eight vertices zigzag along a band: x moves on every second vertex, even ones
            // lie on the top and odd ones on the bottom. Vertex 3 of band 0 is (128, 180).
            const float x = xs[i / 2];
            const float y = i % 2 ? bandBottom[band] : bandTop[band];
            EXPECT_EQ(strips.x[band][i], x);
            EXPECT_EQ(strips.y[band][i], y);
            // Dividing by 64 is exact in binary floating point (180 / 64 = 2.8125), so the
            // coordinates can be compared for equality.
            EXPECT_EQ(strips.u[band][i], x / 64);
            EXPECT_EQ(strips.v[band][i], y / 64);
            // Shade belongs to the vertex, not the band: in band 0, vertex 2 at (128, 0) is 0.8
            // and vertex 3 at (128, 180) is 1.0.
            const bool edge = x == 0 || x == 1024 || y == 0 || y == 768;
            EXPECT_EQ(strips.brightness[band][i], edge ? 0.8f : 1.0f) << band << " " << i;
        }
}

TEST_F(UiDrawTest, TheSameFileTwiceLoadsOnceAndAScreenWithoutAMemberKeepsTheImage)
{
    Write("Media/UI/Backdrops/a.tga", Tga(8, 8, [](int, int) { return 0x102030u; }));
    Write("Media/UI/Backdrops/b.tga", Tga(8, 8, [](int, int) { return 0x302010u; }));
    Write("Media/UI/Backdrops/backdrops.json",
          R"({"scr_one": "Media/UI/Backdrops/a.tga", "scr_two": "Media/UI/Backdrops/a.tga",)"
          R"( "scr_three": "Media/UI/Backdrops/b.tga", "scr_states": {"x": "Media/UI/Backdrops/b.tga"}})");
    BackdropManager::Initialise();
    EXPECT_EQ(BackdropManager::GetTexture(), nullptr);  // no "*": no image yet
    BackdropManager::ApplyBackdrop("scr_one", nullptr);
    TavTexture* first = BackdropManager::GetTexture();
    ASSERT_NE(first, nullptr);
    BackdropManager::ApplyBackdrop("scr_two", nullptr);
    // Comparing the pointers shows that the texture was kept, which comparing file names could
    // not.
    EXPECT_EQ(BackdropManager::GetTexture(), first);
    BackdropManager::ApplyBackdrop("scr_nobody", nullptr);  // no member, no "*"
    BackdropManager::ApplyBackdrop("scr_states", nullptr);  // an object needs the movie's state
    EXPECT_EQ(BackdropManager::GetTexture(), first);
    EXPECT_STREQ(BackdropManager::GetFilename(), "Media/UI/Backdrops/a.tga");
    BackdropManager::ApplyBackdrop("scr_three", nullptr);
    EXPECT_STREQ(BackdropManager::GetFilename(), "Media/UI/Backdrops/b.tga");
}

TEST_F(UiDrawTest, WithoutItsPicturesTheLoadingScreenDrawsAPlainBarAndStillFinishes)
{
    ::testing::internal::CaptureStderr();
    LoadingScreen::Begin(LoadingScreen::kDefault, true, true);  // no files at all
    // This also ends the capture, so later messages reach the real stderr again.
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(LoadingScreen::HasImages());
    // Each missing picture is logged with its path.
    for (const char* path : {LoadingScreen::GetSplashPath(1, false), LoadingScreen::GetBarPath(1),
                             LoadingScreen::GetBarBackgroundPath(1)})
        EXPECT_NE(log.find(path), std::string::npos) << path << "\n" << log;
    LoadingScreen::SetProgress(0.0f);
    LoadingScreen::SetProgress(100.0f);
    int frames = 0;
    // The cap turns a loading screen that never finishes into a failed check below instead of a
    // hung test run.
    while (!LoadingScreen::IsFinished() && frames < 1000) {
        LoadingScreen::Render();
        ++frames;
    }
    EXPECT_LT(frames, 1000);
    // White, with the bar's full length along the bottom.
    EXPECT_EQ(Pixel(10, 10), 0xFFFFFFu);
    EXPECT_EQ(Pixel(kWidth / 2, 384), 0xFFFFFFu);
    // 0.958984375 * 768 = 736.5, cut to row 736.
    const int barY = static_cast<int>(0.958984375 * kHeight);
    // The samples lie at x 812 and 212, well to both sides of the centre, so a bar that stopped
    // halfway would fail one of them.
    EXPECT_NE(Pixel(kWidth / 2 + 300, barY), 0xFFFFFFu);
    EXPECT_NE(Pixel(kWidth / 2 - 300, barY), 0xFFFFFFu);
    LoadingScreen::End();
}

TEST_F(UiDrawTest, AnUnreadablePictureCountsAsMissing)
{
    Write("Media/Loading/Default/Loading_screen_SD.tga", Tga(512, 768, [](int, int) { return 0x0000C8u; }));
    // The file exists but has zero bytes, so finding it is not enough to get a picture.
    Write("Media/Loading/Default/loading_bar.png", "");
    LoadingScreen::Begin(LoadingScreen::kDefault, false, false);
    // A PNG that cannot be read is refused like a missing one.
    EXPECT_FALSE(LoadingScreen::HasImages());
    LoadingScreen::End();
}

} // namespace
