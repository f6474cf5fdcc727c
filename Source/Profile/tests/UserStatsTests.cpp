/*
 * Feeds game events, frame times and small documents to the profile's statistics and checks the
 * counters, the stored resource times and the saved text. The load and save helpers call the
 * statistics directly, past the profile's own load and save, so only the "stats" member matters.
 * An event is a number with an array of argument pointers and a count. Times come from the shared
 * answers, which a test must set before the call that reads them. Floats are compared exactly,
 * which works because the chosen values, such as 0.25 and 42.5, have exact binary forms.
 */
#include "ProfileFixture.h"

#include "InventoryManager.h"
#include "UserProfile.h"
#include "UserStats.h"

#include "Notifications.h"

#include "GameEvents.h"
#include "StandInLog.h"
#include "StandInRecord.h"

#include "TavDictionary.h"
#include "TavNotifications.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using profiletest::ProfileFixture;

class UserStatsTest : public ProfileFixture {
protected:
    UserStats& Stats() { return Profile().stats; }
    // Returns void because ASSERT_TRUE needs a function that returns nothing.
    void LoadStats(const char* json)
    {
        TavDictionary document(nullptr, kTavDictionaryObject);
        ASSERT_TRUE(document.LoadFromString(json, std::strlen(json), document.GetRoot()));
        // The balances are read at this moment as the fallback for a document without statistics,
        // so a test sets coins and gems before it calls this.
        Stats().LoadUserStats(document.GetRoot(), Profile().inventory->coins, Profile().inventory->gems);
    }
    std::string SaveStats()
    {
        TavDictionary document(nullptr, kTavDictionaryObject);
        Stats().SaveUserStats(document.GetRoot());
        TavStringT text;
        document.WriteToString(&text, document.GetRoot(), 1);
        // The result is copied into a std::string before the local text goes away.
        return text.CStr();
    }
};

// Covers both kinds of missing data: no "stats" object at all, and a "stats" object with members
// left out. The two give different defaults.
TEST_F(UserStatsTest, WithoutStatsTheWonCountersAreTheBalances)
{
    standins::GetAnswers().gameTime = 7000;
    Profile().inventory->coins = 300;
    Profile().inventory->gems = 12;
    LoadStats("{}");
    EXPECT_EQ(Stats().softCurrencyWon, 300);
    EXPECT_EQ(Stats().hardCurrencyWon, 12);
    // Without a "stats" object, cleanup is set to the current time, 7000.
    EXPECT_EQ(Stats().cleanup, 7000);
    // -1 marks a timer that has not started; adding frame time leaves it at -1.
    EXPECT_EQ(Stats().timeSinceLastMoveUnlock, -1.0f);
    EXPECT_EQ(Stats().timeSinceLastQualityMove, -1.0f);
    EXPECT_EQ(Stats().questsCompleted, 0u);
    EXPECT_EQ(Stats().softCurrencySpent, 0);
    EXPECT_EQ(Stats().totalTimeInGame, 0.0f);

    // A "stats" object without "cleanup" reads it as 0; floats truncate.
    LoadStats(R"({"stats":{"quests_completed":4.8,"num_missed_moves":2.9,"total_time_in_game":3}})");
    EXPECT_EQ(Stats().cleanup, 0);
    // The balance is still 300, but a "stats" object is present, so the missing counter reads as 0
    // and the fallback is not used.
    EXPECT_EQ(Stats().softCurrencyWon, 0);
    EXPECT_EQ(Stats().questsCompleted, 4u);
    EXPECT_EQ(Stats().numMissedMoves, 2);
    EXPECT_EQ(Stats().totalTimeInGame, 3.0f);
    // A timer that is missing from the object still becomes -1, not 0, because 0 would mean it is
    // running.
    EXPECT_EQ(Stats().timeSinceLastMoveUnlock, -1.0f);
}

// Event 30 records when a resource was first seen, keyed by name and type together. Taking a time
// returns the seconds since then and removes the entry.
TEST_F(UserStatsTest, ResourceTimingsKeepTheFirstTimePerNameAndType)
{
    standins::GetAnswers().gameTime = 1000;
    GameEventString name("honey");
    GameEventInt type(2);
    GameEventInt otherType(3);
    GameEventValue* first[] = {&name, &type};
    GameEventValue* second[] = {&name, &otherType};
    Stats().ApplyGameEvent(30, first, 2);
    standins::GetAnswers().gameTime = 1500;
    // The same pair at 1500 must not replace the 1000 already stored, while the other type gets
    // its own entry at 1500.
    Stats().ApplyGameEvent(30, first, 2);
    Stats().ApplyGameEvent(30, second, 2);
    // The array holds two pointers, but the count decides: with 1 the event is ignored and the
    // size stays at 2.
    Stats().ApplyGameEvent(30, first, 1); // too few arguments
    ASSERT_EQ(Stats().resourceTimings.size(), 2u);
    standins::GetAnswers().gameTime = 2000;
    // 2000 - 1000 gives 1000. The entry is then gone, so the second call returns 0. For type 3 it
    // is 2000 - 1500 = 500.
    EXPECT_EQ(Stats().TakeResourceTime("honey", 2), 1000);
    EXPECT_EQ(Stats().TakeResourceTime("honey", 2), 0);
    EXPECT_EQ(Stats().TakeResourceTime("honey", 3), 500);
    EXPECT_TRUE(Stats().resourceTimings.empty());
}

