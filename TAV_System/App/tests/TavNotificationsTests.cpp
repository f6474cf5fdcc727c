/*
 * Exercises local notifications from scheduling to delivery, and also the device token, the push
 * prompt flag, the assertion screen and pop-up results. Scheduled records wait in the shell's
 * LocalNotificationCenter until a launch or a running frame delivers them to the game's callback;
 * other tests skip the engine and call the handlers directly. RecordLocal collects what arrives in
 * g_received. Delivery while running has mode 0, the notification that opened the launch mode 2,
 * and one missed while closed mode 1. This state is shared by the process, so the fixture clears
 * it before each test.
 */
#include "DeviceTestSupport.h"

#include "Alerts.h"
#include "ExternalURL.h"
#include "Notifications.h"
#include "Pasteboard.h"
#include "ShellClock.h"
#include "TavAppDelegate.h"
#include "TavAssertScreen.h"
#include "TavNotifications.h"
#include "TavPopup.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using devicetest::Engine;
using devicetest::FillGame;
using platform::shell::LocalNotificationCenter;

namespace {

// One delivery as the receiver saw it. screenAlreadyShown is taken during the callback, so a test
// can tell which came first, the callback or the assertion screen.
struct Received {
    std::string payload;
    int32_t mode;
    bool screenAlreadyShown;
};
std::vector<Received> g_received;

// A null payload is stored as the text <null>: a std::string must not be built from null, and a
// test can then tell null from empty.
void RecordLocal(const char* payload, int32_t mode)
{
    g_received.push_back({payload ? payload : "<null>", mode, TavNotifications::IsAssertScreenShown()});
}

// Builds a record with a fixed alert body; action, sound and badge are left for the test to fill
// in. The delay is in seconds from the moment of scheduling, and zero or less is due at once.
TavLocalNotification Make(const char* id, float delay, const char* payload = "p")
{
    TavLocalNotification n;
    n.notificationId.AssignCString(id);
    n.payload.AssignCString(payload);
    n.alertBody.AssignCString("Time to train");
    n.fireDelay = delay;
    return n;
}

// Gives the ids in the order the centre holds them, so comparing the whole list checks the order
// as well as what is left.
std::vector<std::string> ScheduledIds()
{
    std::vector<std::string> ids;
    for (auto& n : LocalNotificationCenter::Shared().Scheduled())
        ids.push_back(n.userInfo["NotificationID"]);
    return ids;
}

class TavNotificationsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TavNotifications::Reset();
        // A fresh folder for each test keeps scheduled notifications from leaking into the next
        // one.
        LocalNotificationCenter::Shared().SetFolder(m_dir.Path());
        platform::shell::ClearOpenedExternalURLs();
        platform::shell::Pasteboard::General().Clear();
        g_received.clear();
    }
    void TearDown() override
    {
        TavNotifications::Reset();
        // Delivery stops and the centre lets go of the folder while m_dir still exists; the member
        // is destroyed only after TearDown.
        LocalNotificationCenter::Shared().StopDelivery();
        LocalNotificationCenter::Shared().SetFolder({});
        devicetest::g_fill = nullptr;
    }
    tavtest::TempDir m_dir;
};

// --- Scheduling ---------------------------------------------------------------

TEST_F(TavNotificationsTest, CancellingAnIdRemovesEveryNotificationWithExactlyThatId)
{
    // Reminder goes in twice and reminder differs only by case, so the cancel has to remove two
    // entries, spare the third and keep the order of the rest.
    TavNotifications::ScheduleLocalNotification(Make("Reminder", 60));
    TavNotifications::ScheduleLocalNotification(Make("Other", 60));
    TavNotifications::ScheduleLocalNotification(Make("Reminder", 120));
    TavNotifications::ScheduleLocalNotification(Make("reminder", 60));

    TavStringT id("Reminder");
    TavNotifications::CancelLocalNotification(id);
    EXPECT_EQ(ScheduledIds(), (std::vector<std::string>{"Other", "reminder"}));

    TavNotifications::CancelAllLocalNotifications();
    EXPECT_TRUE(ScheduledIds().empty());
}

