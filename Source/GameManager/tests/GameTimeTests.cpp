#include "Timer/GameTime.h"
#include "FakePlayer.h"
#include "PlayerDirectorFixture.h"

#include "GameProfileClock.h"
#include "InventoryItem.h"
#include "InventoryManager.h"
#include "Quests/InvestigatoryAchievement.h"
#include "ProfileManager.h"
#include "StandInLog.h"
#include "StandInRecord.h"
#include "UserProfile.h"

#include "TavDictionary.h"
#include "TavString.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The present time in seconds, which each test begins at 1000. A start time of 0 marks a timer as
// not started, so with the clock at 0 a started timer could not be told from a waiting one.
int64_t g_gameTimeNow = 0;

class GameTimeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        standins::Reset();
        standins::SetRecording(true);
        g_gameTimeNow = 1000;
        GameTime::SetClock([] { return g_gameTimeNow; });
        // Drops timers left from earlier, so ids and counts in a test concern only its own timers.
        GameTime::Deinitialise();
        // A repair timer's end completes the repair in the profile's inventory.
        ProfileManager::Initialise();
        ProfileManager::GetProfile()->SetClock(&m_clock);
    }
    void TearDown() override
    {
        ProfileManager::Deinitialise();
        GameTime::Deinitialise();
        GameTime::SetClock(nullptr);
        standins::Reset();
    }

    // The sword in repair and the axe (a 100 s repair) waiting behind it;
    // nothing recorded.
    static void QueueRepairs()
    {
        // Queueing gives the sword no timer; the tests start or load one themselves. The 100 in
        // the axe's shop item is the length its timer gets once the sword's repair ends.
        InventoryManager& inventory = *ProfileManager::GetProfile()->inventory;
        standins::AddShopItem("Weapons", "axe", 0, 100);
        inventory.AddItemToInventory(TavStringT("sword"), 1, 0);
        inventory.AddItemToInventory(TavStringT("axe"), 1, 0);
        inventory.AddToRepairQueue(TavStringT("sword"), 0);
        inventory.AddToRepairQueue(TavStringT("axe"), 0);
        // Removes what the set-up calls recorded, so the tests can compare the whole call list.
        standins::Clear();
    }
    // The axe's repair time left, -1 while it has no timer.
    static int64_t AxeRemaining()
    {
        // An unknown id has 0 seconds left, so the lookup is checked first; otherwise a missing
        // timer would read like one that is just running out.
        const int32_t axe = GameTime::FindEventTimer(kTimerRepair, "axe");
        return axe == -1 ? -1 : GameTime::GetTimeRemaining(axe);
    }

    // The profile is given this clock's address. TearDown ends the profile before the fixture's
    // members are destroyed, so the address stays valid for as long as the profile exists.
    GameProfileClock m_clock;
};

const TavDictionaryEntry* Child(const TavDictionaryEntry* entry, const char* name)
{
    return TavDictionaryEntry::GetEntry(entry, name, 1);
}

// Collects the names in stored order, which lets a test check the order of keys as well as their
// presence. An entry without children gives an empty list.
std::vector<std::string> ChildNames(const TavDictionaryEntry* entry)
{
    std::vector<std::string> names;
    for (const TavDictionaryEntry* child = TavDictionaryEntry::GetEntryByIndex(entry, 0); child;
         child = TavDictionaryEntry::GetNext(child))
        names.emplace_back(child->name.CStr());
    return names;
}

} // namespace

