// What the game places on screen by the main camera: an XP award's fly-up
// starts where the Tumbo stands on screen, and the training ring's next spot
// is one the camera sees.

#include "CanvasGame.h"

#include "Camera/Camera.h"
#include "CameraManager.h"
#include "CameraUtilities.h"
#include "Character/Tumbo/Tumbo.h"
#include "GameTumboWiring.h"
#include "Minigames/MinigameZone.h"
#include "Quests/ResourceSources.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace camera_facts_game_tests {

// The distance from the point to the camera's ray through the pixel.
float RayMiss(float x, float y, const float point[3])
{
    float origin[3];
    float direction[3];
    CameraManager::ScreenToWorldRay(x, y, origin, direction);
    const float to[3] = {point[0] - origin[0], point[1] - origin[1], point[2] - origin[2]};
    const float along = to[0] * direction[0] + to[1] * direction[1] + to[2] * direction[2];
    const float off[3] = {to[0] - along * direction[0], to[1] - along * direction[1], to[2] - along * direction[2]};
    return std::sqrt(off[0] * off[0] + off[1] * off[1] + off[2] * off[2]);
}

TEST(CameraFactsGameTest, AFlyUpStartsAtTheTumboAndTheRingsSpotIsInView)
{
    tavtest::CanvasGame game;
    game.Start();
    game.Driver().Step(30);
    const Tumbo* tumbo = GameTumboWiring::GetTumbo();
    ASSERT_NE(tumbo, nullptr);
    ASSERT_NE(CameraManager::GetRegistry().mainCamera, nullptr);

    // Awarded at the Tumbo's hips, the "+5 XP" rises from where they are on
    // screen, not from the screen's centre.
    const QMP::Vector3& hip = tumbo->GetJointTracker(Tumbo::kTrackerHip).GetPosition();
    const float at[3] = {hip.x, hip.y, hip.z};
    ResourceSources::AwardXp(5, 0, at, ResourceSources::kAwardFlyUp, 0);
    // A feat the Tumbo's entrance earned may have risen before it.
    std::string gain;
    for (int n = 1; n <= 8 && gain.empty(); ++n) {
        const std::string path = "_root.generator_collect.gains.g" + std::to_string(n);
        if (game.Has(path.c_str()) && game.Text(path + ".amount.text") == "+5 XP")
            gain = path;
    }
    ASSERT_FALSE(gain.empty()) << "no \"+5 XP\" rises";
    const float x = static_cast<float>(game.Get(gain + "._x").GetNumber());
    const float y = static_cast<float>(game.Get(gain + "._y").GetNumber());
    EXPECT_GT(x, 0.0f);
    EXPECT_LT(x, 1024.0f);
    EXPECT_GT(y, 0.0f);
    EXPECT_LT(y, 768.0f);
    // A few pixels at the Tumbo's depth are a few centimetres.
    EXPECT_LT(RayMiss(x, y, at), 0.05f);

    // The ring's spot from where the Tumbo stands is on the camera's screen
    // (the fixed view nothing set looked elsewhere).
    const QMP::Vector3& root = tumbo->GetRootPosition();
    const float current[4] = {root.x, root.y, root.z, 1.0f};
    float spot[4] = {};
    MinigameZone::PickPosition(current, 1.0f, spot);
    Vector4 pixels;
    ASSERT_TRUE(CameraUtilities::WorldToScreenPixels(CameraUtilities::GetMainCamera(),
                                                     Vector4(spot[0], spot[1], spot[2], 1.0f), 1024.0f, 768.0f,
                                                     &pixels));
    // The scan starts at the view's far edge: a spot there is on the edge,
    // to a pixel.
    EXPECT_GE(pixels.x, -1.0f);
    EXPECT_LE(pixels.x, 1025.0f);
    EXPECT_GE(pixels.y, -1.0f);
    EXPECT_LE(pixels.y, 769.0f);
}

} // namespace camera_facts_game_tests
