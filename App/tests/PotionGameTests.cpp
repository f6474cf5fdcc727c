// Potions in the whole program, headless, from a returning player's data
// folder: bought in the shop's Potions tab with the player's own gems, each
// is drunk at once and the Tumbo shows it, watched by its body.

#include "CanvasGame.h"
#include "HeadlessDriver.h"
#include "HeadlessGame.h"
#include "ShopScreen.h"
#include "TumboStanding.h"

#include "Character/Tumbo/Tumbo.h"
#include "Currency/CurrencyManager.h"
#include "GameTumboWiring.h"
#include "UICanvas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

namespace potiongame {

using tavtest::BuyPotion;

// The lower ankle's height over the courtyard's floor (its top is y = 0).
float LowerAnkle(const Tumbo& tumbo)
{
    return std::min(tumbo.GetJointTracker(Tumbo::kTrackerLeftAnkle).GetPosition().y,
                    tumbo.GetJointTracker(Tumbo::kTrackerRightAnkle).GetPosition().y);
}

// The float potion: bought for three of the returning player's gems, the
// Tumbo rises off the ground within a few seconds, floats with both feet
// well over the floor, and once its half minute is up it comes down and
// stands again.
TEST(PotionGameTest, AFloatPotionBoughtInTheShopLiftsTheTumboOffTheGroundUntilItWearsOff)
{
    // The walk-on start: no potion of the start scene's runs.
    tavtest::CanvasGame game(
        tavtest::HeadlessGameSettings{.pixelWidth = 1024, .pixelHeight = 768, .chanceSecond = 0});
    game.Start();
    Tumbo* tumbo = GameTumboWiring::GetTumbo();
    ASSERT_NE(tumbo, nullptr);
    for (int i = 0; i < 20 * 60 && !tavtest::StandsUpright(*tumbo); ++i)
        game.Driver().Step(1);
    ASSERT_TRUE(tavtest::StandsUpright(*tumbo));
    const int32_t gems = CurrencyManager::GetGems();
    ASSERT_GE(gems, 3);
    ASSERT_TRUE(BuyPotion(game, 1, "Float potion"));
    EXPECT_EQ(CurrencyManager::GetGems(), gems - 3);
    EXPECT_FALSE(game.Visible("_root.inventory.panel")) << "the shop stays open over the floating Tumbo";

    // Up within five seconds, then floating: the feet half a metre or more
    // over the floor for most of the potion's time.
    int up = -1;
    for (int i = 0; i < 5 * 60 && up < 0; ++i) {
        game.Driver().Step(1);
        if (LowerAnkle(*tumbo) > 0.5f)
            up = i;
    }
    ASSERT_GE(up, 0) << "the Tumbo never left the ground: the lower ankle at " << LowerAnkle(*tumbo) << " m";
    float lowest = 1.0e9f;
    for (int i = 0; i < 15 * 60; ++i) {
        game.Driver().Step(1);
        lowest = std::min(lowest, LowerAnkle(*tumbo));
    }
    std::printf("up %.2f s after the purchase; the lower ankle no lower than %.2f m for 15 s\n",
                double(up) / 60.0, double(lowest));
    EXPECT_GT(lowest, 0.4f) << "the floating Tumbo came down";

    // Down again and on its feet within 25 s (the rest of the half minute
    // and the landing), standing for a second on end.
    int standing = 0;
    int frames = 0;
    for (; frames < 25 * 60 && standing < 60; ++frames) {
        game.Driver().Step(1);
        standing = tavtest::StandsUpright(*tumbo) && tavtest::HipHeight(*tumbo) < 0.6f ? standing + 1 : 0;
    }
    EXPECT_GE(standing, 60) << "it never stood again: hips " << tavtest::HipHeight(*tumbo) << " m, tilt "
                            << tavtest::TiltDegrees(*tumbo) << " deg";
    EXPECT_LT(LowerAnkle(*tumbo), 0.2f);
}

} // namespace potiongame
