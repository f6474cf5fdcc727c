/*
 * Tests the manager from end to end: reading its configuration, rebuilding the schedule for the
 * device, and handling notifications that arrive. A rebuild takes game state through templates and
 * rules to the fake device and to "notifications.json", which the analytics queries read back. An
 * arriving payload becomes the current notification and goes to the handlers registered for its
 * key, which leave their traces in g_dispatched. Tests call Start before they register handlers;
 * one leaves Start out to check a manager that was never initialised.
 */
#include "NotificationsFixture.h"

#include "TavAppCallback.h"
#include "TavDictionary.h"
#include "TavNotifications.h"

#include <string>
#include <vector>

namespace {

using notificationtest::Manager;
using notificationtest::Game;
using notificationtest::kNow;

// Forty resource timers 700 s apart from now + 1000 s, with a template each.
std::string FortyTemplates()
{
    // The result looks like {"resource_r0":{"key":"resource_r0","message":"m0"},...}. The number
    // in the message lets the test match each text to its timer.
    std::string text = "{";
    for (int32_t i = 0; i < 40; ++i)
        text += (i ? "," : "") + std::string("\"resource_r") + std::to_string(i) + "\":{\"key\":\"resource_r" +
                std::to_string(i) + "\",\"message\":\"m" + std::to_string(i) + "\"}";
    return text + "}";
}

// Lists the names of the top level in the order of the text, so a test can compare the order of
// members and not just their presence.
std::vector<std::string> MemberNames(const std::string& json)
{
    TavDictionary parsed;
    EXPECT_TRUE(parsed.LoadFromString(json.c_str(), json.size(), nullptr));
    std::vector<std::string> names;
    for (const TavDictionaryEntry* member = TavDictionaryEntry::GetEntryByIndex(parsed.GetRoot(), 0); member;
         member = TavDictionaryEntry::GetNext(member))
        names.emplace_back(member->name.CStr());
    return names;
}

// Filled by both handlers below and cleared in SetUp, so it shows which handlers ran and in what
// order.
std::vector<std::string> g_dispatched;

void RecordSituation(const TavDictionaryEntry* data)
{
    const TavDictionaryEntry* situation = TavDictionaryEntry::GetEntryFromPath(data, "gamestate|situation", 1);
    TavStringT name;
    if (situation)
        TavDictionaryEntry::GetString(situation, &name);
    // Appended even when the data names no situation, leaving just the prefix, so each call is
    // counted.
    g_dispatched.push_back(std::string("situation:") + name.CStr());
}

void RecordQuest(const TavDictionaryEntry*)
{
    g_dispatched.emplace_back("quest");
}

class NotificationsManagerTest : public notificationtest::NotificationsTest {
protected:
    void SetUp() override
    {
        NotificationsTest::SetUp();
        g_dispatched.clear();
    }
};

// The raised limits of 100 keep the rules out of the way: forty timers from 1000 s to 1000 + 700 *
// 39 = 28300 s all fall in window 0, where the default total of 10 would thin them out. The gap of
// 700 s is over the minimum of 600 s.
TEST_F(NotificationsManagerTest, TheRebuildHandsTheEarliest32ToTheDeviceAndRecordsAll)
{
    Start(R"({"maxNotificationsPerDay":100,"types":[{"key":"resource","maxPerDay":100}]})", FortyTemplates());
    EXPECT_EQ(Manager().GetNumPlacedLastPass(), 0);
    // Added latest first, so the ascending order seen on the device has to come from the manager's
    // sorting.
    for (int32_t i = 39; i >= 0; --i) {
        NotificationTimer timer;
        timer.kind = 2;
        timer.name.AssignCString(("r" + std::to_string(i)).c_str());
        timer.remaining = 1000 + 700 * i;
        Game().timers.push_back(timer);
    }
    // Going to the background is what triggers the rebuild here; the callback is in place because
    // Start has initialised the manager.
    TavAppCallback::Call(kTavAppEventEnteredBackground, nullptr);

    // An assertion and not an expectation, because the loop below indexes 32 entries.
    ASSERT_EQ(Game().scheduled.size(), 32u);
    // The analytics' count of the pass: what the device took.
    EXPECT_EQ(Manager().GetNumPlacedLastPass(), 32);
    for (int32_t i = 0; i < 32; ++i) {
        EXPECT_EQ(Game().scheduled[i].id, "resource_r" + std::to_string(i));
        // The device is given a delay from now, while the file read further down holds absolute
        // times.
        EXPECT_FLOAT_EQ(Game().scheduled[i].fireDelay, static_cast<float>(1000 + 700 * i));
        EXPECT_EQ(Game().scheduled[i].body, "m" + std::to_string(i));
        // These templates set neither an action text nor a sound, so the defaults are expected.
        EXPECT_EQ(Game().scheduled[i].action, "Open App");
        EXPECT_EQ(Game().scheduled[i].sound, "default");
    }
    TavDictionary file;
    const std::string text = ReadDocument("notifications.json");
    ASSERT_TRUE(file.LoadFromString(text.c_str(), text.size(), nullptr));
    const TavDictionaryEntry* list = TavDictionaryEntry::GetEntry(file.GetRoot(), "notifications", 1);
    ASSERT_NE(list, nullptr);
    int32_t i = 0;
    for (const TavDictionaryEntry* e = TavDictionaryEntry::GetEntryByIndex(list, 0); e;
         e = TavDictionaryEntry::GetNext(e), ++i) {
        TavStringT key;
        TavDictionaryEntry::GetString(TavDictionaryEntry::GetEntry(e, "key", 1), &key);
        EXPECT_EQ(std::string(key.CStr()), "resource_r" + std::to_string(i));
        EXPECT_EQ(TavDictionaryEntry::GetEntry(e, "dueTime", 1)->intValue, kNow + 1000 + 700 * i);
    }
    // The file also lists the eight reminders beyond the device's 32, so it is a record of the
    // plan and not of what the device took.
    EXPECT_EQ(i, 40);
    // The schedule is a working list of the rebuild and is left empty once device and file have
    // been served.
    EXPECT_TRUE(Manager().GetSchedule().empty());

    // Coming back cancels them and clears the badge.
    TavAppCallback::Call(kTavAppEventEnteringForeground, nullptr);
    EXPECT_TRUE(Game().scheduled.empty());
    EXPECT_EQ(Game().badges.back(), 0);
}

// The template's "messages" list is a choice made when scheduling. It is left out of the payload,
// which carries the single "message" even when another text is shown.
TEST_F(NotificationsManagerTest, ThePayloadDescribesTheRecordInItsFixedOrder)
{
    Start(R"({"situationDueTimes":[4000],"tumboSituations":["Dizzy"]})",
          R"({"Dizzy":{"key":"situation_Dizzy","data":{"gamestate":{"situation":"Dizzy"}},
                        "messages":["TXT_ONE","TXT_TWO"],"message":"TXT_THREE",
                        "customActionText":"TXT_LOOK","customSound":"bell"}})");
    // The one number serves both picks: 1 mod 1 = 0 gives the only situation, and 1 picks the
    // second of the two messages.
    Game().randoms = {1};
    Manager().RebuildSchedule();
    ASSERT_EQ(Game().scheduled.size(), 1u);
    // Refers into the fake game's list, so nothing may be scheduled or cancelled while it is in
    // use.
    const notificationtest::DeviceNotification& shown = Game().scheduled[0];
    EXPECT_EQ(MemberNames(shown.payload),
              (std::vector<std::string>{"dueTime", "key", "data", "message", "customActionText", "customSound"}));
    // One of the two messages (untranslated texts show as they are); the
    // payload carries the third.
    EXPECT_EQ(shown.body, "TXT_TWO");
    EXPECT_NE(shown.payload.find("\"TXT_THREE\""), std::string::npos);
    EXPECT_EQ(shown.payload.find("TXT_TWO"), std::string::npos);
    EXPECT_EQ(shown.action, "TXT_LOOK");
    EXPECT_EQ(shown.sound, "bell");
}

