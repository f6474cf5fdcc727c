// The comparison and level-up scenes in the program, headless: each draws the
// whole screen itself (its background picture, and for the belt ceremony its
// ground) on the real device, under the HUD.

#include "GLContext.h"
#include "GameRender.h"
#include "GameStates.h"
#include "MentorScene/MentorSceneManager.h"
#include "Tav3dCamera.h"
#include "TavMatrix.h"
#include "HeadlessDriver.h"
#include "HeadlessGame.h"
#include "PngWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>

namespace {

struct Rgb {
    int r;
    int g;
    int b;
};

Rgb At(const platform::gl::PixelImage& image, int x, int y)
{
    const uint32_t p = image.PixelAt(x, y);
    return {static_cast<int>(p & 0xFF), static_cast<int>((p >> 8) & 0xFF), static_cast<int>((p >> 16) & 0xFF)};
}

// The mean colour of a block of pixels half a side `half` around (x, y):
// steadier than one pixel where a texture's edge may cross it.
Rgb MeanAround(const platform::gl::PixelImage& image, int x, int y, int half)
{
    int r = 0, g = 0, b = 0, n = 0;
    for (int dy = -half; dy <= half; ++dy) {
        for (int dx = -half; dx <= half; ++dx) {
            const Rgb c = At(image, x + dx, y + dy);
            r += c.r;
            g += c.g;
            b += c.b;
            ++n;
        }
    }
    return {r / n, g / n, b / n};
}

std::string Describe(const Rgb& c)
{
    return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b);
}

// Runs frames until the state is current (or the frames run out).
bool StepUntil(platform::shell::HeadlessDriver& driver, int32_t state, int frames)
{
    for (int i = 0; i < frames && GameStates::GetCurrentState() != state; ++i)
        driver.Step(1);
    return GameStates::GetCurrentState() == state;
}

platform::gl::PixelImage Read(const char* name)
{
    platform::gl::PixelImage image;
    EXPECT_TRUE(tavtest::ReadPicture(image));
    // A look at the frame when asked for (TUMBO_SCENE_PNG_DIR=folder).
    if (const char* folder = std::getenv("TUMBO_SCENE_PNG_DIR")) {
        std::string error;
        WritePng(std::string(folder) + "/" + name + ".png", image, error);
    }
    return image;
}

} // namespace

// The screen's size picks the ceremony's picture: the SD one up to 1024
// pixels a side, the HD one beyond.
class SceneGameTest : public ::testing::TestWithParam<std::pair<int, int>> {};

