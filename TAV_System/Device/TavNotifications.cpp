#include "TavNotifications.h"

#include "ApplicationDelegate.h"

#include <cstdio>
#include <vector>

namespace {

struct NotificationsState {
    TavLocalNotificationCallback local = nullptr;
    TavRemoteNotificationCallback remote = nullptr;
    std::vector<uint8_t> token;
    bool hasToken = false;
    std::string assertAddress;
    std::string assertSubject = "Assert hit in testing";
    bool assertShown = false;
};

NotificationsState g_state;

} // namespace

void TavNotifications::Initialise()
{
    // The remembered push-prompt flag is read here once the keychain exists.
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

void TavNotifications::HandleLocalNotification(platform::shell::ViewController* /*controller*/,
                                               const platform::shell::LocalNotification* notification, int32_t mode)
{
    if (!notification)
        return;
    auto payload = notification->userInfo.find("Payload");
    auto id = notification->userInfo.find("NotificationID");
    if (g_state.local)
        g_state.local(payload != notification->userInfo.end() ? payload->second.c_str() : "", mode);
    if (id != notification->userInfo.end() && id->second == "LaunchedFromAssert")
        ShowAssertScreen(notification->alertBody.c_str());
}

int32_t TavNotifications::HandleRemoteNotification(const char* userInfoJson, int32_t mode)
{
    if (!userInfoJson || !g_state.remote)
        return 1;
    return g_state.remote(userInfoJson, mode);
}

void TavNotifications::SetDeviceToken(std::span<const uint8_t> token)
{
    g_state.token.assign(token.begin(), token.end());
    g_state.hasToken = true;
}

bool TavNotifications::GetDeviceToken(std::string& outText)
{
    if (!g_state.hasToken)
        return false;
    outText.clear();
    char digits[3];
    for (uint8_t byte : g_state.token) {
        std::snprintf(digits, sizeof(digits), "%02x", byte);
        outText += digits;
    }
    return true;
}

void TavNotifications::SetAssertEmailAddress(const char* address)
{
    g_state.assertAddress = address ? address : "";
}

void TavNotifications::SetAssertEmailSubject(const char* subject)
{
    g_state.assertSubject = subject ? subject : "";
}

const std::string& TavNotifications::GetAssertEmailAddress()
{
    return g_state.assertAddress;
}

const std::string& TavNotifications::GetAssertEmailSubject()
{
    return g_state.assertSubject;
}

void TavNotifications::ShowAssertScreen(const char* text)
{
    // Until the platform's text view exists, the report goes to standard error.
    std::fprintf(stderr, "Assertion report:\n%s\n", text ? text : "");
    g_state.assertShown = true;
}

bool TavNotifications::IsAssertScreenShown()
{
    return g_state.assertShown;
}

void TavNotifications::Reset()
{
    g_state = NotificationsState{};
}