// An empty "messages" list counts like none at all, so there is nothing to pick from and "message"
// is shown.
TEST_F(NotificationsManagerTest, WithoutMessagesTheMessageIsShown)
{
    Start(R"({"situationDueTimes":[4000],"tumboSituations":["Dizzy"]})",
          R"({"Dizzy":{"key":"situation_Dizzy","messages":[],"message":"TXT_THREE"}})");
    Manager().RebuildSchedule();
    ASSERT_EQ(Game().scheduled.size(), 1u);
    EXPECT_EQ(Game().scheduled[0].body, "TXT_THREE");
}

// Elements of "types" rank by position, the first being the most important: with four elements,
// order is 3 minus the index. The second "sleep", at index 2, replaces the first and gets 3 - 2 =
// 1, and "resource", at index 1, gets 2. The unknown "nothing" still takes up a position, and a
// type that is not listed has 0.
TEST_F(NotificationsManagerTest, TheConfigurationKeepsNonZeroDueTimesAndTheLastElementOfAType)
{
    Start(R"({"situationDueTimes":[0, 3600, "x", 7200.9],
              "types":[{"key":"sleep","retries":1,"maxPerDay":3},{"key":"resource"},
                       {"key":"sleep","retries":4,"maxPerDay":2},{"key":"nothing","retries":9}],
              "tumboSituations":["Dizzy","Missing",5],
              "minNotificationTime":12.7,"sleepRemindTime":60,"permissionRequestTermID":"Q1"})",
          R"({"Dizzy":{"key":"situation_Dizzy"}})");
    const Notifications::Settings& s = *Manager().GetSettings();
    // The zero and the text are skipped, and 7200.9 is cut to 7200, not rounded.
    EXPECT_EQ(s.situationDueTimes, (std::vector<int64_t>{3600, 7200}));
    EXPECT_EQ(s.types[Notifications::kTypeSleep].retries, 4);
    EXPECT_EQ(s.types[Notifications::kTypeSleep].maxPerDay, 2);
    EXPECT_EQ(s.types[Notifications::kTypeSleep].order, 1); // third of four
    EXPECT_EQ(s.types[Notifications::kTypeResource].order, 2);
    EXPECT_EQ(s.types[Notifications::kTypeResource].maxPerDay, 10);
    EXPECT_EQ(s.types[Notifications::kTypeSituation].order, 0);
    // "Missing" has no template and 5 is not text, so one name of three is left.
    ASSERT_EQ(s.situationNames.size(), 1u);
    EXPECT_STREQ(s.situationNames[0].CStr(), "Dizzy");
    EXPECT_EQ(s.minNotificationTime, 12);
    // Not given in the configuration, so the default of 259200 s stays.
    EXPECT_EQ(s.maxExpireTime, 259200);
    EXPECT_TRUE(s.hasSleepRemindTime);
    EXPECT_STREQ(s.permissionRequestTermID.CStr(), "Q1");
}

