/*
 * Connects the game to the platform's local and remote notifications, with everything it remembers
 * held in g_state. Outgoing requests are translated into platform notifications that carry the
 * game's id and payload in their user info, and incoming ones are unpacked and passed to the
 * listener or, without one, to a callback. A flag kept through replaceable keychain functions
 * records that push registration was requested in an earlier run. Local notifications with one
 * special id also open the assert screen. SetKeychain has to precede Initialise, which reads the
 * flag.
 */
#include "TavNotifications.h"

#include "Application.h"
#include "ApplicationDelegate.h"
#include "Notifications.h"
#include "ShellClock.h"
#include "TavAssertScreen.h"
#include "TavDevice.h"
#include "TavKeychain.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr const char* kPushPromptSuffix = "DisplayedPushPopup";
constexpr const char* kAssertId = "LaunchedFromAssert";

const char* DeviceBundleName()
{
    return TavDevice::GetInfo().bundleName.c_str();
}

// By default the flag lives in the device's keychain under the bundle's name.
TavNotificationsKeychain DeviceKeychain()
{
    TavNotificationsKeychain keychain;
    // Just function addresses are stored. This runs while g_state is being constructed, so the
    // device and keychain code is not called before start-up has finished.
    keychain.read = TavKeyChain::ReadItemText;
    keychain.write = TavKeyChain::WriteItemText;
    keychain.bundleName = DeviceBundleName;
    return keychain;
}

// The initialisers here are also the state after Reset, which assigns a fresh object.
struct NotificationsState {
    TavLocalNotificationCallback local = nullptr;
    TavRemoteNotificationCallback remote = nullptr;
    // Not owned: whoever sets the listener must set null or another one before destroying it.
    TavNotificationListener* listener = nullptr;
    std::vector<uint8_t> token;
    bool hasToken = false;
    bool pushPrompt = false;
    TavNotificationsKeychain keychain = DeviceKeychain();
    // The maker's report mailbox is deployment configuration; the start-up
    // record's report address replaces it.
    std::string assertAddress;
    std::string assertSubject = "Assert hit in testing";
    bool assertShown = false;
    std::unique_ptr<assertViewController> assertScreen;
};

NotificationsState g_state;

} // namespace

void TavNotifications::SetKeychain(const TavNotificationsKeychain& keychain)
{
    g_state.keychain = keychain;
}

std::string TavNotifications::GetPushPromptIdentifier()
{
    const char* bundle = g_state.keychain.bundleName ? g_state.keychain.bundleName() : nullptr;
    // A bundle named "Demo" gives "DemoDisplayedPushPopup". Changing the suffix or the bundle name
    // would make the flag of existing installations unreachable.
    return std::string(bundle ? bundle : "") + kPushPromptSuffix;
}

void TavNotifications::Initialise()
{
    // Cleared first so that a missing keychain function or a failed read means not registered.
    g_state.pushPrompt = false;
    std::string text;
    if (g_state.keychain.read && g_state.keychain.read(GetPushPromptIdentifier().c_str(), text))
        g_state.pushPrompt = text == "true";
}

void TavNotifications::RegisterForRemoteNotifications()
{
    // The flag is set before the platform is asked and does not depend on its answer. The write's
    // result is ignored because the default write also answers false when "true" was already
    // stored.
    g_state.pushPrompt = true;
    // A failed write leaves the flag set for this run only.
    if (g_state.keychain.write)
        g_state.keychain.write(GetPushPromptIdentifier().c_str(), "true");
    if (platform::shell::Application* app = platform::shell::Application::Shared())
        platform::shell::RegisterForRemoteNotifications(*app, kRemoteNotificationTypes);
}

bool TavNotifications::IsRegistered()
{
    // Tells that registration was requested, now or in an earlier run, and not that a token has
    // arrived. GetDeviceToken answers that.
    return g_state.pushPrompt;
}

void TavNotifications::SetLocalNotificationCallback(TavLocalNotificationCallback callback)
{
    g_state.local = callback;
}

void TavNotifications::SetRemoteNotificationCallback(TavRemoteNotificationCallback callback)
{
    g_state.remote = callback;
}

TavLocalNotificationCallback TavNotifications::GetLocalNotificationCallback()
{
    return g_state.local;
}

TavRemoteNotificationCallback TavNotifications::GetRemoteNotificationCallback()
{
    return g_state.remote;
}

void TavNotifications::SetListener(TavNotificationListener* listener)
{
    g_state.listener = listener;
}

TavNotificationListener* TavNotifications::GetListener()
{
    return g_state.listener;
}

void TavNotifications::ScheduleLocalNotification(const TavLocalNotification& notification)
{
    platform::shell::ScheduledNotification scheduled;
    // A negative or non-finite delay fires at once.
    const double delay = std::isfinite(notification.fireDelay) && notification.fireDelay > 0.0f
                             ? static_cast<double>(notification.fireDelay)
                             : 0.0;
    // The fire time is absolute wall-clock time in microseconds: a delay of 2.5 seconds adds
    // 2500000 to the current time. The delay is widened to double first, because a float could not
    // hold large microsecond counts exactly.
    scheduled.fireMicroseconds =
        platform::shell::CurrentClock().WallMicroseconds() + static_cast<uint64_t>(std::llround(delay * 1e6));
    scheduled.timeZone = "default";
    scheduled.alertBody = notification.alertBody.CStr();
    scheduled.alertAction = notification.alertAction.CStr();
    // An empty action text means the alert offers no action.
    scheduled.hasAction = !notification.alertAction.IsEmpty();
    scheduled.defaultSound = notification.soundName == "default";
    // The name "default" selects the system sound through the flag, so it is not passed on as a
    // sound name.
    if (!scheduled.defaultSound)
        scheduled.soundName = notification.soundName.CStr();
    scheduled.badgeNumber = notification.badgeNumber;
    // CancelLocalNotification and HandleLocalNotification look up these same keys, so a change
    // must be made in all three places.
    scheduled.userInfo["NotificationID"] = notification.notificationId.CStr();
    scheduled.userInfo["Payload"] = notification.payload.CStr();
    platform::shell::LocalNotificationCenter::Shared().Schedule(scheduled);
}

