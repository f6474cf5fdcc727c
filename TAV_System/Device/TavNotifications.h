#pragma once

// Local and remote notifications, and the assertion screen they can open.
//
// Minimal so far: the received-notification callbacks, the hand-over of
// received notifications, the device token, and the assertion screen's flag
// and texts (the screen itself reports its text on standard error until the
// platform's view for it exists). Scheduling, cancelling, the badge and the
// push-prompt flag come with the notifications service.
//
// Main thread only.

#include "TavAppStartUp.h"

#include <cstdint>
#include <span>
#include <string>

namespace platform::shell {
class ViewController;
struct LocalNotification;
} // namespace platform::shell

class TavNotifications {
public:
    // Engine system start. (The push-prompt flag comes with the service.)
    static void Initialise();

    static void SetLocalNotificationCallback(TavLocalNotificationCallback callback);
    static void SetRemoteNotificationCallback(TavRemoteNotificationCallback callback);
    static TavLocalNotificationCallback GetLocalNotificationCallback();
    static TavRemoteNotificationCallback GetRemoteNotificationCallback();

    // A received local notification: its "Payload" (empty when absent) goes
    // to the local-notification callback with the mode (0 active, 1 not
    // active, 2 launched by it); a "NotificationID" of "LaunchedFromAssert"
    // then opens the assertion screen with the alert body.
    static void HandleLocalNotification(platform::shell::ViewController* controller,
                                        const platform::shell::LocalNotification* notification, int32_t mode);
    // A received remote notification's user information as JSON text: the
    // remote-notification callback's answer, or 1 without a callback or text.
    static int32_t HandleRemoteNotification(const char* userInfoJson, int32_t mode);

    static void SetDeviceToken(std::span<const uint8_t> token);
    // Lower-case hexadecimal, two digits per byte; false without a token.
    static bool GetDeviceToken(std::string& outText);

    static void SetAssertEmailAddress(const char* address);
    static void SetAssertEmailSubject(const char* subject);
    static const std::string& GetAssertEmailAddress();
    static const std::string& GetAssertEmailSubject();
    static void ShowAssertScreen(const char* text);
    // Set once the assertion screen has been shown; the first activation
    // then does not start the game.
    static bool IsAssertScreenShown();

    static void Reset();
};
