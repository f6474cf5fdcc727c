/*
 * Exercises the schedule rules directly: a test inserts records at offsets from kNow, runs
 * ApplyScheduleRules or Postpone, and compares what is left with an expected list. Add prepares a
 * record as the rules need it, and Rule and Settings change the limits of the running manager in
 * place. SetUp starts that manager, so limits are changed after it and before the passes run.
 * Written-out cases pin the boundary seconds; a generated schedule checks that the limits hold
 * together.
 */
#include "NotificationsFixture.h"

#include <functional>
#include <random>
#include <set>

namespace {

using notificationtest::Manager;
using notificationtest::kNow;
using Records = std::vector<std::pair<std::string, int64_t>>;

void Add(const std::string& key, int64_t offset)
{
    auto record = std::make_unique<NotificationData>();
    // The type is worked out from the key, so the key has to be set first. A key such as "zzz"
    // gets type -1, which has no TypeRule.
    record->key.AssignCString(key.c_str());
    record->type = Notifications::GetTypeOfKey(record->key);
    record->dueTime = kNow + offset;
    Manager().InsertScheduled(std::move(record));
}

class NotificationRulesTest : public notificationtest::NotificationsTest {
protected:
    void SetUp() override
    {
        NotificationsTest::SetUp();
        Start("{}", "{}");
    }
    Notifications::Settings& Settings() { return *Manager().GetSettings(); }
    // Refers into the live settings, so a change counts from the next pass. The type must be a
    // valid index, which the -1 of an unknown key is not.
    Notifications::TypeRule& Rule(int32_t type) { return Settings().types[type]; }
};

// Eleven resource reminders an hour apart from now + 1000 s, and one sleep
// reminder among them, all in window 0.
Records ElevenInADay()
{
    Records records;
    // An hour is well over the minimum gap of 600 s, and the last record, at 1000 + 36000 = 37000
    // s, still lies in the first 86400 s. The daily total of 10 is therefore the limit these
    // records exceed.
    for (int64_t i = 0; i < 10; ++i)
        records.emplace_back("resource_" + std::to_string(i), 1000 + 3600 * i);
    records.emplace_back("sleep", 1000 + 3600 * 10);
    return records;
}

struct RuleCase {
    const char* name;
    std::function<void(Notifications::Settings&)> configure;
    Records records;
    int32_t passes; // -1: until settled
    Records expected;
};

// A case either settles or runs an exact number of passes. The exact number holds a state that is
// not final: in the first case "sleep" has gone from 100 to 301 but still stands before
// "resource_a" at 200, and in the repair case 9990 and 10000 remain although they are closer than
// 600 s.
TEST_F(NotificationRulesTest, RulesMoveOrDropWhatBreaksALimit)
{
    using N = Notifications::Settings;
    const auto none = [](N&) {};
    // A window is 86400 s long and includes its last second: 86400 is in window 0, and 86401 is
    // the first second of window 1, where records moved to the next day land. Moves go one second
    // past the limit: a minimum of 300 gives 301, and a gap of 600 after 1000 gives 1601.
    const RuleCase cases[] = {
        {"a first record too soon moves to now + 301 s and keeps its place", none,
         {{"sleep", 100}, {"resource_a", 200}}, 1, {{"sleep", 301}, {"resource_a", 200}}},
        {"599 s apart, same type and order: the later gives way (no retries: dropped)", none,
         {{"resource_a", 1000}, {"resource_b", 1599}}, -1, {{"resource_a", 1000}}},
        {"599 s apart with a retry: the later moves to the earlier + 601 s",
         [](N& s) { s.types[Notifications::kTypeResource].retries = 1; },
         {{"resource_a", 1000}, {"resource_b", 1599}}, 1, {{"resource_a", 1000}, {"resource_b", 1601}}},
        {"600 s apart: nothing changes", none,
         {{"resource_a", 1000}, {"resource_b", 1600}}, -1, {{"resource_a", 1000}, {"resource_b", 1600}}},
        {"too close, the earlier less important: it moves behind the later",
         [](N& s) {
             s.types[Notifications::kTypeSleep].order = 0;
             s.types[Notifications::kTypeSleep].retries = 1;
             // A lower order means less important. Sleep at 1000 therefore loses to the resource
             // at 1100, although it is the earlier one, and goes to 1100 + 601 = 1701.
             s.types[Notifications::kTypeResource].order = 3;
         },
         {{"sleep", 1000}, {"resource_a", 1100}}, 1, {{"resource_a", 1100}, {"sleep", 1701}}},
        {"eleven in window 0 over a limit of 10: the least important moves to now + 86401 s",
         [](N& s) {
             s.types[Notifications::kTypeResource].order = 2;
             s.types[Notifications::kTypeSleep].retries = 1;
         },
         ElevenInADay(), -1,
         [] {
             Records r = ElevenInADay();
             r.back() = {"sleep", 86401};
             return r;
         }()},
        {"eleven in window 0 and no retries left: the least important is dropped",
         [](N& s) { s.types[Notifications::kTypeResource].order = 2; }, ElevenInADay(), -1,
         [] {
             Records r = ElevenInADay();
             r.pop_back();
             return r;
         }()},
        {"one a day of the type: the later moves to the next window",
         [](N& s) {
             s.types[Notifications::kTypeResource].maxPerDay = 1;
             s.types[Notifications::kTypeResource].retries = 1;
         },
         {{"resource_a", 1000}, {"resource_b", 5000}}, -1, {{"resource_a", 1000}, {"resource_b", 86401}}},
        {"the end of window 0 is not in window 1",
         [](N& s) { s.types[Notifications::kTypeResource].maxPerDay = 1; },
         {{"resource_a", 86400}, {"resource_b", 87100}}, -1, {{"resource_a", 86400}, {"resource_b", 87100}}},
        {"one a day of the type and no retries: the later is dropped",
         [](N& s) { s.types[Notifications::kTypeResource].maxPerDay = 1; },
         {{"resource_a", 1000}, {"resource_b", 5000}}, -1, {{"resource_a", 1000}}},
        {"all repairs done at T: the singles at T and T + 10 go, the one at T - 10 stays", none,
         {{"repair_tr_Dummy", 9990}, {"repair_AllItemsFixed", 10000}, {"repair_gen_Fluff", 10000},
          {"repair_tr_Ball", 10010}},
         2, {{"repair_tr_Dummy", 9990}, {"repair_AllItemsFixed", 10000}}},
        {"a key of no type gives way to the least important known type, retries or not",
         [](N& s) { s.types[Notifications::kTypeResource].retries = 5; },
         {{"zzz", 1000}, {"resource_a", 1100}}, -1, {{"resource_a", 1100}}},
        {"a key of no type has no daily limit of its own",
         [](N& s) { s.types[Notifications::kTypeResource].maxPerDay = 0; },
         {{"zzz1", 1000}, {"zzz2", 5000}, {"zzz3", 9000}}, -1, {{"zzz1", 1000}, {"zzz2", 5000}, {"zzz3", 9000}}},
        {"a key of no type counts against the daily total and goes first",
         [](N& s) {
             // Three records stand against a total of 2, and the one of no type is dropped
             // although the resource records have retries left.
             s.maxNotificationsPerDay = 2;
             s.types[Notifications::kTypeResource].retries = 3;
         },
         {{"resource_a", 1000}, {"zzz", 5000}, {"resource_b", 9000}}, -1,
         {{"resource_a", 1000}, {"resource_b", 9000}}},
    };
    for (const RuleCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one manager, so the records and settings of the last case must go before
        // the next one is configured.
        Manager().ClearSchedule();
        Settings() = Notifications::Settings();
        c.configure(Settings());
        for (const auto& [key, offset] : c.records)
            Add(key, offset);
        if (c.passes < 0) {
            ASSERT_TRUE(notificationtest::Settle());
        } else {
            // False means the pass still found something to do, so a case that settled too early
            // fails here.
            for (int32_t i = 0; i < c.passes; ++i)
                EXPECT_FALSE(Manager().ApplyScheduleRules());
        }
        EXPECT_EQ(notificationtest::Schedule(), c.expected);
    }
}

// With two retries the moves to 2000 and 3000 succeed and raise moveCount to 2. The third Postpone
// finds no retry left and removes the record instead of moving it to 4000.
TEST_F(NotificationRulesTest, ARecordMayBeMovedAsOftenAsItsTypeAllowsThenItIsDropped)
{
    Rule(Notifications::kTypeResource).retries = 2;
    Add("resource_a", 1000);
    // A move keeps the same object, so this pointer stays good through the first two calls. After
    // the third the schedule no longer holds the record, and the pointer must not be read.
    const NotificationData* record = Manager().GetSchedule()[0].get();
    Manager().Postpone(const_cast<NotificationData*>(record), kNow + 2000);
    Manager().Postpone(const_cast<NotificationData*>(record), kNow + 3000);
    ASSERT_EQ(notificationtest::Schedule(), (Records{{"resource_a", 3000}}));
    EXPECT_EQ(record->moveCount, 2);
    Manager().Postpone(const_cast<NotificationData*>(record), kNow + 4000);
    EXPECT_TRUE(Manager().GetSchedule().empty());
}

TEST_F(NotificationRulesTest, AnEmptyScheduleIsSettled)
{
    EXPECT_TRUE(Manager().ApplyScheduleRules());
}

TEST_F(NotificationRulesTest, EqualDueTimesKeepTheirInsertionOrder)
{
    Add("resource_a", 1000);
    Add("resource_b", 1000);
    Add("sleep", 500);
    EXPECT_EQ(notificationtest::Schedule(), (Records{{"sleep", 500}, {"resource_a", 1000}, {"resource_b", 1000}}));
}

// Two hundred reminders of every type and of none, at random times over a
// week, with retries: the rules settle, and the settled schedule keeps every
// limit.
TEST_F(NotificationRulesTest, AGeneratedScheduleOfTwoHundredSettlesWithinEveryLimit)
{
    std::mt19937 random(132);
    for (int32_t type = 0; type < Notifications::kTypeCount; ++type) {
        Rule(type).retries = static_cast<uint8_t>(random() % 4);
        Rule(type).maxPerDay = static_cast<uint8_t>(1 + random() % 4);
        Rule(type).order = static_cast<uint8_t>(random() % 8);
    }
    const char* keys[] = {"questFreeToSkip", "situation_A", "questPause", "repair_AllItemsFixed",
                          "repair_tr_Dummy", "repair_gen_Fluff", "resource_egg", "sleep", "zzz"};
    // Two hundred records in seven days are about 28 a day against a total of 10, so the rules
    // have plenty to move or drop. The modulus 9 must match the length of keys.
    for (int32_t i = 0; i < 200; ++i)
        Add(keys[random() % 9], static_cast<int64_t>(random() % (7 * 86400)));
    ASSERT_TRUE(notificationtest::Settle());

    const Notifications::Settings& s = Settings();
    const auto schedule = notificationtest::Schedule();
    ASSERT_FALSE(schedule.empty());
    EXPECT_GE(schedule.front().second, s.minNotificationTime);
    std::map<int64_t, int32_t> perDay;
    std::map<std::pair<int64_t, int32_t>, int32_t> perTypeDay;
    for (size_t i = 0; i < schedule.size(); ++i) {
        if (i > 0)
        {
            EXPECT_GE(schedule[i].second - schedule[i - 1].second, s.minNotificationsDelta);
        }
        const int64_t after = schedule[i].second;
        // The window's last second belongs to it: 86400 gives 0, 86401 gives 86400 / 86400 = 1,
        // and 172800 gives 172799 / 86400 = 1.
        const int64_t day = after <= 86400 ? 0 : (after - 1) / 86400;
        ++perDay[day];
        const int32_t type = Notifications::GetTypeOfKey(schedule[i].first.c_str());
        // A key of no type counts towards the day's total but has no limit of its own to be
        // checked.
        if (type >= 0)
            ++perTypeDay[{day, type}];
    }
    for (const auto& [day, count] : perDay)
        EXPECT_LE(count, s.maxNotificationsPerDay) << "day " << day;
    for (const auto& [dayType, count] : perTypeDay)
        EXPECT_LE(count, s.types[dayType.second].maxPerDay) << "day " << dayType.first << " type " << dayType.second;
}

} // namespace