TEST_F(GameTimeTest, ATimerCountsDownOnTheClockAndRunsOutOnceAtTheFirstPassAtOrBelowZero)
{
    // The sword's timer runs from 1000 to 1600. At 1599 it has 1 second left and the pass leaves
    // it alone; at 1602 it stands at -2 and the pass ends it. The axe's 100 seconds then begin
    // with those 2 already used, which leaves 98.
    QueueRepairs();
    const int32_t id = GameTime::StartEventTimer(kTimerRepair, 600, "sword", 0);
    EXPECT_EQ(GameTime::GetTimeRemaining(id), 600);
    g_gameTimeNow += 1;
    EXPECT_EQ(GameTime::GetTimeRemaining(id), 599);
    g_gameTimeNow += 598;
    GameTime::Update(standins::GetFakePlayerSource(), PlayerRoutines::None());
    EXPECT_EQ(GameTime::GetTimeRemaining(id), 1);
    EXPECT_TRUE(standins::Calls().empty());
    g_gameTimeNow += 3; // overdue by 2 at the pass
    GameTime::Update(standins::GetFakePlayerSource(), PlayerRoutines::None());
    // The repair completes with the 2 s overdue taken off the next one.
    EXPECT_EQ(standins::Calls(),
              (std::vector<std::string>{"SubScreenInventory::RefreshCurrentCategory",
                                        "SubScreenInventory::CloseLargePopup(sword)",
                                        "SubScreenInventory::UpdateItemForTimer(" + std::to_string(id) + ")"}));
    EXPECT_FALSE(ProfileManager::GetProfile()->inventory->GetItem(TavStringT("sword"))->broken);
    EXPECT_EQ(AxeRemaining(), 98);
    EXPECT_EQ(GameTime::FindEventTimer(kTimerRepair, "sword"), -1);
    // Another pass at the same time must add no call: the sword's timer is gone and the axe's is
    // not due.
    const size_t calls = standins::Calls().size();
    GameTime::Update(standins::GetFakePlayerSource(), PlayerRoutines::None());
    EXPECT_EQ(standins::Calls().size(), calls);
}

TEST_F(GameTimeTest, TheSameKindAndNameIsOneTimerAndTwoKindsAreTwo)
{
    const int32_t first = GameTime::StartEventTimer(kTimerSleep, 600, "sleep", 0);
    g_gameTimeNow += 50;
    // Starting an existing kind and name returns the old id and ignores the new values. The start
    // stays 1000 although the clock reads 1050, the length stays 600 and not 10, and the flags
    // stay 0 and not 3.
    EXPECT_EQ(GameTime::StartEventTimer(kTimerSleep, 10, "sleep", 3), first);
    const EventTimer* timer = GameTime::GetEventTimer(first);
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->starttime, 1000);
    EXPECT_EQ(timer->timelength, 600);
    EXPECT_EQ(timer->flags, 0);
    const int32_t other = GameTime::StartEventTimer(kTimerAnimalBehaviour, 10, "sleep", 0);
    EXPECT_NE(other, first);
    EXPECT_EQ(GameTime::GetTimerCount(), 2);
    // Byte-wise names.
    EXPECT_EQ(GameTime::FindEventTimer(kTimerSleep, "Sleep"), -1);
    EXPECT_FALSE(GameTime::HasEventTimer(kTimerTrading, "sleep"));
}

TEST_F(GameTimeTest, UnknownIdsChangeNothingAndHaveNoTimeLeft)
{
    GameTime::StartEventTimer(kTimerSleep, 600, "sleep", 0);
    EXPECT_EQ(GameTime::GetTimeRemaining(12345), 0);
    // FindEventTimer returns -1 when nothing matches, so a failed lookup passed straight on gives
    // 0 seconds left.
    EXPECT_EQ(GameTime::GetTimeRemaining(-1), 0);
    GameTime::DestroyEventTimer(12345);
    GameTime::ExpireEventTimer(12345, standins::GetFakePlayerSource(), PlayerRoutines::None());
    EXPECT_EQ(GameTime::GetTimerCount(), 1);
    EXPECT_TRUE(standins::Calls().empty());
}

