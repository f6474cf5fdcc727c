// The comparison and level-up scenes in the program, headless: each draws the
// whole screen itself (its background picture, and for the belt ceremony its
// ground) on the real device, and the overlay keeps its own drawing off it.

#include "GLContext.h"
#include "GameStates.h"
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
    EXPECT_TRUE(platform::gl::Context::Current()->ReadDrawablePixels(image));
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
    // Points as fractions of the screen, clear of the overlay's lines of text
    // along the left and bottom.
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
    // figure, the objects' shadows and the overlay's text, averaged so that a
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
        for (int x : {X(0.5), X(0.94)}) {
            const Rgb sky = At(image, x, Y(0.02));
            EXPECT_GT(sky.b, sky.r + 60) << x << ": " << Describe(sky);
            EXPECT_GT(sky.b, 180) << x << ": " << Describe(sky);
        }
        for (int x : {X(0.5), X(0.875), X(0.985)}) {
            const Rgb ground = At(image, x, Y(0.975));
            EXPECT_GT(ground.r, 245) << x << ": " << Describe(ground);
            EXPECT_GT(ground.g, 215) << x << ": " << Describe(ground);
            EXPECT_GT(ground.g, ground.b + 40) << x << ": " << Describe(ground);
        }
    }
    // It ends by itself (the Tumbo's end event) and the main game draws again,
    // lit as it was before.
    ASSERT_TRUE(StepUntil(driver, GameStates::kMainGame, 400));
    driver.Step(2);
    {
        const Rgb ground = MeanAround(Read(("after" + std::to_string(kWidth)).c_str()), X(0.8), Y(0.35), kHalf);
        EXPECT_NEAR(ground.r, groundBefore.r, 4) << Describe(ground) << " vs " << Describe(groundBefore);
        EXPECT_NEAR(ground.g, groundBefore.g, 4) << Describe(ground) << " vs " << Describe(groundBefore);
        EXPECT_NEAR(ground.b, groundBefore.b, 4) << Describe(ground) << " vs " << Describe(groundBefore);
    }

    // The comparison scene: the dark matte behind the pair.
    GameStates::RequestState(GameStates::kComparisonScene);
    ASSERT_TRUE(StepUntil(driver, GameStates::kComparisonScene, 10));
    driver.Step(2);
    {
        const platform::gl::PixelImage image = Read(("comparison" + std::to_string(kWidth)).c_str());
        for (const auto& [x, y] : {std::pair{X(0.06), Y(0.03)}, std::pair{X(0.94), Y(0.25)}, std::pair{X(0.94), Y(0.97)}}) {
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

INSTANTIATE_TEST_SUITE_P(ScreenSizes, SceneGameTest,
                         ::testing::Values(std::pair{320, 240}, std::pair{1280, 960}),
                         [](const ::testing::TestParamInfo<std::pair<int, int>>& info) {
                             return std::to_string(info.param.first) + "x" + std::to_string(info.param.second);
                         });