TEST_P(SceneGameTest, TheBeltCeremonyShowsItsSkyAndGroundAndTheComparisonItsMatte)
{
    const int kWidth = GetParam().first;
    const int kHeight = GetParam().second;
    // Points as fractions of the screen.
    const auto X = [&](double f) { return static_cast<int>(f * kWidth); };
    const auto Y = [&](double f) { return static_cast<int>(f * kHeight); };
    tavtest::HeadlessGameSettings settings;
    settings.pixelWidth = kWidth;
    settings.pixelHeight = kHeight;
    tavtest::HeadlessGame game(settings);
    game.Launch();
    platform::shell::HeadlessDriver& driver = game.Driver();
    ASSERT_TRUE(tavtest::StepUntilMainGame(driver, 2000));
    driver.Step(2);
    // A patch of the courtyard's lit wall above the crates, away from the
    // figure, the objects' shadows and the HUD's buttons, averaged so that a
    // camera settling by a fraction of a pixel does not move the figure.
    const int kHalf = std::max(1, kWidth / 26);
    const Rgb groundBefore = MeanAround(Read(("main" + std::to_string(kWidth)).c_str()), X(0.8), Y(0.35), kHalf);

    // The belt ceremony: the painted sky above (blue over red) and, along the
    // bottom, the lit ground, brighter than the sand the picture has there.
    GameStates::RequestState(GameStates::kLevelUpScene);
    ASSERT_TRUE(StepUntil(driver, GameStates::kLevelUpScene, 10));
    driver.Step(2);
    ASSERT_EQ(GameStates::GetCurrentState(), GameStates::kLevelUpScene);
    {
        const platform::gl::PixelImage image = Read(("ceremony" + std::to_string(kWidth)).c_str());
        // Clear of the HUD, which stays over the scene: its bar along the
        // top, the quests' strip below its left end, its buttons down the
        // right edge and in the bottom right corner.
        for (int x : {X(0.5), X(0.65)}) {
            const Rgb sky = At(image, x, Y(0.2));
            EXPECT_GT(sky.b, sky.r + 40) << x << ": " << Describe(sky);
            EXPECT_GT(sky.b, 180) << x << ": " << Describe(sky);
        }
        for (int x : {X(0.5), X(0.125), X(0.015)}) {
            const Rgb ground = At(image, x, Y(0.975));
            EXPECT_GT(ground.r, 245) << x << ": " << Describe(ground);
            EXPECT_GT(ground.g, 215) << x << ": " << Describe(ground);
            EXPECT_GT(ground.g, ground.b + 40) << x << ": " << Describe(ground);
        }
    }
    // It ends by itself (the Tumbo's end event) and the main game draws again,
    // lit as it was before once the UI's white transition over the change of
    // state has gone (90 refreshes).
    ASSERT_TRUE(StepUntil(driver, GameStates::kMainGame, 400));
    driver.Step(90);
    {
        const Rgb ground = MeanAround(Read(("after" + std::to_string(kWidth)).c_str()), X(0.8), Y(0.35), kHalf);
        EXPECT_NEAR(ground.r, groundBefore.r, 4) << Describe(ground) << " vs " << Describe(groundBefore);
        EXPECT_NEAR(ground.g, groundBefore.g, 4) << Describe(ground) << " vs " << Describe(groundBefore);
        EXPECT_NEAR(ground.b, groundBefore.b, 4) << Describe(ground) << " vs " << Describe(groundBefore);
    }

    // The comparison scene: the dark matte behind the pair, once the UI's
    // transition has gone.
    GameStates::RequestState(GameStates::kComparisonScene);
    ASSERT_TRUE(StepUntil(driver, GameStates::kComparisonScene, 10));
    driver.Step(90);
    ASSERT_EQ(GameStates::GetCurrentState(), GameStates::kComparisonScene);
    {
        const platform::gl::PixelImage image = Read(("comparison" + std::to_string(kWidth)).c_str());
        for (const auto& [x, y] : {std::pair{X(0.06), Y(0.3)}, std::pair{X(0.94), Y(0.5)}, std::pair{X(0.5), Y(0.9)}}) {
            const Rgb matte = At(image, x, y);
            EXPECT_LT(matte.r, 90) << x << "," << y << ": " << Describe(matte);
            EXPECT_LT(matte.g, 90) << x << "," << y << ": " << Describe(matte);
            EXPECT_GE(matte.b, matte.r) << x << "," << y << ": " << Describe(matte);
        }
    }
    GameStates::RequestState(GameStates::kMainGame);
    ASSERT_TRUE(StepUntil(driver, GameStates::kMainGame, 10));
    game.App().Terminate();
}

