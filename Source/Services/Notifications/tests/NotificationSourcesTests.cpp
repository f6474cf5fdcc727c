/*
 * Tests how game state becomes reminders and how a situation that fell due while the player was
 * away is applied. A test sets timers, random numbers, sleep or quest values in the fake game,
 * calls one of the Add methods and compares the schedule; these methods do not apply the rules, so
 * offsets under the 300 s minimum stay. Situation picks also go to "Situations.json", which
 * ApplyDueSituation reads and deletes, reporting through the registered handler into g_situations.
 */
#include "NotificationsFixture.h"

#include "TavDictionary.h"

#include <string>
#include <vector>

namespace {

using notificationtest::Manager;
using notificationtest::Game;
using notificationtest::kNow;
using Records = std::vector<std::pair<std::string, int64_t>>;

// Reminders are built from these by name: situation "A" uses the entry "A" but stands in the
// schedule under its key "situation_A". A name without an entry, such as "resource_nut", gives no
// reminder.
const char* const kTemplates = R"({
  "A": {"key":"situation_A","data":{"gamestate":{"situation":"A"}}},
  "B": {"key":"situation_B","data":{"gamestate":{"situation":"B"}}},
  "C": {"key":"situation_C","data":{"gamestate":{"situation":"C"}}},
  "D": {"key":"situation_D","data":{"gamestate":{"situation":"D"}}},
  "E": {"key":"situation_E","data":{"gamestate":{"situation":"E"}}},
  "sleep": {"key":"sleep"},
  "resource_egg": {"key":"resource_egg"},
  "repair_tr_Dummy": {"key":"repair_tr_Dummy"},
  "repair_gen_Fluff": {"key":"repair_gen_Fluff"},
  "repair_AllItemsFixed": {"key":"repair_AllItemsFixed"},
  "questFreeToSkip": {"key":"questFreeToSkip"}
})";

// Kind 1 serves below for repairs and kind 2 for resource generators. The remaining time is in
// seconds from now and may be negative.
NotificationTimer Timer(int32_t kind, const char* name, int64_t remaining)
{
    NotificationTimer timer;
    timer.kind = kind;
    timer.name.AssignCString(name);
    timer.remaining = remaining;
    return timer;
}

std::vector<std::string> g_situations;

void RecordAppliedSituation(const TavDictionaryEntry* data)
{
    const TavDictionaryEntry* name = TavDictionaryEntry::GetEntryFromPath(data, "gamestate|situation", 1);
    TavStringT text;
    if (name)
        TavDictionaryEntry::GetString(name, &text);
    // Appended even when the path is missing, so an unexpected call still shows in the list.
    g_situations.emplace_back(text.CStr());
}

class NotificationSourcesTest : public notificationtest::NotificationsTest {
protected:
    void SetUp() override
    {
        NotificationsTest::SetUp();
        g_situations.clear();
    }
    void StartWith(const std::string& config) { Start(config, kTemplates); }

    // The "situations" of the saved file: key and due time relative to now.
    Records SavedSituations()
    {
        Records out;
        const std::string text = ReadDocument("Situations.json");
        TavDictionary file;
        EXPECT_TRUE(file.LoadFromString(text.c_str(), text.size(), nullptr));
        const TavDictionaryEntry* list = TavDictionaryEntry::GetEntry(file.GetRoot(), "situations", 1);
        EXPECT_NE(list, nullptr);
        // Keeps the order of the file, which is the pick order and not that of the due times.
        for (const TavDictionaryEntry* e = TavDictionaryEntry::GetEntryByIndex(list, 0); e;
             e = TavDictionaryEntry::GetNext(e)) {
            TavStringT key;
            TavDictionaryEntry::GetString(TavDictionaryEntry::GetEntry(e, "key", 1), &key);
            out.emplace_back(key.CStr(), TavDictionaryEntry::GetEntry(e, "dueTime", 1)->intValue - kNow);
        }
        return out;
    }
};

