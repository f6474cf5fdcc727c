/*
 * Walks the sleep streak through its cycle: lying down, waking up, being offered a reward,
 * claiming it, and saving or loading the state. Time comes from a variable the tests set, so days
 * pass by assignment, and a listener turns the two sleep events into text that can be compared
 * whole. MarkSlept must come before ProcessWakeUp for a day to count, and ClaimReward then pays by
 * the streak's length from the reward table. The streak, table and listeners are global, so the
 * fixture sets them up afresh for each test.
 */
#include "Currency/SleepRewards.h"

#include "Currency/CurrencyManager.h"
#include "FlowEvent.h"
#include "FlowManager.h"
#include "GameEvents.h"
#include "InventoryManager.h"
#include "ProfileManager.h"
#include "Progression.h"
#include "StandInLog.h"
#include "Timer/GameTime.h"
#include "UserProfile.h"

#include "TavDictionary.h"
#include "TavFile.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr int64_t kDay = 86400;
int64_t g_sleepNow = 0;
std::vector<std::string> g_sleepEvents;

// Writes an event as its id followed by its values, separated by commas, such as
// "151,false,86400,9". Other ids are ignored so that back() is the latest sleep event. Floats lose
// their fraction, so a reward of 50.0 reads "50".
void SleepHearEvent(int32_t id, GameEventValue* const* values, int32_t count)
{
    if (id != 151 && id != 152)
        return;
    std::string text = std::to_string(id);
    for (int32_t i = 0; i < count; ++i) {
        text += ",";
        if (auto* b = dynamic_cast<GameEventBool*>(values[i]))
            text += b->value ? "true" : "false";
        else if (auto* f = dynamic_cast<GameEventFloat*>(values[i]))
            text += std::to_string(static_cast<int64_t>(f->value));
        else if (auto* n = dynamic_cast<GameEventInt*>(values[i]))
            text += std::to_string(n->value);
    }
    g_sleepEvents.push_back(text);
}

const GameEvents::Listener kSleepListeners[] = {{SleepHearEvent, nullptr, false}};

class SleepRewardsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TavFile::SetResourceDirectory(m_temp.Str().c_str());
        TavFile::InitialiseFileSystem();
        standins::Reset();
        ProfileManager::Initialise();
        FlowManager::Initialise();
        GameEvents::SetListeners(kSleepListeners);
        GameTime::SetClock([] { return g_sleepNow; });
        g_sleepEvents.clear();
        // Time is set before Load because a missing first day defaults to the clock's current day.
        g_sleepNow = 0;
        // Both balances start at zero so that tests can compare totals instead of differences.
        ProfileManager::GetProfile()->inventory->coins = 0;
        ProfileManager::GetProfile()->inventory->gems = 0;
        // A fresh profile: nothing slept yet.
        SleepRewards::Load(nullptr);
        // Streak days 1 and 2 pay 50 coins; day 3 and later pay 5 gems.
        SetTable(R"({"rewards": [{"Day": 1, "Type": "Coin", "Amount": 50}, {"Day": 3, "Type": "Gem", "Amount": 5}]})");
    }
    void TearDown() override
    {
        GameTime::SetClock(nullptr);
        GameEvents::SetListeners({});
        FlowManager::Deinitialise();
        ProfileManager::Deinitialise();
        SleepRewards::LoadRewardTable(nullptr);
        standins::Reset();
        TavFile::ShutdownFileSystem();
    }

    static void SetTable(const char* json)
    {
        TavDictionary section;
        // A failed ASSERT leaves only this helper, not the test that called it, and the earlier
        // table then stays in place.
        ASSERT_EQ(section.LoadFromString(json, std::char_traits<char>::length(json), nullptr), 1);
        SleepRewards::LoadRewardTable(section.GetRoot());
    }
    // Lies down and wakes up at noon of the day.
    static void SleepOn(int64_t day)
    {
        // Noon keeps the time well inside the day, and sleeps on neighbouring days lie exactly
        // 86400 seconds apart.
        g_sleepNow = day * kDay + kDay / 2;
        SleepRewards::MarkSlept();
        SleepRewards::ProcessWakeUp();
    }
    // Looks at the current event as well as the queue, since the popup may already have left the
    // queue and be the one showing.
    static bool SleepPopupQueued()
    {
        if (const FlowEvent* current = FlowManager::GetCurrentEvent())
            if (current->GetName() == TavStringT("sleeppopup"))
                return true;
        for (int32_t i = 0; i < FlowManager::GetQueueCount(); ++i)
            if (FlowManager::GetQueuedEvent(i)->GetName() == TavStringT("sleeppopup"))
                return true;
        return false;
    }

    tavtest::TempDir m_temp;
};

} // namespace

