// A Tumbo knocked down in the running program, headless, from an empty data
// folder: crates placed as the shop places them (each carried above the
// Tumbo's hips, then let go) drop onto it and beside it; it lies, and the
// player then sees it stand again, checked by the body's pose (hips at their
// standing height, upright).

#include "HeadlessDriver.h"
#include "HeadlessGame.h"
#include "TumboStanding.h"

#include "Character/Tumbo/Tumbo.h"
#include "DynamicObject/DynamicObject.h"
#include "GameTumboWiring.h"
#include "ObjectPlacement/ObjectPlacementManager.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace fallrecoverygame {

struct CrateDrop {
    const char* name;
    float offsets[2][2]; // where each crate is let go, from the Tumbo's hips (x, z)
};

// Places a crate and carries it to a point above the ground beside the
// Tumbo's hips, then lets it go.
bool DropCrate(tavtest::HeadlessGame& game, Tumbo& tumbo, float dx, float dz)
{
    DynamicObject* crate = ObjectPlacementManager::PlaceNewObject("Crate");
    if (!crate)
        return false;
    game.Driver().Step(10);
    float min[3];
    float max[3];
    crate->GetWorldBounds(min, max);
    const QMP::Vector3 hip = tumbo.GetJointTracker(Tumbo::kTrackerHip).GetPosition();
    const float offset[3] = {hip.x + dx - 0.5f * (min[0] + max[0]), 0.0f, hip.z + dz - 0.5f * (min[2] + max[2])};
    ObjectPlacementManager::DragBy(offset);
    game.Driver().Step(20);
    ObjectPlacementManager::FinishPlacement();
    return true;
}

// Two crates dropped on the Tumbo and beside it: it goes down, and within
// 20 s of the last crate it stands upright again. Disabled until it does:
// under the crates it lies 20 s later (hips 0.07 m, 86 degrees over), and
// between two crates dropped beside it it stays crouched (hips 0.29 m). The
// recovery's get-up waits for flat ground under the hips, hands and ankles,
// which a body lying on or against a crate never has. The table it prints
// says which drops recover.
TEST(FallRecoveryGameTest, DISABLED_KnockedDownByPlacedCratesItStandsAgain)
{
    const CrateDrop drops[] = {
        {"on it", {{0.0f, 0.0f}, {0.3f, 0.0f}}},
        {"beside it", {{0.45f, 0.0f}, {-0.45f, 0.0f}}},
    };
    std::string outcomes;
    for (const CrateDrop& d : drops) {
        SCOPED_TRACE(d.name);
        tavtest::HeadlessGame game;
        game.Launch();
        ASSERT_TRUE(tavtest::StepUntilMainGame(game.Driver(), 5000));
        game.Driver().Step(120);
        Tumbo* tumbo = GameTumboWiring::GetTumbo();
        ASSERT_NE(tumbo, nullptr);
        ASSERT_TRUE(tavtest::StandsUpright(*tumbo));
        for (const auto& at : d.offsets) {
            ASSERT_TRUE(DropCrate(game, *tumbo, at[0], at[1]));
            game.Driver().Step(30);
        }
        bool wentDown = false;
        int stoodAt = -1;
        for (int i = 0; i < 60 * 20 && stoodAt < 0; ++i) {
            game.Driver().Step(1);
            const bool up = tavtest::StandsUpright(*tumbo);
            wentDown = wentDown || !up;
            if (wentDown && up)
                stoodAt = i;
        }
        // Standing again means standing for a second.
        bool held = stoodAt >= 0;
        for (int i = 0; held && i < 60; ++i) {
            game.Driver().Step(1);
            held = tavtest::StandsUpright(*tumbo);
        }
        char line[160];
        std::snprintf(line, sizeof line, "%-10s went down %s, %s (hips %.2f m, tilt %.0f deg)\n", d.name,
                      wentDown ? "yes" : "no", held ? "stands again" : "still down",
                      double(tavtest::HipHeight(*tumbo)), double(tavtest::TiltDegrees(*tumbo)));
        outcomes += line;
        EXPECT_TRUE(held) << line;
        game.App().Terminate();
    }
    std::printf("%s", outcomes.c_str());
}

} // namespace fallrecoverygame