// Two kinds of bad input: a configuration that does not parse, and templates that parse but have
// an array as root. Initialise has to get through both and leave usable settings.
TEST_F(NotificationsManagerTest, MissingOrBrokenFilesLeaveTheDefaults)
{
    Start("{not json", "[1,2]");
    const Notifications::Settings& s = *Manager().GetSettings();
    EXPECT_EQ(s.minNotificationTime, 300);
    EXPECT_EQ(s.maxNotificationsPerDay, 10);
    EXPECT_EQ(s.minNotificationsDelta, 600);
    EXPECT_EQ(s.numPermissionRequests, 2);
    EXPECT_FALSE(s.hasSleepRemindTime);
    // No templates were loaded, so even a well-known key yields null, and callers have to expect
    // that.
    EXPECT_EQ(Manager().CreateNotificationData("sleep"), nullptr);
}

// Comparing over the shorter length lets a short key agree with a longer type name. "repair" fits
// types 3, 4 and 5 and takes 3 as the first, and the empty key agrees with type 0 over zero
// characters. "Sleep" gives -1 because case matters. No fixture is needed, since no manager is
// involved.
TEST(NotificationTypes, AKeyTakesTheFirstTypeItAgreesWithOverTheShorterLength)
{
    const std::pair<const char*, int32_t> cases[] = {
        {"repair", 3},          {"repair_tr_Dummy", 4}, {"repair_gen_Fluff", 5}, {"repair_AllItemsFixed", 3},
        {"sleep", 7},           {"", 0},                {"situation_Dizzy", 1},  {"questPause_x", 2},
        {"resource_egg", 6},    {"zzz", -1},            {"Sleep", -1},
    };
    for (const auto& [key, type] : cases)
        EXPECT_EQ(Notifications::GetTypeOfKey(key), type) << key;
}