TEST_F(TavNotificationsTest, ScheduledFieldsFollowTheRecord)
{
    // A fixed clock makes the fire time exact. The delay of 90.5 s has no rounding error as a
    // float and adds exactly 90'500'000 microseconds.
    platform::shell::FixedClock clock(1'500'000'000'000'000ull);
    platform::shell::SetCurrentClock(&clock);
    TavLocalNotification withAction = Make("a", 90.5f, "payload text");
    withAction.alertAction.AssignCString("Play");
    withAction.soundName.AssignCString("default");
    withAction.badgeNumber = 3;
    TavLocalNotification plain = Make("b", -5.0f);
    plain.soundName.AssignCString("Default");
    TavNotifications::ScheduleLocalNotification(withAction);
    TavNotifications::ScheduleLocalNotification(plain);
    // The shell holds a pointer to a local clock, so it is taken back here, before an ASSERT below
    // can leave the test early.
    platform::shell::SetCurrentClock(nullptr);

    auto scheduled = LocalNotificationCenter::Shared().Scheduled();
    ASSERT_EQ(scheduled.size(), 2u);
    EXPECT_EQ(scheduled[0].fireMicroseconds, 1'500'000'000'000'000ull + 90'500'000ull);
    EXPECT_TRUE(scheduled[0].hasAction);
    EXPECT_EQ(scheduled[0].alertAction, "Play");
    EXPECT_TRUE(scheduled[0].defaultSound);
    EXPECT_EQ(scheduled[0].badgeNumber, 3);
    EXPECT_EQ(scheduled[0].alertBody, "Time to train");
    EXPECT_EQ(scheduled[0].userInfo["Payload"], "payload text");
    EXPECT_EQ(scheduled[0].userInfo["NotificationID"], "a");
    // A past delay fires now; "Default" is a sound file's name, not the default.
    EXPECT_EQ(scheduled[1].fireMicroseconds, 1'500'000'000'000'000ull);
    // An alertAction left empty means no action, rather than an action with an empty title.
    EXPECT_FALSE(scheduled[1].hasAction);
    EXPECT_FALSE(scheduled[1].defaultSound);
    EXPECT_EQ(scheduled[1].soundName, "Default");
}

TEST_F(TavNotificationsTest, ADueNotificationIsDeliveredWhileRunning)
{
    devicetest::g_fill = [](TavAppStartUp* r, uint32_t* flags) {
        FillGame(r, flags, 0);
        // The launch takes the callback from the game's record, so SetLocalNotificationCallback is
        // not called here.
        r->localNotificationCallback = RecordLocal;
    };
    Engine engine;
    engine.App().Launch();
    TavNotifications::ScheduleLocalNotification(Make("soon", 1.0f, "from the game"));
    // The counts fit a step of 1/60 s: 30 steps are half a second, too early, and 31 more make 61,
    // just past the one second delay.
    engine.Driver().Step(30);
    EXPECT_TRUE(g_received.empty());
    engine.Driver().Step(31);
    ASSERT_EQ(g_received.size(), 1u);
    EXPECT_EQ(g_received[0].payload, "from the game");
    EXPECT_EQ(g_received[0].mode, 0);
    // A delivered notification leaves the schedule, so it cannot arrive a second time.
    EXPECT_TRUE(ScheduledIds().empty());
}

TEST_F(TavNotificationsTest, NotificationsDueWhileClosedDoNotArriveAsWhileActive)
{
    devicetest::g_fill = [](TavAppStartUp* r, uint32_t* flags) {
        FillGame(r, flags, 0);
        r->localNotificationCallback = RecordLocal;
    };
    Engine engine;
    // An earlier run scheduled these; they came due before this launch.
    TavNotifications::ScheduleLocalNotification(Make("first", 0.0f, "missed"));
    TavNotifications::ScheduleLocalNotification(Make("second", 0.0f, "opened"));
    engine.App().Launch();
    engine.Driver().Step(3);
    // Of the two that are due, the one scheduled last counts as the one the user opened and comes
    // first with mode 2. The other follows with mode 1, not with the 0 of a running game.
    ASSERT_EQ(g_received.size(), 2u);
    EXPECT_EQ(g_received[0].payload, "opened");
    EXPECT_EQ(g_received[0].mode, 2);
    EXPECT_EQ(g_received[1].payload, "missed");
    EXPECT_EQ(g_received[1].mode, 1);
    EXPECT_TRUE(ScheduledIds().empty());
}

TEST_F(TavNotificationsTest, AnAssertionScreenLaunchKeepsTheGamesNotifications)
{
    devicetest::g_fill = [](TavAppStartUp* r, uint32_t* flags) {
        FillGame(r, flags, 7);
        r->localNotificationCallback = RecordLocal;
    };
    Engine engine;
    // Scheduled before the assertion notification, so that the latter is the last one due and
    // becomes the one that opens the launch.
    TavNotifications::ScheduleLocalNotification(Make("Reminder", 0.0f, "for the game"));
    TavNotifications::ScheduleLocalNotification(Make("LaunchedFromAssert", 0.0f, "assert"));
    engine.App().Launch();
    ASSERT_TRUE(engine.Delegate().IsLaunchedFromAssertNotification());
    // The steps give Reminder the time to arrive if the assertion launch were to deliver it by
    // mistake.
    engine.Driver().Step(3);
    ASSERT_EQ(g_received.size(), 1u);
    EXPECT_EQ(g_received[0].payload, "assert");
    EXPECT_EQ(g_received[0].mode, 2);
    // Still there for the next launch of the game.
    EXPECT_EQ(ScheduledIds(), (std::vector<std::string>{"Reminder"}));
}

// --- Received notifications ---------------------------------------------------

TEST_F(TavNotificationsTest, AMissingPayloadReachesTheCallbackAsEmptyText)
{
    TavNotifications::SetLocalNotificationCallback(RecordLocal);
    platform::shell::LocalNotification n;
    n.userInfo["NotificationID"] = "x";
    // The record has an id but no Payload entry. The callback must still get a real, empty string,
    // which RecordLocal would otherwise show as <null>.
    TavNotifications::HandleLocalNotification(nullptr, &n, 1);
    // A null notification is ignored: g_received keeps the single entry of the call before.
    TavNotifications::HandleLocalNotification(nullptr, nullptr, 1);
    ASSERT_EQ(g_received.size(), 1u);
    EXPECT_EQ(g_received[0].payload, "");
    EXPECT_EQ(g_received[0].mode, 1);
    EXPECT_FALSE(TavNotifications::IsAssertScreenShown());
}

TEST_F(TavNotificationsTest, AListenerReceivesInPlaceOfTheCallbacksUntilCleared)
{
    // Records both kinds of delivery. The 7 returned for a remote one differs from the 1 that an
    // empty text gives, so the test can see that the listener's own answer is passed back.
    struct Recorder final : TavNotificationListener {
        void OnLocalNotification(const char* payload, int32_t mode) override { local.push_back({payload, mode, false}); }
        int32_t OnRemoteNotification(const char* json, int32_t mode) override
        {
            remote.push_back({json, mode, false});
            return 7;
        }
        std::vector<Received> local;
        std::vector<Received> remote;
    } listener;
    // The callback is set as well, so an empty g_received proves that the listener replaces it and
    // does not merely receive alongside it.
    TavNotifications::SetLocalNotificationCallback(RecordLocal);
    TavNotifications::SetListener(&listener);
    platform::shell::LocalNotification n;
    n.userInfo["Payload"] = "p";
    TavNotifications::HandleLocalNotification(nullptr, &n, 2);
    EXPECT_EQ(TavNotifications::HandleRemoteNotification("{}", 1), 7);
    // Empty text never reaches the listener: the result is 1 instead of 7, and remote still holds
    // one entry.
    EXPECT_EQ(TavNotifications::HandleRemoteNotification("", 1), 1);
    ASSERT_EQ(listener.local.size(), 1u);
    EXPECT_EQ(listener.local[0].payload, "p");
    EXPECT_EQ(listener.local[0].mode, 2);
    ASSERT_EQ(listener.remote.size(), 1u);
    EXPECT_EQ(listener.remote[0].payload, "{}");
    EXPECT_TRUE(g_received.empty());
    // Cleared, the callback receives again.
    TavNotifications::SetListener(nullptr);
    TavNotifications::HandleLocalNotification(nullptr, &n, 1);
    EXPECT_EQ(listener.local.size(), 1u);
    ASSERT_EQ(g_received.size(), 1u);
    EXPECT_EQ(g_received[0].payload, "p");
}

TEST_F(TavNotificationsTest, AnAssertNotificationReachesTheCallbackBeforeTheScreenOpens)
{
    TavNotifications::SetLocalNotificationCallback(RecordLocal);
    platform::shell::LocalNotification n;
    // This id is what opens the assertion screen, with alertBody as its text; the payload goes to
    // the callback alone.
    n.userInfo["NotificationID"] = "LaunchedFromAssert";
    n.userInfo["Payload"] = "q";
    n.alertBody = "report";
    TavNotifications::HandleLocalNotification(nullptr, &n, 0);
    ASSERT_EQ(g_received.size(), 1u);
    // False during the callback and true after the call together prove the order: callback first,
    // then screen.
    EXPECT_FALSE(g_received[0].screenAlreadyShown);
    EXPECT_TRUE(TavNotifications::IsAssertScreenShown());
    ASSERT_NE(platform::shell::PresentedTextScreen(), nullptr);
    EXPECT_EQ(platform::shell::PresentedTextScreen()->text, "report");
}

TEST_F(TavNotificationsTest, TheDeviceTokenIsLowerCaseHexFirstByteFirst)
{
    // Before a token is set, the call returns false and must leave the caller's string as it was.
    std::string text = "unchanged";
    EXPECT_FALSE(TavNotifications::GetDeviceToken(text));
    EXPECT_EQ(text, "unchanged");
    // Small bytes check the padding: 0x0f has to give 0f, not f, or the text would lose its two
    // digits per byte.
    const uint8_t token[] = {0x00, 0x0f, 0xa0, 0xff, 0x5c};
    TavNotifications::SetDeviceToken(token);
    EXPECT_TRUE(TavNotifications::GetDeviceToken(text));
    EXPECT_EQ(text, "000fa0ff5c");
    TavStringT engineText;
    EXPECT_TRUE(TavNotifications::GetDeviceToken(engineText));
    EXPECT_EQ(std::string(engineText.CStr()), "000fa0ff5c");
}

// --- Push prompt ----------------------------------------------------------------

std::map<std::string, std::string> g_keychain;
// An id that is not there gives false and leaves out untouched; Initialise then reports the prompt
// as not yet shown.
bool KeychainRead(const char* id, std::string& out)
{
    auto it = g_keychain.find(id);
    if (it == g_keychain.end())
        return false;
    out = it->second;
    return true;
}
// Replaces an existing entry and always reports success, so a failing keychain is not covered
// here.
bool KeychainWrite(const char* id, const char* text)
{
    g_keychain[id] = text;
    return true;
}
// The name goes in front of the key: Tumbo and DisplayedPushPopup form the id looked up in the
// test below.
const char* Bundle() { return "Tumbo"; }

TEST_F(TavNotificationsTest, ThePushPromptFlagSurvivesAReinstallThroughTheKeychain)
{
    g_keychain.clear();
    TavNotificationsKeychain keychain;
    keychain.read = KeychainRead;
    keychain.write = KeychainWrite;
    keychain.bundleName = Bundle;
    TavNotifications::SetKeychain(keychain);
    TavNotifications::Initialise();
    EXPECT_FALSE(TavNotifications::IsRegistered());

    devicetest::g_fill = [](TavAppStartUp* r, uint32_t* flags) { FillGame(r, flags, 0); };
    Engine engine;
    TavNotifications::SetKeychain(keychain);
    engine.App().Launch();
    TavNotifications::RegisterForRemoteNotifications();
    EXPECT_TRUE(TavNotifications::IsRegistered());
    EXPECT_EQ(g_keychain["TumboDisplayedPushPopup"], "true");
    EXPECT_EQ(platform::shell::RequestedRemoteNotificationTypes(), 7u);
    // The stand-in's token came back through the delegate: 32 bytes as text.
    std::string token;
    EXPECT_TRUE(TavNotifications::GetDeviceToken(token));
    // Two hex digits for each byte: 32 x 2 = 64 characters.
    EXPECT_EQ(token.size(), 64u);

    // A new install: memory gone, keychain kept.
    TavNotifications::Reset();
    // The hooks must be in place before Initialise, which reads the flag through them. g_keychain
    // still holds the true written by the registration, and that alone brings the flag back.
    TavNotifications::SetKeychain(keychain);
    TavNotifications::Initialise();
    EXPECT_TRUE(TavNotifications::IsRegistered());

    // Having an entry is not enough, its text must match: yes in place of true reads as not
    // registered, and Initialise also drops the true it had in memory.
    g_keychain["TumboDisplayedPushPopup"] = "yes";
    TavNotifications::Initialise();
    EXPECT_FALSE(TavNotifications::IsRegistered());
}

// --- Assertion screen -----------------------------------------------------------

struct MailCase {
    // One body text and the form it must take after body= in the address.
    const char* name;
    const char* body;
    const char* encoded;
};

TEST(TavAssertScreenTest, TheMailBodyEscapesEveryCharacterThatWouldCutIt)
{
    // Letters, digits and - . _ ~ pass unchanged. Other characters become % and two upper-case hex
    // digits for each byte, not each character: the two UTF-8 bytes c3 a9 give %C3%A9.
    const MailCase cases[] = {
        {"plain", "abcXYZ019-._~", "abcXYZ019-._~"},
        {"ampersand", "a&b", "a%26b"},
        {"query marks", "x=1?y#z", "x%3D1%3Fy%23z"},
        {"plus and percent", "1+1 100%", "1%2B1%20100%25"},
        {"line ends", "one\ntwo\r\n", "one%0Atwo%0D%0A"},
        {"non-ASCII", "\xc3\xa9t\xc3\xa9", "%C3%A9t%C3%A9"},
        {"slashes", "/path\\file:1", "%2Fpath%5Cfile%3A1"},
    };
    for (const MailCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(assertViewController::MailURL("qa@example.org", "S", c.body),
                  std::string("mailto:qa@example.org?subject=S&body=") + c.encoded);
    }
    // The recipient is escaped too but keeps its @, and an empty body still leaves body= at the
    // end.
    EXPECT_EQ(assertViewController::MailURL("a b@x.org", "Assert hit in testing", ""),
              "mailto:a%20b@x.org?subject=Assert%20hit%20in%20testing&body=");
}

TEST(TavAssertScreenTest, RotationMovesTheCopyButtonAndTheTextView)
{
    devicetest::g_fill = [](TavAppStartUp* r, uint32_t* flags) { FillGame(r, flags, 0); };
    Engine engine; // 64 x 48 pixels at scale 1: portrait bounds 48 x 64 points
    assertViewController screen;
    // Held by reference, so the checks after each rotation read the frame as it is then.
    const auto& text = screen.GetScreen().textFrame;
    EXPECT_EQ(screen.GetScreen().background.blue, 1.0f);
    // The first layout takes 64 x 48, the landscape way round, with margins of 50 and 140. On so
    // small a screen the height is negative, 48 - 140 = -92, and is expected unclamped.
    EXPECT_EQ(text.size.width, 64 - 50);
    EXPECT_EQ(text.size.height, 48 - 140);
    // Orientation 4 lays out for landscape: still 64 x 48, but with margins of 40 and 120, giving
    // 24 and -72.
    screen.WillAnimateRotation(4, 0.3);
    EXPECT_EQ(screen.buttonCopy()->frame.origin.x, 360);
    EXPECT_EQ(text.size.width, 64 - 40);
    EXPECT_EQ(text.size.height, 48 - 120);
    // Orientation 1 is portrait: the sides swap to 48 x 64 and the margins return to 50 and 140,
    // giving -2 and -76.
    screen.WillAnimateRotation(1, 0.3);
    EXPECT_EQ(screen.buttonCopy()->frame.origin.x, 200);
    EXPECT_EQ(text.size.width, 48 - 50);
    EXPECT_EQ(text.size.height, 64 - 140);
    EXPECT_EQ(screen.emailButton()->frame.origin.x, 20);
    EXPECT_TRUE(screen.ShouldAutorotate(2));
    // This test has no fixture to clear the hook, so a leftover would stay set for later tests.
    devicetest::g_fill = nullptr;
}

TEST_F(TavNotificationsTest, AnAssertNotificationDueAtTheNextLaunchShowsOnlyTheScreen)
{
    devicetest::g_fill = [](TavAppStartUp* r, uint32_t* flags) {
        FillGame(r, flags, 7);
        r->reportAddress = "reports@example.org";
        r->reportSubject = "Assert & more";
        r->localNotificationCallback = RecordLocal;
    };
    Engine engine;
    // An earlier run scheduled the report (on this run's clock) and ended.
    LocalNotificationCenter::Shared().SetFolder(m_dir.Path());
    {
        TavLocalNotification n = Make("LaunchedFromAssert", 0.0f);
        // The quotes, the line break, the & and the two-byte character have to survive the store
        // unchanged and are then escaped in the mail address.
        n.alertBody.AssignCString("Assert: x & y = \"z\"\nline 2 \xc3\xa9");
        TavNotifications::ScheduleLocalNotification(n);
    }
    // This process finds it in the platform's store.
    LocalNotificationCenter::Shared().SetFolder(m_dir.Path());
    engine.App().Launch();

    // The launch shows the screen in place of the game: there is no view controller and the game's
    // init does not run, yet its callback still receives the notification.
    EXPECT_TRUE(engine.Delegate().IsLaunchedFromAssertNotification());
    EXPECT_EQ(engine.Delegate().GetViewController(), nullptr);
    EXPECT_EQ(devicetest::g_initCalls, 0);
    ASSERT_EQ(g_received.size(), 1u);
    EXPECT_EQ(g_received[0].mode, 2);
    EXPECT_TRUE(ScheduledIds().empty());

    platform::shell::TextScreen* screen = platform::shell::PresentedTextScreen();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->text, "Assert: x & y = \"z\"\nline 2 \xc3\xa9");
    EXPECT_EQ(screen->fontName, "CourierNewPSMT");

    // The user edits the text, then copies and mails it.
    screen->text += " (seen)";
    // The buttons use the text as it is when pressed, so the added (seen) must turn up in the copy
    // and in the mail.
    EXPECT_TRUE(screen->Press("copy"));
    EXPECT_EQ(platform::shell::Pasteboard::General().String("public.utf8-plain-text").value_or(""),
              "Assert: x & y = \"z\"\nline 2 \xc3\xa9 (seen)");
    EXPECT_TRUE(screen->Press("email"));
    ASSERT_EQ(platform::shell::OpenedExternalURLs().size(), 1u);
    // The subject is escaped like the body; a bare & in it would start a new field of the address.
    EXPECT_EQ(platform::shell::OpenedExternalURLs()[0],
              "mailto:reports@example.org?subject=Assert%20%26%20more&body=Assert%3A%20x%20%26%20y%20%3D%20%22z%22"
              "%0Aline%202%20%C3%A9%20%28seen%29");

    // Later frames must not start the game behind the screen either.
    engine.Driver().Step(3);
    EXPECT_EQ(devicetest::g_frameCalls, 0);
}

// --- Pop-ups ------------------------------------------------------------------------

TEST(TavPopupTest, AClickedButtonGivesItsIndexPlusOne)
{
    // A result of 0 means that no button has been clicked yet. That is why the index is stored
    // plus one: button 0 gives 1, and index 2 below gives 3.
    TavPopup::Initialise();
    EXPECT_EQ(TavPopup::GetResult(), 0);
    ASSERT_NE(TavPopup::GetDelegate(), nullptr);
    TavPopup::GetDelegate()->AlertViewClickedButtonAtIndex(2);
    EXPECT_EQ(TavPopup::GetResult(), 3);
    // Initialising again forgets the last answer, so an old 3 cannot be taken for a reply to the
    // next pop-up.
    TavPopup::Initialise();
    EXPECT_EQ(TavPopup::GetResult(), 0);
    TavPopup::Deinitialise();
    EXPECT_EQ(TavPopup::GetDelegate(), nullptr);
}

} // namespace