TEST_F(UserStatsTest, GameEventsChangeTheirCounters)
{
    GameEventBool byGame(true);
    GameEventBool byPlayer(false);
    GameEventValue* shownByGame[] = {&byGame};
    GameEventValue* shownByPlayer[] = {&byPlayer};
    // The push prompt is asked after each repair with the count: one prompt
    // shown before, the default two repairs bring the next.
    static std::vector<int32_t> s_asked;
    // The vector is static because a local class cannot use its function's automatic variables. It
    // therefore keeps its contents between runs in one process and must be emptied here.
    s_asked.clear();
    // A game that has shown one prompt and knows nothing else.
    struct PromptGame final : NotificationGame {
        int64_t GetNow() override { return 0; }
        uint32_t NextRandom() override { return Notifications::EngineRandom(); }
        void GetEventTimers(std::vector<NotificationTimer>&) override {}
        int64_t GetLastTimeSlept() override { return 0; }
        bool HasProfile() override { return false; }
        bool GetRepairName(const char*, TavStringT*) override { return false; }
        int32_t GetTrainingType(const char*) override { return 0; }
        int32_t GetRepairQueueCount() override { return 0; }
        int64_t GetRepairQueueSeconds() override { return 0; }
        bool GetQuestFreeSkipTime(int64_t*) override { return false; }
        int32_t GetPushDisplayCount() override { return 1; }
        // Only the number of popups matters, so each one is recorded as a plain 1.
        void QueuePopup(const NotificationPopup&) override { s_asked.push_back(1); }
    } game;
    NotificationManager notifications;
    notifications.SetGame(&game);
    notifications.SetRequestOnBoot(false);
    TavNotifications::SetKeychain({});
    TavNotifications::Reset();
    notifications.Initialise();
    Profile().SetNotifications(&notifications);
    // One repair is below the two that are needed, so nothing is asked; the second repair reaches
    // the limit and queues one popup.
    Stats().ApplyGameEvent(58, nullptr, 0);
    EXPECT_TRUE(s_asked.empty());
    Stats().ApplyGameEvent(58, nullptr, 0);
    EXPECT_EQ(s_asked.size(), 1u);
    // The manager and its game are locals, so the profile must let go of them before they are shut
    // down and destroyed.
    Profile().SetNotifications(nullptr);
    notifications.Deinitialise();
    // Event 145 leaves the repair count at 0 whichever way its argument is set. Only a prompt
    // shown by the game, true, also adds to the display count.
    Stats().ApplyGameEvent(145, shownByPlayer, 1);
    EXPECT_EQ(Stats().pushnRepairCount, 0);
    EXPECT_EQ(Stats().pushnDisplayCount, 0);
    Stats().ApplyGameEvent(58, nullptr, 0);
    Stats().ApplyGameEvent(145, shownByGame, 1);
    EXPECT_EQ(Stats().pushnRepairCount, 0);
    EXPECT_EQ(Stats().pushnDisplayCount, 1);

    // Pointers to members let one loop check that each event raises its own counter from 0 to 1.
    const struct {
        int32_t event;
        int32_t UserStats::*counter;
    } counters[] = {{11, &UserStats::numSuccessfulMoves}, {13, &UserStats::numMissedMoves}};
    for (const auto& c : counters) {
        Stats().ApplyGameEvent(c.event, nullptr, 0);
        EXPECT_EQ(Stats().*c.counter, 1) << c.event;
    }
    Stats().ApplyGameEvent(89, nullptr, 0);
    Stats().ApplyGameEvent(95, nullptr, 0);
    EXPECT_EQ(Stats().questsCompleted, 1u);
    EXPECT_EQ(Stats().termsCompleted, 1u);
}

