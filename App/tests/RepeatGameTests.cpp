// Two runs of the same returning player's game, in one process, with the
// same waits for the screens: the Tumbo is at the same spots at the same
// refreshes. A wait that went by the machine's time would make the game run
// on by however many refreshes the machine made in it, so the second run
// would find the walking Tumbo elsewhere.

#include "CanvasGame.h"
#include "HeadlessGame.h"

#include "Character/Tumbo/Tumbo.h"
#include "GameTumboWiring.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <vector>

namespace {

struct Spot {
    float x = 0.0f;
    float z = 0.0f;
};

// The returning player's walk-on start: the Tumbo walks into the courtyard
// for some 350 refreshes while the HUD comes on. Each 60 refreshes the run
// waits for the HUD's inventory button (there) and for a popup that never
// comes (a wait that runs out), and notes where the Tumbo is.
std::vector<Spot> WalkOnSpots()
{
    tavtest::CanvasGame game(
        tavtest::HeadlessGameSettings{.pixelWidth = 1024, .pixelHeight = 768, .chanceSecond = 0});
    game.Game().Launch();
    std::vector<Spot> spots;
    if (!tavtest::StepUntilMainGame(game.Driver(), 3000))
        return spots;
    for (int i = 0; i < 5; ++i) {
        game.StepUntilHas("_root.inventory");
        game.StepUntilHas("_root.scr_popup", 60);
        const Tumbo* tumbo = GameTumboWiring::GetTumbo();
        if (!tumbo)
            break;
        const QMP::Vector3 at = tumbo->GetRootPosition();
        spots.push_back({at.x, at.z});
    }
    game.Game().App().Terminate();
    return spots;
}

TEST(RepeatGameTest, TwoRunsWaitingForTheSameScreensFindTheWalkingTumboAtTheSameSpots)
{
    const std::vector<Spot> first = WalkOnSpots();
    const std::vector<Spot> second = WalkOnSpots();
    ASSERT_EQ(first.size(), 5u);
    ASSERT_EQ(second.size(), first.size());
    // It walked: the spots are apart.
    EXPECT_GT(std::hypot(first.back().x - first.front().x, first.back().z - first.front().z), 0.5f);
    for (size_t i = 0; i < first.size(); ++i) {
        std::printf("after %zu waits: (%.4f, %.4f) and (%.4f, %.4f)\n", i + 1, double(first[i].x),
                    double(first[i].z), double(second[i].x), double(second[i].z));
        EXPECT_EQ(first[i].x, second[i].x) << "wait " << i + 1;
        EXPECT_EQ(first[i].z, second[i].z) << "wait " << i + 1;
    }
}

} // namespace
