// The feats a player earns come from what the Tumbo does: the courtyard's
// objects coming to rest as it opens are no feat.

#include "HeadlessDriver.h"
#include "HeadlessGame.h"
#include "Kumbara/KumbaraManager.h"

#include <gtest/gtest.h>

#include <string>

namespace feat_game_tests {

TEST(FeatGameTest, TheCourtyardsObjectsSettlingAsItOpensScoreNoHitFeat)
{
    tavtest::HeadlessGame game;
    game.Launch();
    ASSERT_TRUE(tavtest::StepUntilMainGame(game.Driver(), 5000));
    // The trampoline, the log and the dummy drop onto the ground in the
    // first steps with impulses well above a hit's; ten seconds untouched
    // give them time to settle and the feats time to be scored.
    std::string hitFeat;
    for (int second = 0; second < 10; ++second) {
        game.Driver().Step(60);
        if (const char* feat = KumbaraManager::GetLastFeatName(); feat && std::string(feat) == "Hit something else")
            hitFeat = feat;
    }
    EXPECT_TRUE(hitFeat.empty()) << "an untouched courtyard scored \"" << hitFeat << "\"";
}

} // namespace feat_game_tests