TEST_F(UserStatsTest, FrameTimeGoesToTheRunningTotals)
{
    // Loading an empty document first sets the timers to -1, which the check on
    // timeSinceLastMoveUnlock depends on.
    LoadStats("{}");
    standins::GetAnswers().tutorialRunning = true;
    Stats().AddFrameTime(0.5f);
    standins::GetAnswers().tutorialRunning = false;
    Stats().AddFrameTime(0.25f);
    // The 0.5 s with a tutorial running go to both totals, the 0.25 s without one only to the
    // overall total: 0.5 + 0.25 = 0.75.
    EXPECT_EQ(Stats().ftueTime, 0.5f);
    EXPECT_EQ(Stats().totalTimeInGame, 0.75f);
    EXPECT_EQ(Stats().timeSinceLastMoveUnlock, -1.0f);
    // The level-up time grows only by minigame time.
    EXPECT_EQ(Stats().timeSinceLastLevelup, 0.0f);
    GameEventInt kind(3);
    GameEventString item("trampoline");
    GameEventFloat elapsed(42.5f);
    GameEventInt extra(0);
    GameEventValue* ended[] = {&kind, &item, &elapsed, &extra};
    // Event 102 starts a minigame, so the next frame's second goes to minigameTime; event 104 ends
    // it.
    Stats().ApplyGameEvent(102, nullptr, 0);
    Stats().AddFrameTime(1.0f);
    Stats().ApplyGameEvent(104, ended, 4);
    // The level-up time takes the 42.5 from the event's third argument, not the 1.0 s that the
    // frames added up to.
    EXPECT_EQ(Stats().timeSinceLastLevelup, 42.5f);
    EXPECT_EQ(Stats().minigameTime, 1.0f);
    EXPECT_EQ(Stats().totalMinigamesCompleted, 1);
    EXPECT_EQ(Stats().sessionMinigames, 1);
    // Event 7 sets the level-up time back to 0.
    Stats().ApplyGameEvent(7, nullptr, 0);
    EXPECT_EQ(Stats().timeSinceLastLevelup, 0.0f);
    // Setting 0 in place of -1 starts this timer, so the next frame adds its 2 seconds. No
    // minigame is running any more, so the level-up time stays at 0.
    Stats().timeSinceLastQualityMove = 0.0f;
    Stats().AddFrameTime(2.0f);
    EXPECT_EQ(Stats().timeSinceLastQualityMove, 2.0f);
    EXPECT_EQ(Stats().timeSinceLastLevelup, 0.0f);
}

TEST_F(UserStatsTest, ASaveWritesItsOwnTimeAndReadsBack)
{
    standins::GetAnswers().gameTime = 1000;
    LoadStats(R"({"stats":{"time_when_last_session_closed":400,"cleanup":99,"pushn_display_count":2,)"
              R"("resource_timings":[{"resource_name":"honey","resource_type":2,"resource_time":900}]}})");
    EXPECT_EQ(Stats().timeWhenLastSessionClosed, 400);
    standins::GetAnswers().gameTime = 2500;
    const std::string text = SaveStats();
    // The save writes the current 2500 in place of the loaded 400, whereas cleanup keeps its 99
    // and the resource entry its 900.
    EXPECT_NE(text.find(R"("time_when_last_session_closed":2500,)"), std::string::npos) << text;
    EXPECT_NE(text.find(R"("cleanup":99,"resource_timings":[{"resource_name":"honey","resource_type":2,)"
                        R"("resource_time":900}],"pushn_repair_count":0,"pushn_display_count":2,)"
                        R"("total_minigames_completed":0})"),
              std::string::npos)
        << text;
    // rfind with position 0 only matches at the very start, so this fixes the first members and
    // their order. The float is written as 0.0, not 0.
    EXPECT_EQ(text.rfind(R"({"stats":{"quests_completed":0,"terms_completed":0,"ftue_time":0.0,)", 0), 0u) << text;

    // A time past the 32-bit range is stored clamped, not wrapped.
    standins::GetAnswers().gameTime = int64_t{1} << 32;
    // 2^32 is 4294967296, whose low 32 bits are all zero, so a plain cut would store 0. The clamp
    // gives the largest 32-bit value instead.
    EXPECT_NE(SaveStats().find(R"("time_when_last_session_closed":2147483647,)"), std::string::npos);
}

// The static entry points take no profile and find the current one themselves, so their effects
// must show up in Stats().
TEST_F(UserStatsTest, TheListenerReachesTheCurrentProfile)
{
    UserStats::OnGameEvent(11, nullptr, 0);
    UserStats::Update(0.5f);
    EXPECT_EQ(Stats().numSuccessfulMoves, 1);
    EXPECT_EQ(Stats().totalTimeInGame, 0.5f);
    // The first argument picks hard or soft currency. With 4 as the last argument the amount
    // counts as bought and as one purchase; with 3 it counts as earned.
    Stats().AddCurrencyReceived(true, 5, 4);
    Stats().AddCurrencyReceived(false, 30, 3);
    EXPECT_EQ(Stats().iapsMade, 1);
    EXPECT_EQ(Stats().hardCurrencyBought, 5);
    EXPECT_EQ(Stats().softCurrencyEarned, 30);
    UserStats::ResetSessionCounter();
    // The purchase count belongs to the session, so resetting the session counters clears it.
    EXPECT_EQ(Stats().iapsMade, 0);
}

} // namespace