// The ceremony's figures as the player sees them: the Tumbo in its suit and
// the mentor in his blue robe stand on the ground before the picture, the
// photo is taken during the Tumbo's end animation, and its end event hands
// the player back to the game.
TEST(CeremonyGameTest, TheTumboAndTheMentorAreDrawnAndTheTumbosEndEventEndsTheCeremony)
{
    constexpr int kWidth = 640;
    constexpr int kHeight = 480;
    tavtest::HeadlessGameSettings settings;
    settings.pixelWidth = kWidth;
    settings.pixelHeight = kHeight;
    tavtest::HeadlessGame game(settings);
    game.Launch();
    platform::shell::HeadlessDriver& driver = game.Driver();
    ASSERT_TRUE(tavtest::StepUntilMainGame(driver, 2000));
    driver.Step(2);
    const int32_t captures = GameRender::GetCaptureFrameCount();

    GameStates::RequestState(GameStates::kLevelUpScene);
    ASSERT_TRUE(StepUntil(driver, GameStates::kLevelUpScene, 10));
    driver.Step(10);
    ASSERT_EQ(GameStates::GetCurrentState(), GameStates::kLevelUpScene);
    const platform::gl::PixelImage image = Read("ceremony_figures");

    // Where the scene's camera puts each figure's chest (a little above its
    // hip) on the screen.
    float cameraRows[16];
    float projectionRows[16];
    MentorSceneManager::GetCamera(static_cast<float>(kWidth), static_cast<float>(kHeight), cameraRows, projectionRows);
    TavMatrix camera;
    TavMatrix projection;
    std::copy(cameraRows, cameraRows + 16, &camera.rows[0][0]);
    std::copy(projectionRows, projectionRows + 16, &projection.rows[0][0]);
    Tav3dCamera view;
    view.SetFromMatrixPair(camera, projection, camera, projection);
    const auto onScreen = [&](void (*position)(float[4])) {
        float point[4];
        position(point);
        point[1] += 0.1f;
        float x = 0.0f;
        float y = 0.0f;
        EXPECT_EQ(view.ProjectToScreen(x, y, point), 1);
        return std::pair{static_cast<int>(x * kWidth), static_cast<int>(y * kHeight)};
    };
    const auto [tumboX, tumboY] = onScreen(MentorSceneManager::GetTumboPosition);
    const auto [mentorX, mentorY] = onScreen(MentorSceneManager::GetMentorPosition);
    // The Tumbo on the picture's left of the mentor, both inside it.
    EXPECT_LT(tumboX, mentorX);
    for (int v : {tumboX, mentorX})
        EXPECT_TRUE(v > 0 && v < kWidth) << v;
    for (int v : {tumboY, mentorY})
        EXPECT_TRUE(v > 0 && v < kHeight) << v;
    // The robe is blue where the picture behind him is sand; the suit is its
    // grey-white cotton, neither blue nor sand.
    const Rgb robe = MeanAround(image, mentorX, mentorY, 2);
    EXPECT_GT(robe.b, robe.r + 40) << Describe(robe);
    const Rgb suit = MeanAround(image, tumboX, tumboY, 2);
    EXPECT_LT(std::abs(suit.r - suit.b), 25) << Describe(suit);
    EXPECT_GT(suit.r, 90) << Describe(suit);

    // The photo at the start animation's end (1.4 s), then the end animation
    // (3.2 s) and its end event: under five seconds of refreshes.
    // The belt joins them on its own event during the end animation.
    bool beltShown = false;
    for (int i = 0; i < 400 && GameStates::GetCurrentState() == GameStates::kLevelUpScene; ++i) {
        driver.Step(1);
        beltShown = beltShown || MentorSceneManager::IsBeltShown();
    }
    ASSERT_EQ(GameStates::GetCurrentState(), GameStates::kMainGame);
    EXPECT_TRUE(beltShown);
    EXPECT_EQ(GameRender::GetCaptureFrameCount(), captures + 1);
    // The game goes on: the courtyard is drawn again, not the picture's sky.
    driver.Step(2);
    EXPECT_EQ(GameStates::GetCurrentState(), GameStates::kMainGame);
    game.App().Terminate();
}

INSTANTIATE_TEST_SUITE_P(ScreenSizes, SceneGameTest,
                         ::testing::Values(std::pair{320, 240}, std::pair{1280, 960}),
                         [](const ::testing::TestParamInfo<std::pair<int, int>>& info) {
                             return std::to_string(info.param.first) + "x" + std::to_string(info.param.second);
                         });
