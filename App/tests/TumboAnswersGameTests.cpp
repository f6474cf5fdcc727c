// The systems still asking the Tumbo's stand-in (minigames, quests, the
// world's player link) hear the live Tumbo in the program: where its hips
// are, whether it stands, how its body is driven, what potion runs.

#include "HeadlessDriver.h"
#include "HeadlessGame.h"

#include "Character/Tumbo/Tumbo.h"
#include "Core/GameFlags.h"
#include "FlowManager.h"
#include "GameTumboAnswers.h"
#include "GameTumboWiring.h"

#include <gtest/gtest.h>

namespace tumbo_answers_game_tests {

TEST(TumboAnswersGameTest, TheStandInAnswersAreTheLiveTumbos)
{
    tavtest::HeadlessGame game;
    game.Launch();
    platform::shell::HeadlessDriver& driver = game.Driver();
    ASSERT_TRUE(tavtest::StepUntilMainGame(driver, 5000));
    FlowManager::Clear();
    GameFlags::SetWorldPaused(false);
    driver.Step(60);
    Tumbo* tumbo = GameTumboWiring::GetTumbo();
    ASSERT_NE(tumbo, nullptr);
    const TumboStandInSources::Sources& answers = GameTumboAnswers::GetSources();

    // Standing in the courtyard, the hips above the feet.
    EXPECT_TRUE(answers.standingSupport());
    float hip[3] = {};
    float spine[3] = {};
    ASSERT_TRUE(answers.jointTrackerPosition(0, hip));
    ASSERT_TRUE(answers.jointTrackerPosition(1, spine));
    const QMP::Vector3& root = tumbo->GetRootPosition();
    EXPECT_NEAR(hip[0], root.x, 0.3f);
    EXPECT_NEAR(hip[2], root.z, 0.3f);
    EXPECT_GT(hip[1], 0.3f);
    EXPECT_GT(spine[1], hip[1]);
    EXPECT_EQ(answers.driveState(), static_cast<int32_t>(tumbo->GetDriveStateMachine().GetCurrentState()));
    EXPECT_EQ(answers.physicalBodyActive(), tumbo->GetSomatraCharacter() != nullptr);

    // A potion the Tumbo drinks is the one the quests and minigames see.
    EXPECT_EQ(answers.consumableEffectTime("Freeze"), 0.0f);
    tumbo->ApplyConsumableFreeze(5.0f, "potion_freeze");
    driver.Step(1);
    EXPECT_GT(answers.consumableEffectTime("Freeze"), 4.5f);
    EXPECT_LE(answers.consumableEffectTime("Freeze"), 5.0f);
    EXPECT_EQ(answers.consumableEffectTime("TumboJuice"), 0.0f);
    EXPECT_EQ(answers.consumableEffectTime("NoSuchEffect"), 0.0f);
    game.App().Terminate();
    EXPECT_FALSE(answers.live());
}

} // namespace tumbo_answers_game_tests
