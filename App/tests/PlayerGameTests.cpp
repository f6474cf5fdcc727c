// The systems below the character hear the live Tumbo as the player: where
// it stands, whether it stands, how its body is driven, what potion runs.

#include "HeadlessDriver.h"
#include "HeadlessGame.h"

#include "Character/Tumbo/Tumbo.h"
#include "GameTumboWiring.h"
#include "ThePlayer.h"
#include "Progression.h"
#include "Quests/Component/QuestComponentLocomotion.h"

#include <gtest/gtest.h>

namespace player_game_tests {

// The locomotion requirement's own reading of the Tumbo's position.
class LocomotionReading : public QuestComponentLocomotion {
public:
    static bool Position(float out[4]) { return TumboPosition(out); }
};

TEST(PlayerGameTest, TheSystemsBelowTheCharacterHearTheLiveTumbo)
{
    tavtest::HeadlessGame game;
    game.Launch();
    platform::shell::HeadlessDriver& driver = game.Driver();
    ASSERT_TRUE(tavtest::StepUntilMainGame(driver, 5000));
    driver.Step(60);
    Tumbo* tumbo = GameTumboWiring::GetTumbo();
    ASSERT_NE(tumbo, nullptr);
    ASSERT_EQ(ThePlayer::Get(), tumbo);

    // In the courtyard, where its root is, the locomotion quest component
    // measures from.
    const QMP::Vector3& root = tumbo->GetRootPosition();
    float position[4] = {};
    ASSERT_TRUE(LocomotionReading::Position(position));
    EXPECT_FLOAT_EQ(position[0], root.x);
    EXPECT_FLOAT_EQ(position[1], root.y);
    EXPECT_FLOAT_EQ(position[2], root.z);

    // Standing, the hips above the feet and under the upper spine.
    EXPECT_TRUE(ThePlayer::HasStandingSupport());
    float hip[3] = {};
    float spine[3] = {};
    ASSERT_TRUE(ThePlayer::GetJointTrackerPosition(PlayerTumbo::kTrackerHip, hip));
    ASSERT_TRUE(ThePlayer::GetJointTrackerPosition(PlayerTumbo::kTrackerSpineHi, spine));
    EXPECT_NEAR(hip[0], root.x, 0.3f);
    EXPECT_NEAR(hip[2], root.z, 0.3f);
    EXPECT_GT(hip[1], 0.3f);
    EXPECT_GT(spine[1], hip[1]);
    EXPECT_EQ(ThePlayer::GetDriveState(), static_cast<int32_t>(tumbo->GetDriveStateMachine().GetCurrentState()));
    EXPECT_EQ(ThePlayer::IsPhysicalBodyActive(), tumbo->GetSomatraCharacter() != nullptr);

    // A potion the Tumbo drinks is the one the quests, the minigames and the
    // XP bar's boost list see.
    EXPECT_EQ(ThePlayer::GetConsumableEffectTime("Freeze"), 0.0f);
    tumbo->ApplyConsumableFreeze(5.0f, "potion_freeze");
    driver.Step(1);
    EXPECT_GT(ThePlayer::GetConsumableEffectTime("Freeze"), 4.5f);
    EXPECT_LE(ThePlayer::GetConsumableEffectTime("Freeze"), 5.0f);
    EXPECT_EQ(ThePlayer::GetConsumableEffectTime("TumboJuice"), 0.0f);
    EXPECT_EQ(ThePlayer::GetConsumableEffectTime("NoSuchEffect"), 0.0f);

    // The XP boost adds its percentage while it runs.
    EXPECT_EQ(ThePlayer::GetXpBoostPercent(), 0);
    tumbo->ApplyConsumableXPBoostPercent(30.0f, 50.0f, "xp_boost");
    driver.Step(1);
    EXPECT_EQ(ThePlayer::GetXpBoostPercent(), 50);
    const int32_t before = Progression::GetXp();
    Progression::AddXp(10, 1, 0);
    EXPECT_EQ(Progression::GetXp(), before + 15);

    game.App().Terminate();
    EXPECT_EQ(ThePlayer::Get(), nullptr);
}

} // namespace player_game_tests