TEST_F(SleepRewardsTest, AGapOfTwoDaysRestartsTheStreakAndANextDayContinuesIt)
{
    SleepOn(8);
    EXPECT_EQ(SleepRewards::GetState().firstDaySlept, 8);
    // The values are whether a streak began, the seconds since the last sleep, and the day. The
    // seconds read -1 whenever a streak begins, even on day 11 below, where an earlier sleep
    // exists.
    EXPECT_EQ(g_sleepEvents.back(), "151,true,-1,8");
    SleepOn(9);
    EXPECT_EQ(SleepRewards::GetState().firstDaySlept, 8);
    EXPECT_EQ(SleepRewards::GetState().lastDaySlept, 9);
    EXPECT_EQ(g_sleepEvents.back(), "151,false,86400,9");
    SleepOn(11);
    EXPECT_EQ(SleepRewards::GetState().firstDaySlept, 11);
    // A restart puts the last paid day just before the new first day, 11 - 1 = 10, so day 11
    // itself can still be claimed.
    EXPECT_EQ(SleepRewards::GetState().lastDayAwarded, 10);
    EXPECT_EQ(g_sleepEvents.back(), "151,true,-1,11");

    // Without lying down first a wake-up does nothing.
    g_sleepEvents.clear();
    // Only ProcessWakeUp is called, so day 12 must leave both the events and the last slept day
    // alone.
    g_sleepNow = 12 * kDay;
    SleepRewards::ProcessWakeUp();
    EXPECT_TRUE(g_sleepEvents.empty());
    EXPECT_EQ(SleepRewards::GetState().lastDaySlept, 11);
}

TEST_F(SleepRewardsTest, ARewardIsOfferedOnlyForASleepDayNotYetPaid)
{
    SleepRewards::CheckPendingReward();
    EXPECT_FALSE(SleepPopupQueued()); // never slept
    SleepOn(8);
    SleepRewards::CheckPendingReward();
    EXPECT_TRUE(SleepPopupQueued());
    // The popup from the first check has to go, or the last check would find it again and prove
    // nothing.
    FlowManager::Clear();
    SleepRewards::ClaimReward();
    EXPECT_EQ(SleepRewards::GetState().lastDayAwarded, 8);
    SleepRewards::CheckPendingReward();
    EXPECT_FALSE(SleepPopupQueued());
}

TEST_F(SleepRewardsTest, StreakDaysPayTheGreatestTableDayNotAboveThem)
{
    // Streak days 1..5 on days 20..24: 50 coins twice, then 5 gems.
    const int32_t coins[] = {50, 100, 100, 100, 100};
    // Running totals, not single payments: coins stop at 100 after day 2, and gems grow by 5 from
    // day 3.
    const int32_t gems[] = {0, 0, 5, 10, 15};
    for (int32_t i = 0; i < 5; ++i) {
        SleepOn(20 + i);
        SleepRewards::ClaimReward();
        EXPECT_EQ(CurrencyManager::GetCoins(), coins[i]) << i;
        EXPECT_EQ(CurrencyManager::GetGems(), gems[i]) << i;
        const bool gemDay = i >= 2;
        // The fields are seconds since the sleep, streak day, coins and gems. The claim happens at
        // the moment of waking, so the seconds are 0; for i = 2 the text is "152,0,3,0,5".
        EXPECT_EQ(g_sleepEvents.back(), "152,0," + std::to_string(i + 1) + "," + (gemDay ? "0,5" : "50,0")) << i;
    }
    // No table day is at or below 0, so there is no type and no amount. Day 2 falls back to the
    // row for day 1, and day 9 to the row for day 3.
    EXPECT_EQ(SleepRewards::GetRewardTypeForDay(0), -1);
    EXPECT_EQ(SleepRewards::GetRewardAmountForDay(0), 0.0f);
    EXPECT_EQ(SleepRewards::GetRewardTypeForDay(2), SleepRewards::kRewardCoins);
    EXPECT_EQ(SleepRewards::GetRewardAmountForDay(2), 50.0f);
    EXPECT_EQ(SleepRewards::GetRewardTypeForDay(9), SleepRewards::kRewardGems);
}