void TavNotifications::CancelLocalNotification(const char* id)
{
    if (!id)
        return;
    platform::shell::LocalNotificationCenter& center = platform::shell::LocalNotificationCenter::Shared();
    std::vector<platform::shell::ScheduledNotification> scheduled = center.Scheduled();
    // Cancelling by index moves the later entries down, so the walk goes from the end to keep the
    // remaining indices matching the copied list. With matches at 1 and 3, entry 3 goes first and
    // 1 is still in place. The loop does not stop at a match, so all notifications sharing the id
    // are cancelled.
    for (size_t i = scheduled.size(); i-- > 0;) {
        auto found = scheduled[i].userInfo.find("NotificationID");
        if (found != scheduled[i].userInfo.end() && found->second == id)
            center.Cancel(i);
    }
}

void TavNotifications::CancelLocalNotification(const TavStringT& id)
{
    CancelLocalNotification(id.CStr());
}

void TavNotifications::CancelAllLocalNotifications()
{
    platform::shell::LocalNotificationCenter::Shared().CancelAll();
}

void TavNotifications::SetBadgeNumber(int32_t number)
{
    if (platform::shell::Application* app = platform::shell::Application::Shared())
        app->SetBadgeNumber(number);
}

void TavNotifications::HandleLocalNotification(platform::shell::ViewController* /*controller*/,
                                               const platform::shell::LocalNotification* notification, int32_t mode)
{
    if (!notification)
        return;
    auto payload = notification->userInfo.find("Payload");
    auto id = notification->userInfo.find("NotificationID");
    const char* text = payload != notification->userInfo.end() ? payload->second.c_str() : "";
    // The listener takes precedence, and the callback is called just when no listener is set. The
    // text points into the notification's own data, so a receiver that needs it later must copy
    // it.
    if (g_state.listener)
        g_state.listener->OnLocalNotification(text, mode);
    else if (g_state.local)
        g_state.local(text, mode);
    // Checked after delivery, so the game receives the payload of an assert notification as well.
    if (id != notification->userInfo.end() && id->second == kAssertId)
        ShowAssertScreen(notification->alertBody.c_str());
}

int32_t TavNotifications::HandleRemoteNotification(const char* userInfoJson, int32_t mode)
{
    // No user information, or none that could be put into JSON text: dropped.
    if (!userInfoJson || !*userInfoJson)
        return 1;
    if (g_state.listener)
        return g_state.listener->OnRemoteNotification(userInfoJson, mode);
    // The receiver's answer is passed back unchanged; 1 is also the answer when nobody is
    // registered to receive it.
    return g_state.remote ? g_state.remote(userInfoJson, mode) : 1;
}

void TavNotifications::SetDeviceToken(std::span<const uint8_t> token)
{
    g_state.token.assign(token.begin(), token.end());
    // A separate flag lets an empty token count as received: GetDeviceToken then answers true with
    // an empty text.
    g_state.hasToken = true;
}

bool TavNotifications::GetDeviceToken(std::string& outText)
{
    // Without a token the caller's text is left as it was.
    if (!g_state.hasToken)
        return false;
    outText.clear();
    char digits[3];
    for (uint8_t byte : g_state.token) {
        // Two digits are written per byte, with a leading zero where needed, and the third
        // character holds the terminator. The bytes 0x0F and 0xA0 become "0fa0".
        std::snprintf(digits, sizeof(digits), "%02x", byte);
        outText += digits;
    }
    return true;
}

bool TavNotifications::GetDeviceToken(TavStringT& outText)
{
    std::string text;
    if (!GetDeviceToken(text))
        return false;
    outText.AssignCString(text.c_str());
    return true;
}

void TavNotifications::SetAssertEmailAddress(const char* address)
{
    g_state.assertAddress = address ? address : "";
}

void TavNotifications::SetAssertEmailAddress(const TavStringT& address)
{
    SetAssertEmailAddress(address.CStr());
}

void TavNotifications::SetAssertEmailSubject(const char* subject)
{
    g_state.assertSubject = subject ? subject : "";
}

void TavNotifications::SetAssertEmailSubject(const TavStringT& subject)
{
    SetAssertEmailSubject(subject.CStr());
}

const std::string& TavNotifications::GetAssertEmailAddress()
{
    // This refers to the live state, so a later set or Reset changes the text the caller sees;
    // copy it to keep it.
    return g_state.assertAddress;
}

const std::string& TavNotifications::GetAssertEmailSubject()
{
    return g_state.assertSubject;
}

void TavNotifications::ShowAssertScreen(const char* text)
{
    auto screen = std::make_unique<assertViewController>();
    screen->SetAssertText(text ? text : "");
    // The new screen is presented before the old one is released by the assignment that follows.
    screen->Present();
    // A second report replaces the first screen.
    g_state.assertScreen = std::move(screen);
    g_state.assertShown = true;
}

bool TavNotifications::IsAssertScreenShown()
{
    // Stays true from the first assert screen until Reset.
    return g_state.assertShown;
}

void TavNotifications::Reset()
{
    // This also brings back the device's own keychain functions, forgets the token and listener,
    // and destroys the assert screen. The stored flag and already scheduled notifications are not
    // touched, so Initialise can read the flag again.
    g_state = NotificationsState{};
}