// A handler's whole name must begin the key: "situation" takes both "situation_Dizzy" and
// "situationOther", while the key "sit" is too short for it and reaches no handler.
TEST_F(NotificationsManagerTest, EveryHandlerWhoseNameBeginsTheKeyIsCalled)
{
    Start("{}", "{}");
    Manager().RegisterSituation("situation", RecordSituation);
    Manager().RegisterSituation("questFreeToSkip", RecordQuest);
    Manager().OnLocalNotification(
        R"({"key":"situation_Dizzy","data":{"gamestate":{"situation":"Dizzy"}}})", 1);
    Manager().OnLocalNotification(
        R"({"key":"situationOther","data":{"gamestate":{"situation":"Meditate"}}})", 2);
    Manager().OnLocalNotification(R"({"key":"sit","data":{}})", 1);
    Manager().OnLocalNotification(R"({"key":"questFreeToSkip","data":"{\"screen\":\"quests\"}"})", 1);
    EXPECT_EQ(g_dispatched, (std::vector<std::string>{"situation:Dizzy", "situation:Meditate", "quest"}));
    EXPECT_STREQ(Manager().GetOpenedNotificationKey().CStr(), "questFreeToSkip");
    // Data given as text is parsed on first use.
    const TavDictionaryEntry* screen =
        TavDictionaryEntry::GetEntry(Manager().GetCurrentNotification()->GetData().GetRoot(), "screen", 1);
    // The quest payload carried its data as a string of JSON, so finding "screen" as an entry
    // shows that the string was parsed.
    ASSERT_NE(screen, nullptr);
}