TEST_F(GameTimeTest, EachKindRunsItsOwnAction)
{
    struct Case {
        int32_t kind;
        const char* expected;
    };
    const Case cases[] = {
        {kTimerTrading, "Tumbo::ApplyTimedItem(bread)"},
        {kTimerAnimalBehaviour, nullptr},
        // The sleeping Tumbo is asked to wake (checked below).
        {kTimerSleep, nullptr},
        // A new investigatory period (checked below).
        {kTimerInvestigatoryAchievement, nullptr},
    };
    for (const Case& c : cases) {
        // A new director for each case makes its stop requests count from zero.
        PlayerDirectorFixture director;
        // Gives the sleep timer a running routine to stop. What starting it records is cleared on
        // the next line, so the call list holds only the timer's action.
        director.Run(RoutineKind::kSleep);
        standins::Clear();
        // Any value but 0 would do: the investigatory action sets it to 0, and the other kinds
        // must leave it at 7.
        InvestigatoryAchievement::SetGrantedXp(7);
        // Started 15 seconds ago with a length of 10, the timer is 5 seconds overdue, so a single
        // pass runs it out.
        GameTime::CreateEventTimer(c.kind, 10, g_gameTimeNow - 15, "bread", 0);
        GameTime::Update(standins::GetFakePlayerSource(), director.Routines());
        EXPECT_EQ(GameTime::GetTimerCount(), 0) << c.kind;
        if (c.expected)
            EXPECT_EQ(standins::Calls(), std::vector<std::string>{c.expected}) << c.kind;
        else
            EXPECT_TRUE(standins::Calls().empty()) << c.kind;
        EXPECT_EQ(InvestigatoryAchievement::GetGrantedXp(), c.kind == kTimerInvestigatoryAchievement ? 0 : 7)
            << c.kind;
        EXPECT_EQ(director.StopRequests(RoutineKind::kSleep), c.kind == kTimerSleep ? 1 : 0) << c.kind;
    }
    // This value is global and the fixture does not reset it.
    InvestigatoryAchievement::SetGrantedXp(0);
}

TEST_F(GameTimeTest, ANotStartedTimerStartsAtTheFirstPass)
{
    // The start time of 0 means not started, so the full 30 seconds remain even after the clock
    // has moved by 100. The first pass writes the present time, 1100, as the start and does not
    // run the timer out.
    const int32_t id = GameTime::CreateEventTimer(kTimerSleep, 30, 0, "sleep", 0);
    g_gameTimeNow += 100;
    EXPECT_EQ(GameTime::GetTimeRemaining(id), 30);
    GameTime::Update(standins::GetFakePlayerSource(), PlayerRoutines::None());
    EXPECT_EQ(GameTime::GetEventTimer(id)->starttime, g_gameTimeNow);
    EXPECT_EQ(GameTime::GetTimeRemaining(id), 30);
}

TEST_F(GameTimeTest, LengthsOfZeroOrLessRunOutAtTheFirstPass)
{
    GameTime::StartEventTimer(kTimerInvestigatoryAchievement, 0, "day", 0);
    GameTime::StartEventTimer(kTimerInvestigatoryAchievement, -1, "night", 0);
    InvestigatoryAchievement::SetGrantedXp(7);
    // At 1002 the two timers stand at 1000 + 0 - 1002 = -2 and 1000 - 1 - 1002 = -3, so one pass
    // ends both.
    g_gameTimeNow += 2;
    GameTime::Update(standins::GetFakePlayerSource(), PlayerRoutines::None());
    EXPECT_EQ(GameTime::GetTimerCount(), 0);
    EXPECT_EQ(InvestigatoryAchievement::GetGrantedXp(), 0);
}

// A generator timer that other timers' actions act on.
namespace {
// Id of the timer that DestroyVictim removes; the test sets it before the pass.
int32_t g_victim = -1;
// Called as a record hook while the trading timer's action is running, so the timer list changes
// in the middle of Update's pass.
void DestroyVictim(const std::string& entry)
{
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    if (entry.rfind("Tumbo::ApplyTimedItem", 0) == 0)
        GameTime::DestroyEventTimer(g_victim);
}
} // namespace

TEST_F(GameTimeTest, AnActionThatDestroysAnotherTimerLeavesThePassValid)
{
    // The first three timers have length 0 and are due in the same pass. The trading timer is
    // created first, so its action destroys the sleep timer before that one's turn. The pass must
    // still reach the animal timer behind the gap and leave the 100 second repair alone.
    GameTime::StartEventTimer(kTimerTrading, 0, "bread", 0);
    g_victim = GameTime::StartEventTimer(kTimerSleep, 0, "sleep", 0);
    GameTime::StartEventTimer(kTimerAnimalBehaviour, 0, "hen", 0);
    const int32_t later = GameTime::StartEventTimer(kTimerRepair, 100, "axe", 0);
    standins::SetRecordHook(DestroyVictim);
    GameTime::Update(standins::GetFakePlayerSource(), PlayerRoutines::None());
    standins::SetRecordHook(nullptr);
    // The sleep timer was destroyed before its turn: it never ran.
    EXPECT_EQ(standins::Calls(), std::vector<std::string>{"Tumbo::ApplyTimedItem(bread)"});
    EXPECT_EQ(GameTime::GetTimerCount(), 1);
    EXPECT_EQ(GameTime::GetTimeRemaining(later), 100);
}

