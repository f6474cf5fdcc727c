/*
 * Checks how much experience InvestigatoryAchievement::Award pays for a discovery and when the
 * running total of a period starts again. The step comes from the level's FeatCap divided by
 * FeatXpDivider, and is limited by what is left under the cap. The fixture supplies the clock, the
 * game state, the level table and level 1, because the result depends on them. AwardNew makes one
 * award and measures it from outside, as the change in Progression's experience and as a fly-up
 * call in the log.
 */
#include "Quests/InvestigatoryAchievement.h"

#include "GameStates.h"
#include "PlayerSource.h"
#include "Routines/PlayerRoutines.h"
#include "RegisteredMainCamera.h"
#include "ProfileManager.h"
#include "Progression.h"
#include "StandInLog.h"
#include "Timer/GameTime.h"

#include "TavDictionary.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Read by the clock given to GameTime, so a test passes time by adding to it. It is not put back
// between tests; they rely on differences, not on the start value.
int64_t g_investigatoryNow = 1000;

class InvestigatoryAchievementTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        standins::Reset();
        GameTime::SetClock([] { return g_investigatoryNow; });
        EnterState(GameStates::kMainGame);
        ProfileManager::Initialise();
        Progression::ResetModule();
        // Levels 0-2: caps 100, 100 and 50; divider 40.
        SetSection(R"({"FeatXpDivider": 40, "Levels": [{"FeatCap": 100}, {"FeatCap": 100}, {"FeatCap": 50}]})");
        Progression::SetLevel(1);
        standins::SetRecording(true);
    }
    void TearDown() override
    {
        ProfileManager::Deinitialise();
        Progression::ResetModule();
        GameTime::Deinitialise();
        GameTime::SetClock(nullptr);
        GameStates::Reset();
        standins::Reset();
    }
    // Gives each state empty or null callbacks first, so that entering one runs no game code, then
    // makes the switch at once instead of leaving it requested.
    static void EnterState(int32_t state)
    {
        GameStates::Reset();
        for (int32_t s = 0; s < GameStates::kStateCount; ++s)
            GameStates::SetStateFunctions(s, nullptr, [] {}, [] {});
        GameStates::RequestState(state);
        GameStates::SwitchIfRequested();
    }
    static void SetSection(const char* json)
    {
        TavDictionary section;
        ASSERT_EQ(section.LoadFromString(json, std::char_traits<char>::length(json), nullptr), 1);
        Progression::SetMetadata(section.GetRoot());
    }
    // Awards a discovery; answers the experience paid and whether it flew up.
    static std::pair<int32_t, bool> AwardNew()
    {
        standins::Clear();
        const float position[3] = {1.0f, 0.0f, 2.0f};
        const int32_t before = Progression::GetXp();
        // The answer is 1 even in cases where nothing is paid, so the payment has to be read from
        // the experience.
        EXPECT_EQ(InvestigatoryAchievement::Award(position, true, 0), 1);
        bool flew = false;
        for (const std::string& call : standins::Calls())
            flew = flew || call.rfind("ScreenGeneratorCollect::ShowGain", 0) == 0;
        return {Progression::GetXp() - before, flew};
    }

    // Behind the discoveries, which it sees.
    RegisteredMainCamera m_camera{1.0f, 0.0f, -8.0f};
};

} // namespace

TEST_F(InvestigatoryAchievementTest, TheStepIsCappedByTheRoomLeft)
{
    struct Case {
        int32_t granted;
        int32_t paid;
        bool flyUp;
        int32_t grantedAfter;
    };
    // At level 1 the step is 100 / 40 = 2, the fraction dropped. With 99 granted there is room for
    // 1; at 150 the room would be -50, which must pay nothing and must not lower the total.
    const Case cases[] = {
        {90, 2, true, 92},
        {99, 1, true, 100},
        {100, 0, false, 100},
        {150, 0, false, 150},
    };
    for (const Case& c : cases) {
        InvestigatoryAchievement::SetGrantedXp(c.granted);
        const auto [paid, flew] = AwardNew();
        EXPECT_EQ(paid, c.paid) << c.granted;
        EXPECT_EQ(flew, c.flyUp) << c.granted;
        EXPECT_EQ(InvestigatoryAchievement::GetGrantedXp(), c.grantedAfter) << c.granted;
    }
}