// Local and remote alike: a situation reminder arriving during play changes
// nothing; opened, it dispatches and sets the opened flag.
TEST_F(NotificationsManagerTest, ASituationArrivingDuringPlayIsIgnoredLocalOrRemote)
{
    Start("{}", "{}");
    Manager().RegisterSituation("situation", RecordSituation);
    const char* payload = R"({"dueTime":5,"key":"situation_Dizzy","data":{"gamestate":{"situation":"Dizzy"}}})";
    struct Case {
        const char* name;
        bool remote;
        // 0 is an arrival during play, 1 a notification the player opened, and 2 one that launched
        // the application. State 3 must do nothing.
        int32_t mode;
        bool dispatched;
        bool opened;
    } const cases[] = {
        {"local during play", false, 0, false, false},   {"local opened", false, 1, true, true},
        {"local at launch", false, 2, true, true},       {"remote during play", true, 0, false, false},
        {"remote opened", true, 1, true, true},          {"remote at launch", true, 2, true, true},
        {"remote state 3", true, 3, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A restart for each case, because the opened flag and key would otherwise carry over from
        // the last one.
        Manager().Deinitialise();
        Manager().Initialise();
        // Registered anew after the restart. The expected size of 1 also means that an earlier
        // registration must not cause a second call.
        Manager().RegisterSituation("situation", RecordSituation);
        g_dispatched.clear();
        // The answer is 1 even for the states that are then ignored, so it does not tell whether
        // anything was dispatched.
        if (c.remote)
            EXPECT_EQ(Manager().OnRemoteNotification(payload, c.mode), 1);
        else
            Manager().OnLocalNotification(payload, c.mode);
        EXPECT_EQ(g_dispatched.size(), c.dispatched ? 1u : 0u);
        EXPECT_EQ(Manager().WasOpenedFromNotification(), c.opened);
        EXPECT_STREQ(Manager().GetOpenedNotificationKey().CStr(), c.dispatched ? "situation_Dizzy" : "");
    }
    // Another reminder during play is dispatched without the opened flag.
    Manager().OnLocalNotification(R"({"key":"questFreeToSkip"})", 0);
    // The last case left the flag false, so this shows that the arrival during play did not set
    // it.
    EXPECT_FALSE(Manager().WasOpenedFromNotification());
}

// The second payload does not parse, so the record keeps the key of the first while due time and
// messages are reset. The kept key still matches the handler, which is why two dispatches are
// counted.
TEST_F(NotificationsManagerTest, ABrokenPayloadKeepsTheKeyButNotTheDueTime)
{
    Start("{}", "{}");
    Manager().RegisterSituation("questFreeToSkip", RecordQuest);
    Manager().OnLocalNotification(R"({"dueTime":77,"key":"questFreeToSkip","messages":["a"]})", 1);
    Manager().OnLocalNotification("{broken", 1);
    const NotificationData& current = *Manager().GetCurrentNotification();
    EXPECT_STREQ(current.key.CStr(), "questFreeToSkip");
    EXPECT_EQ(current.dueTime, 0);
    EXPECT_TRUE(current.messages.empty());
    EXPECT_EQ(g_dispatched.size(), 2u);
}

TEST_F(NotificationsManagerTest, TheAnalyticsQueriesReadTheLastFiredReminder)
{
    Start("{}", "{}");
    // Starts at -1, so the 0 checked below must have been written by the call.
    int64_t due = -1;
    TavStringT key;
    Manager().GetLastFiredDueTime(&due);
    Manager().GetLastFiredKey(&key);
    EXPECT_EQ(due, 0);
    EXPECT_STREQ(key.CStr(), "N/A");

    // Three entries around now, at -5, 0 and +1 s. The last one that is not in the future counts
    // as fired, and a due time equal to now qualifies, so "b" is expected and not "a" or "c".
    WriteDocument("notifications.json", R"({"notifications":[{"key":"a","dueTime":)" + std::to_string(kNow - 5) +
                                            R"(},{"key":"b","dueTime":)" + std::to_string(kNow) +
                                            R"(},{"key":"c","dueTime":)" + std::to_string(kNow + 1) + "}]}");
    Manager().GetLastFiredDueTime(&due);
    Manager().GetLastFiredKey(&key);
    EXPECT_EQ(due, kNow);
    EXPECT_STREQ(key.CStr(), "b");
    EXPECT_EQ(Manager().GetNumPermissionRequests(), 2);
}

// The object exists, but Start was not called, so it was never initialised. Queries have to answer
// with neutral values, and notifications and rebuilds must leave device and files alone.
TEST_F(NotificationsManagerTest, WithoutAManagerNothingHappens)
{
    EXPECT_FALSE(Manager().WasOpenedFromNotification());
    // Tells this state from an initialised manager, which gives 2 by default.
    EXPECT_EQ(Manager().GetNumPermissionRequests(), -1);
    Manager().OnLocalNotification(R"({"key":"sleep"})", 1);
    Manager().RebuildSchedule();
    EXPECT_TRUE(Game().scheduled.empty());
    EXPECT_FALSE(HasDocument("notifications.json"));
}

// Both ways in are checked while the manager runs and after it stops, since a callback left behind
// would reach a manager that is no longer initialised.
TEST_F(NotificationsManagerTest, DeinitialiseRemovesTheApplicationCallbacks)
{
    Start("{}", "{}");
    // What the engine receives reaches the manager while it is there.
    EXPECT_EQ(TavNotifications::HandleRemoteNotification(R"({"key":"sleep"})", 1), 1);
    EXPECT_TRUE(Manager().WasOpenedFromNotification());
    Manager().Deinitialise();
    EXPECT_EQ(TavNotifications::GetListener(), nullptr);
    // The same event makes a running manager rebuild and write "notifications.json", so the
    // missing file shows that the callback is gone.
    TavAppCallback::Call(kTavAppEventEnteredBackground, nullptr);
    EXPECT_FALSE(HasDocument("notifications.json"));
}

} // namespace