TEST_F(SleepRewardsTest, AClaimMoreThanADayAfterTheLastSleepPaysTheStreakThenRestartsIt)
{
    SleepOn(30);
    SleepRewards::ClaimReward();
    SleepOn(31);
    SleepOn(32);
    // Claimed on day 35: the streak reached day 3 (gems), then restarts.
    g_sleepNow = 35 * kDay;
    // Day 31 was never claimed and is not made up for: one claim pays once, at the streak's
    // present length, 32 - 30 + 1 = 3.
    SleepRewards::ClaimReward();
    EXPECT_EQ(CurrencyManager::GetGems(), 5);
    EXPECT_EQ(SleepRewards::GetState().firstDaySlept, 35);
    EXPECT_EQ(SleepRewards::GetState().lastDaySlept, 35);
    EXPECT_EQ(SleepRewards::GetState().lastDayAwarded, 34);
    // The last sleep was at noon of day 32 and the claim at the start of day 35, which is 2.5 days
    // or 216000 seconds.
    EXPECT_EQ(g_sleepEvents.back(), "152,216000,3,0,5");
    SleepRewards::CheckPendingReward();
    EXPECT_TRUE(SleepPopupQueued()) << "day 35 counts as slept and is not paid";
}

TEST_F(SleepRewardsTest, ExperienceRewardsGoToTheProgressionFromSourceThirteen)
{
    SetTable(R"({"rewards": [{"Day": 1, "Type": "Exp", "Amount": 12.7}]})");
    struct Checks final : Progression::Game {
        void CheckForLevelUp(int32_t reason) override { reasons.push_back(reason); }
        std::vector<int32_t> reasons;
    } checks;
    Progression::SetGame(&checks);
    SleepOn(3);
    // Read after the sleep, so the difference below is due to the claim alone.
    const int32_t xp = Progression::GetXp();
    SleepRewards::ClaimReward();
    // The observer is a local object, so it is detached before it goes out of scope.
    Progression::SetGame(nullptr);
    // The amount 12.7 is cut to 12, not rounded to 13. The 13 in the next check is the reason
    // code, and it must arrive exactly once.
    EXPECT_EQ(Progression::GetXp(), xp + 12);
    EXPECT_EQ(checks.reasons, std::vector<int32_t>{13});
}

TEST_F(SleepRewardsTest, TheTableKeepsOnlyCompleteElementsOfTheThreeTypes)
{
    // Three of the eight elements survive. A missing field, an unknown type or a day given as a
    // string drops the element; the day 4.5 is accepted and cut to 4, while the amount 3.5 keeps
    // its fraction.
    SetTable(R"({"rewards": [{"Day": 1, "Type": "Coin", "Amount": 10},
        {"Type": "Coin", "Amount": 10}, {"Day": 2, "Amount": 10}, {"Day": 2, "Type": "Coin"},
        {"Day": 2, "Type": "Potion", "Amount": 10}, {"Day": "3", "Type": "Gem", "Amount": 1},
        {"Day": 4.5, "Type": "Gem", "Amount": 2}, {"Day": 5, "Type": "Exp", "Amount": 3.5}]})");
    const auto& table = SleepRewards::GetRewardTable();
    ASSERT_EQ(table.size(), 3u);
    EXPECT_EQ(table[1].day, 4);
    EXPECT_EQ(table[1].type, SleepRewards::kRewardGems);
    EXPECT_EQ(table[2].amount, 3.5f);
    // A "rewards" value that is not an array empties the table instead of leaving the previous
    // rows.
    SetTable(R"({"rewards": 5})");
    EXPECT_TRUE(SleepRewards::GetRewardTable().empty());
}

TEST_F(SleepRewardsTest, TheFourIntegersAreSavedInOrderAndReadBackWithDefaults)
{
    SleepOn(8);
    SleepOn(9);
    SleepRewards::ClaimReward();
    TavDictionary document;
    SleepRewards::Save(document.GetRoot());
    TavStringT text;
    document.WriteToString(&text, nullptr, 1);
    // Comparing the whole text fixes the key order too. The time is noon of day 9: 9.5 * 86400 =
    // 820800.
    EXPECT_STREQ(text.CStr(), "{\"last_time_slept\":820800,\"last_day_slept\":9,\"first_day_slept\":8,"
                              "\"last_day_sleep_awarded\":9}");

    // Moving the clock far ahead shows that Load takes the saved values and does not recompute
    // them from the present.
    g_sleepNow = 100 * kDay + 5;
    SleepRewards::Load(document.GetRoot());
    EXPECT_EQ(SleepRewards::GetState().lastTimeSlept, 820800);
    EXPECT_EQ(SleepRewards::GetState().firstDaySlept, 8);

    TavDictionary empty;
    SleepRewards::Load(empty.GetRoot());
    EXPECT_EQ(SleepRewards::GetState().lastTimeSlept, 0);
    EXPECT_EQ(SleepRewards::GetState().lastDaySlept, 0);
    // With no saved keys, the first day becomes today, day 100, while the last paid day is -1 and
    // the other two are 0.
    EXPECT_EQ(SleepRewards::GetState().firstDaySlept, 100);
    EXPECT_EQ(SleepRewards::GetState().lastDayAwarded, -1);
}