TEST_F(GameTimeTest, ExpiringAtOnceFinishesTheTimerWithZero)
{
    const int32_t id = GameTime::StartEventTimer(kTimerInvestigatoryAchievement, 86400, "day", 0);
    InvestigatoryAchievement::SetGrantedXp(7);
    EXPECT_EQ(GameTime::GetTimeRemaining(id), 86400);
    // Neither a pass nor a move of the clock is needed: the action has run and the timer is gone
    // when the call returns.
    GameTime::ExpireEventTimer(id, standins::GetFakePlayerSource(), PlayerRoutines::None());
    EXPECT_EQ(InvestigatoryAchievement::GetGrantedXp(), 0);
    EXPECT_EQ(GameTime::GetTimerCount(), 0);
}

TEST_F(GameTimeTest, SortingPutsTheSoonestFirstAndAnEmptyListAddsNothing)
{
    std::vector<EventTimer*> sorted;
    GameTime::GetSortedEventTimers(sorted);
    EXPECT_TRUE(sorted.empty());
    GameTime::StartEventTimer(kTimerSleep, 300, "a", 0);
    GameTime::StartEventTimer(kTimerSleep, 100, "b", 0);
    GameTime::CreateEventTimer(kTimerSleep, 50, 0, "c", 0); // not started: 50 left
    GameTime::StartEventTimer(kTimerSleep, 200, "d", 0);
    // The seconds left are 50 for c, 100 for b, 200 for d and 300 for a, so the order follows
    // remaining time and not creation.
    GameTime::GetSortedEventTimers(sorted);
    std::vector<std::string> names;
    for (const EventTimer* timer : sorted)
        names.emplace_back(timer->name.CStr());
    EXPECT_EQ(names, (std::vector<std::string>{"c", "b", "d", "a"}));
}

