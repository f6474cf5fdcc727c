// The game's camera in the whole program, headless, with touches injected,
// from a returning player's start: the main camera frames the character
// whole, pans under a finger dragged over the
// ground, coasts to rest when the finger lifts, holds for Pause's second and
// frames the character again. TUMBO_CAMERA_PNG_DIR=folder keeps the frames
// the test compares.

#include "GLContext.h"
#include "GameStates.h"
#include "HeadlessDriver.h"
#include "HeadlessGame.h"
#include "PngWriter.h"

#include "AIDirector.h"
#include "AI/MainCameraFsm.h"
#include "Camera/AI/CameraFsm.h"
#include "Camera/AI/CameraFsmState.h"
#include "Camera/Camera.h"
#include "Camera/CameraMath.h"
#include "CameraManager.h"
#include "CameraUtilities.h"
#include "Character/Tumbo/Tumbo.h"
#include "GameTumboWiring.h"
#include "Controllers/CameraControllerPan.h"
#include "Interactions/CameraInteraction.h"
#include "TouchManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

namespace {

using M = MainCameraFsm::State;
constexpr int kWidth = 480;
constexpr int kHeight = 320;

Camera& MainCamera()
{
    return *CameraManager::GetRegistry().mainCamera;
}

int MainState()
{
    CameraFsm* fsm = MainCamera().fsm;
    for (uint32_t i = 0; i < fsm->GetStateCount(); ++i)
        if (fsm->GetState(i) == fsm->GetCurrentState())
            return static_cast<int>(i);
    return -1;
}

float Speed()
{
    const Vector4& v = MainCamera().velocity;
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

platform::gl::PixelImage Shot(const char* name)
{
    platform::gl::PixelImage image;
    EXPECT_TRUE(tavtest::ReadPicture(image));
    if (const char* folder = std::getenv("TUMBO_CAMERA_PNG_DIR")) {
        std::string error;
        WritePng(std::string(folder) + "/" + name + ".png", image, error);
    }
    return image;
}

int DifferingPixels(const platform::gl::PixelImage& a, const platform::gl::PixelImage& b)
{
    int count = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            count += a.PixelAt(x, y) != b.PixelAt(x, y) ? 1 : 0;
    return count;
}

// Whether the screen shows the Tumbo whole: every corner of its body's box
// falls on a pixel of the screen.
bool TumboWhollyOnScreen(int width = kWidth, int height = kHeight)
{
    Aabb box;
    if (!CameraUtilities::GetPlayerBounds(&box))
        return false;
    for (int corner = 0; corner < 8; ++corner) {
        const Vector4 p((corner & 1) ? box.max.x : box.min.x, (corner & 2) ? box.max.y : box.min.y,
                        (corner & 4) ? box.max.z : box.min.z, 1.0f);
        Vector4 pixel;
        if (!CameraUtilities::WorldToScreenPixels(&MainCamera(), p, width, height, &pixel) || pixel.x < 0.0f ||
            pixel.x > width || pixel.y < 0.0f || pixel.y > height)
            return false;
    }
    return true;
}

// Where the ray through a screen point (fractions) meets the pan plane, 11
// ahead of the camera, for the pan's fixed half-turn view.
Vector4 PanPlanePoint(const Camera& camera, float sx, float sy)
{
    TavMatrix m;
    Camera::ComputeViewProjection(camera.position, Quaternion(0.0f, 1.0f, 0.0f, -4.371139e-8f), camera.projection,
                                  &m);
    const CameraRay ray = CameraMath::ScreenPointToRay(camera.position, m, sx, sy);
    const float planeZ = camera.position.z - CameraControllerPan::s_panPlaneDistance;
    const float t = (planeZ - ray.origin.z) / ray.direction.z;
    return Vector4(ray.origin.x + ray.direction.x * t, ray.origin.y + ray.direction.y * t, planeZ, 1.0f);
}

// The display refreshes at 60 Hz and the game runs 1/30 s frames: one game
// frame every two refreshes.
void GameFrames(platform::shell::HeadlessDriver& driver, int frames)
{
    driver.Step(2 * frames);
}

// Runs frames until the framer has brought the camera to rest in Frame.
bool StepUntilSettled(platform::shell::HeadlessDriver& driver, int frames)
{
    int still = 0;
    for (int i = 0; i < frames && still < 10; ++i) {
        GameFrames(driver, 1);
        still = MainState() == M::kFrame && Speed() < 1e-3f ? still + 1 : 0;
    }
    return still >= 10;
}

// A returning player's game launched and stepped until the start scene is
// over and the framer has brought the camera to rest: the Tumbo's body's box
// then, standing from the floor to its head.
void StandSettled(tavtest::HeadlessGame& game, Aabb* box)
{
    game.Launch();
    platform::shell::HeadlessDriver& driver = game.Driver();
    ASSERT_TRUE(tavtest::StepUntilMainGame(driver, 5000));
    ASSERT_TRUE(tavtest::StepUntilStartSceneOver(driver));
    ASSERT_TRUE(StepUntilSettled(driver, 600));
    ASSERT_TRUE(CameraUtilities::GetPlayerBounds(box));
    ASSERT_LT(box->min.y, 0.05f);
    ASSERT_GT(box->max.y, 0.8f);
}

// From a returning player's start: the Tumbo walks on and the framer comes
// round to it.
TEST(CameraGameTest, FramesTheCharacterPansUnderAFingerCoastsHoldsAndFramesAgain)
{
    tavtest::HeadlessGame game({.pixelWidth = kWidth, .pixelHeight = kHeight, .overlay = false});
    game.Launch();
    platform::shell::HeadlessDriver& driver = game.Driver();
    ASSERT_TRUE(tavtest::StepUntilMainGame(driver, 5000));
    ASSERT_NE(CameraManager::GetActiveCamera(), nullptr);
    EXPECT_EQ(CameraManager::GetActiveCamera(), &MainCamera());
    // The courtyard's data: the environment's "CAM_DEFAULTVIEW" (0, 1.8, 8),
    // 50 degrees; the level's "EntryPos" x 0 and "Clipping" 0.1 to 200; its
    // "Camera" focal points (-6, 1, 4) and (6, 1, 4) with bank angles of 12
    // degrees bound the level box's x at the camera's depth.
    EXPECT_NEAR(MainCamera().projection.fieldOfView, 50.0f * 3.1415927f / 180.0f, 1e-5f);
    EXPECT_NEAR(MainCamera().projection.nearDistance, 0.1f, 1e-6f);
    EXPECT_EQ(MainCamera().projection.farDistance, 200.0f);
    const Aabb& level = CameraManager::GetRegistry().managerFrameTarget->box;
    EXPECT_NEAR(level.min.y, 1.8f, 1e-5f);
    EXPECT_NEAR(level.max.y, 3.0f, 1e-5f);
    EXPECT_EQ(level.min.z, 8.0f);
    const float reach = std::tan((12.0f + 25.0f) * 3.1415927f / 180.0f) * 4.0f;
    EXPECT_NEAR(level.min.x, -6.0f + reach, 1e-3f);
    EXPECT_NEAR(level.max.x, 6.0f - reach, 1e-3f);
    // The start scene may bring the camera in from anywhere; once it is
    // over the camera stands within the level's box.
    ASSERT_TRUE(tavtest::StepUntilStartSceneOver(driver));
    EXPECT_GE(MainCamera().position.x, level.min.x - 1e-3f);
    EXPECT_LE(MainCamera().position.x, level.max.x + 1e-3f);

    // Framed: the character wholly in view once the framer has settled.
    ASSERT_TRUE(StepUntilSettled(driver, 600));
    EXPECT_TRUE(CameraUtilities::IsTumboFullyInView(&MainCamera()));
    EXPECT_TRUE(TumboWhollyOnScreen());
    const Vector4 framed = MainCamera().position;
    const platform::gl::PixelImage before = Shot("1-framed");

    // A finger down on the ground to the left, dragged right and a little
    // down: the view slides over the Tumbo.
    const float x0 = 0.25f * kWidth, y0 = 0.7f * kHeight;
    driver.TouchBegan(1, {x0, y0});
    GameFrames(driver, 1);
    float x = x0, y = y0;
    bool panned = false;
    for (int i = 0; i < 10; ++i) {
        x += 8.0f;
        y += 3.0f;
        driver.TouchMoved(1, {x, y});
        GameFrames(driver, 1);
        CameraControllerPan& pan = *CameraManager::GetRegistry().panController;
        if (!CameraControllerPan::IsPanning(&pan))
            continue;
        // The pan takes the finger where it is: the first frame moves
        // nothing.
        const bool adopted = !panned;
        panned = true;
        EXPECT_EQ(MainState(), M::kPan) << i;
        if (adopted)
            continue;
        // The pan-plane point first touched stays under the finger, trailing
        // it by the lag: it lies where the point 0.01 of the screen back
        // along the drag meets the plane.
        const CameraInteraction* finger = pan.panSources.GetHead()->item;
        const Vector4 c = finger->currentPosition;
        const float dx = c.x - finger->startPosition.x, dy = c.y - finger->startPosition.y;
        const float d = std::sqrt(dx * dx + dy * dy);
        ASSERT_GT(d, 0.0f);
        const Vector4 lagged = PanPlanePoint(MainCamera(), c.x - dx / d * CameraControllerPan::kLag,
                                             c.y - dy / d * CameraControllerPan::kLag);
        const Vector4 under = PanPlanePoint(MainCamera(), c.x, c.y);
        const float lagWorld = std::hypot(lagged.x - under.x, lagged.y - under.y);
        EXPECT_NEAR(std::hypot(pan.anchorWorld.x - under.x, pan.anchorWorld.y - under.y), lagWorld, 1e-3f) << i;
    }
    ASSERT_TRUE(panned);
    // Dragged right and down: the camera moved left and up, in x and y only.
    EXPECT_LT(MainCamera().position.x, framed.x - 0.5f);
    EXPECT_GT(MainCamera().position.y, framed.y + 0.05f);
    EXPECT_NEAR(MainCamera().position.z, framed.z, 1e-4f);
    const Vector4 released = MainCamera().position;
    const platform::gl::PixelImage during = Shot("2-panned");
    EXPECT_GT(DifferingPixels(before, during), kWidth * kHeight / 20);

    // Lifted while moving: Pause, the coasting speed falling every frame.
    driver.TouchEnded(1);
    GameFrames(driver, 1);
    ASSERT_EQ(MainState(), M::kPause);
    float last = Speed();
    EXPECT_GT(last, 0.0f);
    int pauseFrames = 1;
    for (; pauseFrames < 200 && MainState() == M::kPause; ++pauseFrames) {
        GameFrames(driver, 1);
        if (MainState() == M::kPause && last > 1e-4f) {
            EXPECT_LT(Speed(), last) << pauseFrames;
        }
        last = Speed();
    }
    // One second of 1/30 s frames (the character is partly in view), then
    // Frame. The pan and the coast have taken the Tumbo's feet out of the
    // view.
    EXPECT_FALSE(TumboWhollyOnScreen());
    EXPECT_EQ(MainState(), M::kFrame);
    EXPECT_GE(pauseFrames, 29);
    EXPECT_LE(pauseFrames, 32);
    const float coasted = std::hypot(MainCamera().position.x - released.x, MainCamera().position.y - released.y);
    EXPECT_GT(coasted, 0.0f);

    // The framer takes over again and glides the camera, over several
    // frames, back towards the character until it rests with the character
    // wholly in view.
    const Vector4 paused = MainCamera().position;
    int moving = 0;
    for (int i = 0; i < 600 && (moving == 0 || Speed() > 1e-3f); ++i) {
        GameFrames(driver, 1);
        moving += Speed() > 1e-3f ? 1 : 0;
    }
    EXPECT_GT(moving, 3);
    ASSERT_TRUE(StepUntilSettled(driver, 600));
    EXPECT_TRUE(CameraUtilities::IsTumboFullyInView(&MainCamera()));
    EXPECT_TRUE(TumboWhollyOnScreen());
    EXPECT_LT(std::hypot(MainCamera().position.x - framed.x, MainCamera().position.y - framed.y),
              std::hypot(paused.x - framed.x, paused.y - framed.y));
    const platform::gl::PixelImage after = Shot("3-framed-again");
    EXPECT_GT(DifferingPixels(before, after), kWidth * kHeight / 20);
    game.App().Terminate();
}

// On the program's own wide screen (1136 x 640), whose view is shallower than
// a 3:2 screen's, the returning player's Tumbo walks on and idles about seven
// metres before the camera: the camera tips down so that it shows from its
// head to its feet, and it stays whole on screen while it idles (the level
// view alone left its feet under the bottom edge).
TEST(CameraGameTest, OnTheProgramsWideScreenTheIdlingTumboShowsFromHeadToFeet)
{
    constexpr int kWide = 1136, kTall = 640;
    tavtest::HeadlessGame game({.pixelWidth = kWide, .pixelHeight = kTall, .overlay = false});
    Aabb box;
    // Standing, from the floor to the head, far enough back that the level
    // view would cut it.
    StandSettled(game, &box);
    if (HasFatalFailure())
        return;
    platform::shell::HeadlessDriver& driver = game.Driver();
    EXPECT_GT(MainCamera().position.z - box.max.z, 5.5f);
    for (int second = 0; second < 20; ++second) {
        EXPECT_TRUE(TumboWhollyOnScreen(kWide, kTall)) << second;
        GameFrames(driver, 30);
    }
}

struct ScreenSize {
    const char* name;
    int width, height;
};

class NearestPlacesGameTest : public ::testing::TestWithParam<ScreenSize> {};

// On the narrowest and the widest screen the game is made for (960 x 640 and
// 1136 x 640): the places nearest the camera where the game stands the Tumbo
// of itself show it whole, from its head to its feet. The walk-through walks
// it to its depth before the camera and leaves it there, with a thirty-second
// of the screen to spare at the bottom and the top; the idle's nearest
// distance (nearer, the idle walks it back) still shows its feet. The
// standing Tumbo's own box, as the returning player's walk-on leaves it, is
// carried straight before the camera at rest to each depth.
TEST_P(NearestPlacesGameTest, TheIdleAndTheWalkThroughStandTheTumboWhollyOnScreen)
{
    const ScreenSize& screen = GetParam();
    tavtest::HeadlessGame game({.pixelWidth = screen.width, .pixelHeight = screen.height, .overlay = false});
    Aabb box;
    StandSettled(game, &box);
    if (HasFatalFailure())
        return;
    const AIDirector* director = AIDirector::Of(GameTumboWiring::GetTumbo());
    ASSERT_NE(director, nullptr);
    const TumboPlacement& placement = director->GetPlacement();
    const Vector4 camera = MainCamera().position;
    const float cx = (box.min.x + box.max.x) / 2.0f, cz = (box.min.z + box.max.z) / 2.0f;
    for (const auto& [which, spare] : {std::pair{TumboPositioning::kOnBoardingZ, screen.height / 32.0f},
                                       std::pair{TumboPositioning::kDefaultMinZ, screen.height / 128.0f}}) {
        const float depth = placement.distance[which];
        SCOPED_TRACE(TumboPositioning::kDistanceKeys[which]);
        float top = std::numeric_limits<float>::max(), bottom = -top;
        for (int corner = 0; corner < 8; ++corner) {
            const Vector4 p(((corner & 1) ? box.max.x : box.min.x) - cx + camera.x,
                            (corner & 2) ? box.max.y : box.min.y,
                            ((corner & 4) ? box.max.z : box.min.z) - cz + camera.z - depth, 1.0f);
            Vector4 pixel;
            ASSERT_TRUE(CameraUtilities::WorldToScreenPixels(&MainCamera(), p, screen.width, screen.height, &pixel));
            EXPECT_GT(pixel.x, 0.0f);
            EXPECT_LT(pixel.x, screen.width);
            top = std::min(top, pixel.y);
            bottom = std::max(bottom, pixel.y);
        }
        EXPECT_GT(top, spare) << depth << " m before the camera";
        EXPECT_LT(bottom, screen.height - spare) << depth << " m before the camera";
    }
    game.App().Terminate();
}

INSTANTIATE_TEST_SUITE_P(CameraGameTest, NearestPlacesGameTest,
                         ::testing::Values(ScreenSize{"Narrowest", 960, 640}, ScreenSize{"Widest", 1136, 640}),
                         [](const ::testing::TestParamInfo<ScreenSize>& info) { return std::string(info.param.name); });

} // namespace
