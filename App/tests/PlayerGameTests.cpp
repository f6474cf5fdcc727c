// The systems below the character hear the live Tumbo as the player: where
// it stands, whether it stands, how its body is driven, what potion runs;
// and the source they keep answers the Tumbo of the world made again.

#include "HeadlessDriver.h"
#include "HeadlessGame.h"

#include "Character/Tumbo/Tumbo.h"
#include "GameManager.h"
#include "GameStates.h"
#include "GameTumboWiring.h"
#include "PlayerSource.h"
#include "Progression.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace player_game_tests {

TEST(PlayerGameTest, TheSystemsBelowTheCharacterHearTheLiveTumbo)
{
    tavtest::HeadlessGame game;
    game.Launch();
    platform::shell::HeadlessDriver& driver = game.Driver();
    ASSERT_TRUE(tavtest::StepUntilMainGame(driver, 5000));
    driver.Step(60);
    Tumbo* tumbo = GameTumboWiring::GetTumbo();
    ASSERT_NE(tumbo, nullptr);
    // The source the composition hands the quests, minigames and progression.
    const PlayerSource& player = GameTumboWiring::Player();
    ASSERT_EQ(player.Current(), tumbo);

    // In the courtyard, where its root is, the quests measure from.
    const QMP::Vector3& root = tumbo->GetRootPosition();
    float position[3] = {};
    ASSERT_TRUE(player.GetPosition(position));
    EXPECT_FLOAT_EQ(position[0], root.x);
    EXPECT_FLOAT_EQ(position[1], root.y);
    EXPECT_FLOAT_EQ(position[2], root.z);

    // Standing, the hips above the feet and under the upper spine.
    EXPECT_TRUE(player.HasStandingSupport());
    float hip[3] = {};
    float spine[3] = {};
    ASSERT_TRUE(player.GetJointTrackerPosition(PlayerTumbo::kTrackerHip, hip));
    ASSERT_TRUE(player.GetJointTrackerPosition(PlayerTumbo::kTrackerSpineHi, spine));
    EXPECT_NEAR(hip[0], root.x, 0.3f);
    EXPECT_NEAR(hip[2], root.z, 0.3f);
    EXPECT_GT(hip[1], 0.3f);
    EXPECT_GT(spine[1], hip[1]);
    EXPECT_EQ(player.GetDriveState(), static_cast<int32_t>(tumbo->GetDriveStateMachine().GetCurrentState()));
    EXPECT_EQ(player.IsPhysicalBodyActive(), tumbo->GetSomatraCharacter() != nullptr);

    // A potion the Tumbo drinks is the one the quests, the minigames and the
    // XP bar's boost list see.
    EXPECT_EQ(player.GetConsumableEffectTime("Freeze"), 0.0f);
    tumbo->ApplyConsumableFreeze(5.0f, "potion_freeze");
    driver.Step(1);
    EXPECT_GT(player.GetConsumableEffectTime("Freeze"), 4.5f);
    EXPECT_LE(player.GetConsumableEffectTime("Freeze"), 5.0f);
    EXPECT_EQ(player.GetConsumableEffectTime("TumboJuice"), 0.0f);
    EXPECT_EQ(player.GetConsumableEffectTime("NoSuchEffect"), 0.0f);

    // The XP boost adds its percentage while it runs.
    EXPECT_EQ(player.GetXpBoostPercent(), 0);
    tumbo->ApplyConsumableXPBoostPercent(30.0f, 50.0f, "xp_boost");
    driver.Step(1);
    EXPECT_EQ(player.GetXpBoostPercent(), 50);
    const int32_t before = Progression::GetXp();
    Progression::AddXp(10, 1, 0, player);
    EXPECT_EQ(Progression::GetXp(), before + 15);

    // A trip on the map makes the world, and its Tumbo, again: the kept
    // source answers the new one, never the one destroyed with the old world.
    GameManager::ChangeLevel("Snowfield");
    bool left = false;
    bool answeredNoneWhileAway = false;
    for (int i = 0; i < 600000 && !(left && GameStates::GetCurrentState() == GameStates::kMainGame); ++i) {
        driver.Step(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        left = left || GameStates::GetCurrentState() != GameStates::kMainGame;
        answeredNoneWhileAway = answeredNoneWhileAway || (left && player.Current() == nullptr);
    }
    ASSERT_EQ(GameStates::GetCurrentState(), GameStates::kMainGame);
    EXPECT_TRUE(answeredNoneWhileAway);
    driver.Step(60);
    Tumbo* again = GameTumboWiring::GetTumbo();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(player.Current(), again);
    const QMP::Vector3& newRoot = again->GetRootPosition();
    ASSERT_TRUE(player.GetPosition(position));
    EXPECT_FLOAT_EQ(position[0], newRoot.x);
    EXPECT_FLOAT_EQ(position[1], newRoot.y);
    EXPECT_FLOAT_EQ(position[2], newRoot.z);
    EXPECT_TRUE(player.HasStandingSupport());

    game.App().Terminate();
    EXPECT_EQ(player.Current(), nullptr);
}

} // namespace player_game_tests