// Picks start at r mod n and go on to the next name not picked yet; the i-th
// offset belongs to the i-th pick.
TEST_F(NotificationSourcesTest, SituationsArePickedWithoutRepeatsAndTakeTheOffsetsInPickOrder)
{
    struct Case {
        const char* name;
        const char* config;
        // With 7, 7, 2 and five names, 7 mod 5 = 2 picks C, the second 7 finds C taken and goes on
        // to D, and 2 finds both taken and picks E. With 4, 9, 0, the 9 finds E taken and wraps
        // around to A, and the 0 goes on from A to B.
        std::vector<uint32_t> randoms;
        Records expected;
    } const cases[] = {
        {"five names, three due times", R"({"situationDueTimes":[100,200,300],"tumboSituations":["A","B","C","D","E"]})",
         {7, 7, 2}, {{"situation_C", 100}, {"situation_D", 200}, {"situation_E", 300}}},
        {"picks wrap around", R"({"situationDueTimes":[300,200,100],"tumboSituations":["A","B","C","D","E"]})",
         {4, 9, 0}, {{"situation_E", 300}, {"situation_A", 200}, {"situation_B", 100}}},
        {"two names, three due times", R"({"situationDueTimes":[100,200,300],"tumboSituations":["A","B"]})",
         {1, 1, 1}, {{"situation_B", 100}, {"situation_A", 200}}},
        {"no due times", R"({"tumboSituations":["A","B"]})", {0}, {}},
        {"no names", R"({"situationDueTimes":[100]})", {0}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartWith(c.config);
        Game().randoms = c.randoms;
        // The fake game lives on from case to case, so reading has to start again at the first
        // number.
        Game().nextRandom = 0;
        Manager().AddSituationNotifications();
        // A "situations" list is expected in the file even when nothing was picked, since
        // SavedSituations checks that it exists.
        EXPECT_EQ(SavedSituations(), c.expected);
        Records sorted = c.expected;
        std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
        EXPECT_EQ(notificationtest::Schedule(), sorted);
        Manager().Deinitialise();
    }
}

// The two limits treat 1200 s differently: a single repair counts from exactly 1200 s, while the
// queue needs more than 1200 s and more than one item.
TEST_F(NotificationSourcesTest, TimersAddReminders)
{
    struct Case {
        const char* name;
        std::vector<NotificationTimer> timers;
        int32_t queueCount;
        int64_t queueSeconds;
        Records expected;
    } const cases[] = {
        {"a repair with 1199 s left", {Timer(1, "dummy_1", 1199)}, 0, 0, {}},
        {"a repair with 1200 s left", {Timer(1, "dummy_1", 1200)}, 0, 0, {{"repair_tr_Dummy", 1200}}},
        {"a repair of an item without an object spec", {Timer(1, "unknown", 5000)}, 0, 0, {}},
        {"a general repair", {Timer(1, "fluff_1", 5000)}, 0, 0, {{"repair_gen_Fluff", 5000}}},
        {"a queue of two done in 1200 s", {}, 2, 1200, {}},
        {"a queue of two done in 1201 s", {}, 2, 1201, {{"repair_AllItemsFixed", 1201}}},
        {"a queue of one", {}, 1, 99999, {}},
        {"a resource generator", {Timer(2, "egg", 30)}, 0, 0, {{"resource_egg", 30}}},
        {"an overdue generator", {Timer(2, "egg", -1)}, 0, 0, {}},
        {"a generator without a template", {Timer(2, "nut", 30)}, 0, 0, {}},
        {"another kind", {Timer(4, "egg", 30)}, 0, 0, {}},
    };
    StartWith("{}");
    // The repair name replaces the item id in the key, and the training list decides the middle
    // part: "dummy_1" gives "repair_tr_Dummy", while "fluff_1" is not listed and gives
    // "repair_gen_Fluff".
    Game().repairNames = {{"dummy_1", "Dummy"}, {"fluff_1", "Fluff"}};
    Game().trainingItems = {"dummy_1"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Manager().ClearSchedule();
        Game().timers = c.timers;
        Game().repairQueueCount = c.queueCount;
        Game().repairQueueSeconds = c.queueSeconds;
        // Both sources run in each case, so a timer meant for one of them must add nothing through
        // the other.
        Manager().AddResourceNotifications();
        Manager().AddRepairNotifications();
        EXPECT_EQ(notificationtest::Schedule(), c.expected);
    }
    // Without a profile no repair reminder at all.
    Manager().ClearSchedule();
    Game().hasProfile = false;
    Game().timers = {Timer(1, "dummy_1", 5000)};
    Game().repairQueueCount = 2;
    Game().repairQueueSeconds = 5000;
    Manager().AddRepairNotifications();
    EXPECT_TRUE(Manager().GetSchedule().empty());
}

TEST_F(NotificationSourcesTest, SleepAndQuestSkipReminders)
{
    StartWith(R"({"sleepRemindTime":5})");
    // The reminder is due 5 s after the last sleep: -10 + 5 is already past and adds nothing,
    // while -4 + 5 below leaves 1 s.
    Game().lastTimeSlept = kNow - 10;
    Manager().AddSleepNotification();
    EXPECT_TRUE(Manager().GetSchedule().empty());
    Game().lastTimeSlept = kNow - 4;
    Manager().AddSleepNotification();
    EXPECT_EQ(notificationtest::Schedule(), (Records{{"sleep", 1}}));
    Manager().ClearSchedule();
    Game().lastTimeSlept = 0;
    Manager().AddSleepNotification();
    EXPECT_TRUE(Manager().GetSchedule().empty());

    Game().hasQuest = true;
    Game().questFreeSkipTime = kNow + 7200;
    Manager().AddQuestSkipNotification();
    EXPECT_EQ(notificationtest::Schedule(), (Records{{"questFreeToSkip", 7200}}));
    Manager().ClearSchedule();
    // The skip time is still set, so the missing quest alone must stop the reminder.
    Game().hasQuest = false;
    Manager().AddQuestSkipNotification();
    EXPECT_TRUE(Manager().GetSchedule().empty());
}

// Three situations at ascending offsets were picked at the last rebuild.
TEST_F(NotificationSourcesTest, TheLatestSituationDueWhileAwayIsAppliedOnce)
{
    struct Case {
        const char* name;
        // The expiry counts from the last situation, due at 300: it is applied up to 300 + 259200
        // = 259500 s and no longer at 259501.
        int64_t back; // seconds after the rebuild
        std::vector<std::string> applied;
    } const cases[] = {
        {"back before the first is due", 50, {}},
        {"back when the first is due", 100, {"C"}},
        {"back between the second and the third", 250, {"D"}},
        {"back after the third", 300, {"E"}},
        {"within the expiry after the last", 300 + 259200, {"E"}},
        {"away longer than the expiry", 301 + 259200, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartWith(R"({"situationDueTimes":[100,200,300],"tumboSituations":["A","B","C","D","E"]})");
        Manager().RegisterSituation("situation", RecordAppliedSituation);
        // The fake game repeats this one number, so 2 mod 5 picks C, then D and E as the next free
        // names, due at 100, 200 and 300 s.
        Game().randoms = {2};
        Game().nextRandom = 0;
        Game().now = kNow;
        // The file must hold the times as picked: C is expected at 100 s, earlier than the 300 s
        // minimum of the schedule rules.
        Manager().RebuildSchedule();
        ASSERT_TRUE(HasDocument("Situations.json"));
        g_situations.clear();
        Manager().ApplyDueSituation(kNow + c.back);
        EXPECT_EQ(g_situations, c.applied);
        EXPECT_EQ(Manager().WasOpenedFromNotification(), !c.applied.empty());
        // Gone even when nothing was applied, so a situation that was not yet due, or had expired,
        // cannot be applied on a later return.
        EXPECT_FALSE(HasDocument("Situations.json"));
        // Only once: the file is gone.
        Manager().ApplyDueSituation(kNow + c.back);
        EXPECT_EQ(g_situations, c.applied);
        Manager().Deinitialise();
    }
}

TEST_F(NotificationSourcesTest, AnUnreadableSituationsFileAppliesNothingAndIsDeleted)
{
    StartWith("{}");
    Manager().RegisterSituation("situation", RecordAppliedSituation);
    // Text that does not parse, an empty list, an object in place of the list, and an array as the
    // root.
    for (const char* text : {"{broken", R"({"situations":[]})", R"({"situations":{}})", "[1]"}) {
        SCOPED_TRACE(text);
        WriteDocument("Situations.json", text);
        Manager().ApplyDueSituation(kNow);
        EXPECT_TRUE(g_situations.empty());
        EXPECT_FALSE(HasDocument("Situations.json"));
    }
}

} // namespace
