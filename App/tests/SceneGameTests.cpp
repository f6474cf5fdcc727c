// The comparison and level-up scenes in the program, headless: each draws the
// whole screen itself (its background picture, and for the belt ceremony its
// ground) on the real device, and the overlay keeps its own drawing off it.

#include "GLContext.h"
#include "GameStates.h"
#include "HeadlessDriver.h"
#include "HeadlessGame.h"
#include "PngWriter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 240;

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

TEST(SceneGameTest, TheBeltCeremonyShowsItsSkyAndGroundAndTheComparisonItsMatte)
{
    tavtest::HeadlessGameSettings settings;
    settings.pixelWidth = kWidth;
    settings.pixelHeight = kHeight;
    tavtest::HeadlessGame game(settings);
    game.Launch();
    platform::shell::HeadlessDriver& driver = game.Driver();
    ASSERT_TRUE(StepUntil(driver, GameStates::kMainGame, 2000));

    // The belt ceremony: the painted sky above (blue over red) and, along the
    // bottom, the lit ground, brighter than the sand the picture has there.
    GameStates::RequestState(GameStates::kLevelUpScene);
    ASSERT_TRUE(StepUntil(driver, GameStates::kLevelUpScene, 10));
    driver.Step(2);
    ASSERT_EQ(GameStates::GetCurrentState(), GameStates::kLevelUpScene);
    {
        const platform::gl::PixelImage image = Read("ceremony");
        for (int x : {160, 300}) {
            const Rgb sky = At(image, x, 4);
            EXPECT_GT(sky.b, sky.r + 60) << x << ": " << Describe(sky);
            EXPECT_GT(sky.b, 180) << x << ": " << Describe(sky);
        }
        for (int x : {160, 280, 315}) {
            const Rgb ground = At(image, x, kHeight - 6);
            EXPECT_GT(ground.r, 245) << x << ": " << Describe(ground);
            EXPECT_GT(ground.g, 215) << x << ": " << Describe(ground);
            EXPECT_GT(ground.g, ground.b + 40) << x << ": " << Describe(ground);
        }
    }
    // It ends by itself (the Tumbo's end event) and the main game draws again.
    ASSERT_TRUE(StepUntil(driver, GameStates::kMainGame, 400));

    // The comparison scene: the dark matte behind the pair.
    GameStates::RequestState(GameStates::kComparisonScene);
    ASSERT_TRUE(StepUntil(driver, GameStates::kComparisonScene, 10));
    driver.Step(2);
    {
        const platform::gl::PixelImage image = Read("comparison");
        for (const auto& [x, y] : {std::pair{20, 8}, std::pair{300, 60}, std::pair{300, kHeight - 8}}) {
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