TEST_F(InvestigatoryAchievementTest, ADividerAboveTheCapOrNotPositiveGivesTheSmallestSteps)
{
    struct Case {
        const char* section;
        int32_t paid;
    };
    // 100 / 200 is 0 and is raised to 1, so a large divider still pays. Dividers of 0 and -3 pay
    // the entire cap of 100 in one award, as a divider of 1 would.
    const Case cases[] = {
        {R"({"FeatXpDivider": 200, "Levels": [{"FeatCap": 100}, {"FeatCap": 100}]})", 1},
        {R"({"FeatXpDivider": 0, "Levels": [{"FeatCap": 100}, {"FeatCap": 100}]})", 100},
        {R"({"FeatXpDivider": -3, "Levels": [{"FeatCap": 100}, {"FeatCap": 100}]})", 100},
        {R"({"FeatXpDivider": 50, "Levels": [{"FeatCap": 100}, {"FeatCap": 100}]})", 2},
    };
    for (const Case& c : cases) {
        SetSection(c.section);
        InvestigatoryAchievement::SetGrantedXp(0);
        EXPECT_EQ(AwardNew().first, c.paid) << c.section;
    }
}

TEST_F(InvestigatoryAchievementTest, TheFirstAwardStartsTheDayTimerWhoseExpiryStartsANewPeriod)
{
    AwardNew();
    const int32_t timer =
        GameTime::FindEventTimer(InvestigatoryAchievement::kTimerKind, InvestigatoryAchievement::kTimerName);
    ASSERT_NE(timer, -1);
    EXPECT_EQ(GameTime::GetTimeRemaining(timer), 86400);
    g_investigatoryNow += 100;
    AwardNew();
    // The second award adds to the period under way and starts no second timer: 2 + 2 = 4.
    EXPECT_EQ(GameTime::GetTimerCount(), 1);
    EXPECT_EQ(InvestigatoryAchievement::GetGrantedXp(), 4);
    // This is 86500 s past the first award, beyond the 86400 s of the timer; the update below then
    // has to clear the total and remove the timer.
    g_investigatoryNow += 86400;
    GameTime::Update(PlayerSource::None(), PlayerRoutines::None());
    EXPECT_EQ(InvestigatoryAchievement::GetGrantedXp(), 0);
    EXPECT_EQ(GameTime::GetTimerCount(), 0);
}

TEST_F(InvestigatoryAchievementTest, OutsideTheMainGameNothingIsPaid)
{
    for (int32_t state : {GameStates::kLevelUpScene, GameStates::kComparisonScene, GameStates::kReturnToApp}) {
        EnterState(state);
        standins::Clear();
        EXPECT_EQ(InvestigatoryAchievement::Award(nullptr, true, 1), 0) << state;
        EXPECT_TRUE(standins::Calls().empty()) << state;
        EXPECT_EQ(InvestigatoryAchievement::GetGrantedXp(), 0) << state;
    }
}

TEST_F(InvestigatoryAchievementTest, ALevelPastTheCapTableOrAKnownDiscoveryPaysNothing)
{
    // The table has entries 0 to 2, so 3 and -1 fall off either end. An award that pays nothing
    // must not open a period either, hence no timer.
    Progression::SetLevel(3);
    EXPECT_EQ(AwardNew(), std::make_pair(0, false));
    Progression::SetLevel(-1);
    EXPECT_EQ(AwardNew(), std::make_pair(0, false));
    EXPECT_EQ(GameTime::GetTimerCount(), 0);
    Progression::SetLevel(1);
    standins::Clear();
    const float position[3] = {};
    const int32_t xp = Progression::GetXp();
    EXPECT_EQ(InvestigatoryAchievement::Award(position, false, 0), 1);
    EXPECT_EQ(Progression::GetXp(), xp);
    EXPECT_EQ(InvestigatoryAchievement::GetGrantedXp(), 0);
}