TEST_F(GameTimeTest, SplitDurationGivesDaysHoursMinutesSeconds)
{
    struct Case {
        int64_t seconds;
        int32_t days, hours, minutes, secs;
    };
    // 90061 is 86400 + 3600 + 60 + 1, one of each unit. A negative duration counts as zero, and
    // days are the largest unit, so 40 days stay 40.
    const Case cases[] = {
        {90061, 1, 1, 1, 1}, {-5, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, {86399, 0, 23, 59, 59}, {3600 * 24 * 40, 40, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // Starting at -1 exposes an output that is never written, even where 0 is expected.
        int32_t d = -1, h = -1, m = -1, s = -1;
        GameTime::SplitDuration(c.seconds, &d, &h, &m, &s);
        EXPECT_EQ(d, c.days) << c.seconds;
        EXPECT_EQ(h, c.hours) << c.seconds;
        EXPECT_EQ(m, c.minutes) << c.seconds;
        EXPECT_EQ(s, c.secs) << c.seconds;
    }
}

TEST_F(GameTimeTest, SavingWritesSixArraysInOrderWithTheirKeys)
{
    TavDictionary document;
    // With no timers at all, the six groups are still written, each as an empty array.
    GameTime::SaveTimers(document.GetRoot());
    const TavDictionaryEntry* timers = Child(document.GetRoot(), "timers");
    ASSERT_NE(timers, nullptr);
    const std::vector<std::string> groups = {
        "timers_trading",         "timers_repair", "timers_resourcegenerator",
        "timers_animalbehaviour", "timers_sleep",  "timers_investigatoryachievement"};
    EXPECT_EQ(ChildNames(timers), groups);
    for (const std::string& group : groups) {
        const TavDictionaryEntry* array = Child(timers, group.c_str());
        ASSERT_NE(array, nullptr);
        EXPECT_EQ(array->type, kTavDictionaryArray);
        EXPECT_EQ(TavDictionaryEntry::GetEntryByIndex(array, 0), nullptr);
    }

    // One timer with a different number in each field. The 7 is stored as a plain integer entry,
    // and the keys must come in the order checked below.
    GameTime::CreateEventTimer(kTimerSleep, 30, 7, "sleep", 4);
    TavDictionary second;
    GameTime::SaveTimers(second.GetRoot());
    const TavDictionaryEntry* sleep =
        TavDictionaryEntry::GetEntryByIndex(Child(Child(second.GetRoot(), "timers"), "timers_sleep"), 0);
    ASSERT_NE(sleep, nullptr);
    EXPECT_EQ(ChildNames(sleep), (std::vector<std::string>{"starttime", "timelength", "flags", "name"}));
    EXPECT_EQ(Child(sleep, "starttime")->type, kTavDictionaryInt);
    EXPECT_EQ(Child(sleep, "starttime")->intValue, 7);
}

TEST_F(GameTimeTest, ALoadRestoresEveryTimerAndTheAnimalTimersComeLast)
{
    // Past 2^31: the clock and the saved times are 64-bit.
    g_gameTimeNow = (int64_t{1} << 31) + 100;
    // Created first, yet expected to have the highest id after loading. A load gives out ids group
    // by group and takes the animal group last, although it is saved before the sleep and
    // investigatory groups.
    GameTime::CreateEventTimer(kTimerAnimalBehaviour, 40, g_gameTimeNow, "hen", 0);
    GameTime::CreateEventTimer(kTimerTrading, 50, g_gameTimeNow - 10, "bread", 2);
    GameTime::CreateEventTimer(kTimerGeneratedResource, 60, g_gameTimeNow, "honey", 0);
    GameTime::CreateEventTimer(kTimerInvestigatoryAchievement, 86400, g_gameTimeNow, "day", 0);
    TavDictionary document;
    GameTime::SaveTimers(document.GetRoot());
    TavStringT text;
    // Going through text and parsing it again shows that times above 2^31 survive both steps, not
    // just storage in a dictionary.
    document.ToString(&text, document.GetRoot(), 1);

    TavDictionary reread;
    ASSERT_EQ(reread.LoadFromString(text, nullptr), 1);
    // The load replaces the list, so the four timers found below are the restored ones and not
    // additions to the originals.
    GameTime::LoadTimers(reread.GetRoot());
    std::vector<EventTimer*> all;
    g_gameTimeNow -= 1000; // sort by creation is not asked; read back by id order
    GameTime::GetSortedEventTimers(all);
    ASSERT_EQ(all.size(), 4u);
    const int32_t bread = GameTime::FindEventTimer(kTimerTrading, "bread");
    const int32_t honey = GameTime::FindEventTimer(kTimerGeneratedResource, "honey");
    const int32_t day = GameTime::FindEventTimer(kTimerInvestigatoryAchievement, "day");
    const int32_t hen = GameTime::FindEventTimer(kTimerAnimalBehaviour, "hen");
    EXPECT_LT(bread, honey);
    EXPECT_LT(honey, day);
    EXPECT_LT(day, hen);
    const EventTimer* restored = GameTime::GetEventTimer(bread);
    // The bread timer was created 10 seconds before the clock's 2^31 + 100.
    EXPECT_EQ(restored->starttime, (int64_t{1} << 31) + 90);
    EXPECT_EQ(restored->timelength, 50);
    EXPECT_EQ(restored->flags, 2);
    EXPECT_EQ(GameTime::GetEventTimer(hen)->starttime, (int64_t{1} << 31) + 100);
}

TEST_F(GameTimeTest, ALoadSkipsMissingGroupsAndMalformedTimersAndReplacesTheList)
{
    QueueRepairs();
    // This timer must be gone after the load, which replaces the list and does not merge into it.
    GameTime::StartEventTimer(kTimerSleep, 600, "old", 0);
    TavDictionary document;
    TavDictionaryEntry* timers = document.AddObject(document.GetRoot(), "timers");
    TavDictionaryEntry* repair = document.AddArray(timers, "timers_repair");
    TavDictionaryEntry* good = document.AddObject(repair, "");
    // Floats are accepted and cut towards zero: 900.75 becomes 900, and the flags 1.9 become 1.
    document.AddFloat(good, "starttime", 900.75f);
    document.AddInt(good, "timelength", 50);
    document.AddFloat(good, "flags", 1.9f);
    document.AddStringUtf8(good, "name", "sword");
    // The same kind and name a second time: the earlier entry wins, so the sword keeps start 900
    // and length 50.
    TavDictionaryEntry* duplicate = document.AddObject(repair, "");
    document.AddInt(duplicate, "starttime", 1);
    document.AddInt(duplicate, "timelength", 1);
    document.AddInt(duplicate, "flags", 0);
    document.AddStringUtf8(duplicate, "name", "sword");
    // Without a name the timer is skipped, although its numbers are valid.
    TavDictionaryEntry* noName = document.AddObject(repair, "");
    document.AddInt(noName, "starttime", 1);
    document.AddInt(noName, "timelength", 1);
    document.AddInt(noName, "flags", 0);
    // A length given as text makes the whole timer invalid; it is not read as zero.
    TavDictionaryEntry* textLength = document.AddObject(repair, "");
    document.AddInt(textLength, "starttime", 1);
    document.AddStringUtf8(textLength, "timelength", "long");
    document.AddInt(textLength, "flags", 0);
    document.AddStringUtf8(textLength, "name", "axe");
    // A bare number where an object belongs is skipped as well.
    document.AddInt(repair, "", 5);
    GameTime::LoadTimers(document.GetRoot());

    ASSERT_EQ(GameTime::GetTimerCount(), 1);
    const EventTimer* sword = GameTime::GetEventTimer(GameTime::FindEventTimer(kTimerRepair, "sword"));
    ASSERT_NE(sword, nullptr);
    EXPECT_EQ(sword->starttime, 900);
    EXPECT_EQ(sword->timelength, 50);
    EXPECT_EQ(sword->flags, 1);

    // Overdue at load: runs out at the first pass with a negative remainder.
    GameTime::Update(standins::GetFakePlayerSource(), PlayerRoutines::None());
    EXPECT_EQ(standins::CallsStartingWith("SubScreenInventory::CloseLargePopup"),
              std::vector<std::string>{"SubScreenInventory::CloseLargePopup(sword)"});
    // The sword ended at 900 + 50 = 950, 50 seconds before the clock's 1000, so the axe's 100
    // second repair begins with 50 left.
    EXPECT_EQ(AxeRemaining(), 50);

    TavDictionary empty;
    GameTime::StartEventTimer(kTimerSleep, 600, "old", 0);
    // A document without a timers entry still empties the list, which holds the axe's repair and
    // the new sleep timer at this point.
    GameTime::LoadTimers(empty.GetRoot());
    EXPECT_EQ(GameTime::GetTimerCount(), 0);
}

TEST_F(GameTimeTest, AGeneratorTimerStaysAndRunsOutEveryPassUntilDestroyed)
{
    const int32_t id = GameTime::StartEventTimer(kTimerGeneratedResource, 5, "honey", 0);
    const int32_t other = GameTime::StartEventTimer(kTimerSleep, 100, "sleep", 0);
    g_gameTimeNow += 5;
    // The passes run at 1005, 1006 and 1007, and the clock ends at 1008. The generator timer is
    // due in each of them but is kept, reaching 1000 + 5 - 1008 = -3, while the sleep timer has
    // 1100 - 1008 = 92 left.
    for (int i = 0; i < 3; ++i) {
        GameTime::Update(standins::GetFakePlayerSource(), PlayerRoutines::None());
        g_gameTimeNow += 1;
    }
    EXPECT_EQ(GameTime::GetTimeRemaining(id), -3);
    EXPECT_EQ(GameTime::GetTimeRemaining(other), 92);
    GameTime::DestroyEventTimer(id);
    GameTime::Update(standins::GetFakePlayerSource(), PlayerRoutines::None());
    EXPECT_EQ(GameTime::GetEventTimer(id), nullptr);
}

TEST_F(GameTimeTest, ExpiringAGeneratorTimerKeepsItWithLengthZero)
{
    const int32_t id = GameTime::StartEventTimer(kTimerGeneratedResource, 500, "honey", 0);
    // Timers of other kinds are removed when expired. A generator timer stays and has its length
    // cut from 500 to 0, so it is due at once, and the following pass keeps it too.
    GameTime::ExpireEventTimer(id, standins::GetFakePlayerSource(), PlayerRoutines::None());
    ASSERT_NE(GameTime::GetEventTimer(id), nullptr);
    EXPECT_EQ(GameTime::GetEventTimer(id)->timelength, 0);
    GameTime::Update(standins::GetFakePlayerSource(), PlayerRoutines::None());
    EXPECT_EQ(GameTime::GetEventTimer(id)->timelength, 0);
}

TEST_F(GameTimeTest, TheSoonestRemainingTimeOfAllTimers)
{
    int64_t soonest = 77;
    // With no timers the call returns false and leaves the output alone, so the caller's 77
    // survives.
    EXPECT_FALSE(GameTime::GetSoonestTimeRemaining(&soonest));
    EXPECT_EQ(soonest, 77);
    GameTime::StartEventTimer(kTimerSleep, 300, "a", 0);
    GameTime::StartEventTimer(kTimerRepair, 120, "b", 0);
    g_gameTimeNow += 20;
    ASSERT_TRUE(GameTime::GetSoonestTimeRemaining(&soonest));
    // At 1020 the sleep timer has 280 seconds left and the repair timer 100; the kind plays no
    // part in the choice.
    EXPECT_EQ(soonest, 100);
}

// Saved times at the ends of the 64-bit range: the remaining time stops at
// the range's ends instead of wrapping, so a far-future timer waits and a
// far-past one runs out.
TEST_F(GameTimeTest, SavedTimesAtTheEndsOfTheRangeNeitherWrapNorOverflow)
{
    TavDictionary document;
    TavDictionaryEntry* timers = document.AddObject(document.GetRoot(), "timers");
    TavDictionaryEntry* sleep = document.AddArray(timers, "timers_sleep");
    const struct {
        const char* name;
        int64_t start;
        int64_t length;
    } saved[] = {{"future", INT64_MAX, INT64_MAX}, {"past", 1, INT64_MIN}, {"early", INT64_MIN, 10}};
    for (const auto& timer : saved) {
        TavDictionaryEntry* object = document.AddObject(sleep, "");
        // Start and length need the 64-bit form, since these values do not fit an ordinary 32-bit
        // integer entry.
        document.AddInt64(object, "starttime", timer.start);
        document.AddInt64(object, "timelength", timer.length);
        document.AddInt(object, "flags", 0);
        document.AddStringUtf8(object, "name", timer.name);
    }
    GameTime::LoadTimers(document.GetRoot());
    ASSERT_EQ(GameTime::GetTimerCount(), 3);
    // Start plus length stops at INT64_MAX, and only then is the clock's 1000 taken off.
    EXPECT_EQ(GameTime::GetTimeRemaining(GameTime::FindEventTimer(kTimerSleep, "future")), INT64_MAX - 1000);
    // The sum 1 + INT64_MIN still fits, but taking off 1000 would pass the lower end, so the
    // result stops at INT64_MIN. The early timer reaches the same limit from INT64_MIN + 10.
    EXPECT_EQ(GameTime::GetTimeRemaining(GameTime::FindEventTimer(kTimerSleep, "past")), INT64_MIN);
    EXPECT_EQ(GameTime::GetTimeRemaining(GameTime::FindEventTimer(kTimerSleep, "early")), INT64_MIN);
    std::vector<EventTimer*> sorted;
    GameTime::GetSortedEventTimers(sorted);
    ASSERT_EQ(sorted.size(), 3u);
    EXPECT_STREQ(sorted.back()->name.CStr(), "future");
    // Wrapped arithmetic could turn the two past timers into distant future ones. Here this pass
    // runs both out and leaves the future timer waiting.
    GameTime::Update(standins::GetFakePlayerSource(), PlayerRoutines::None());
    ASSERT_EQ(GameTime::GetTimerCount(), 1);
    EXPECT_TRUE(GameTime::HasEventTimer(kTimerSleep, "future"));
}
