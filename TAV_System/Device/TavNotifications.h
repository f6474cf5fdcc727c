#pragma once

// Local and remote notifications, the application badge, the remembered
// push prompt, and the assertion screen a notification can open.
//
// Local notifications are scheduled with the platform, identified by a text
// id (compared exactly, case included) and carry a text payload; received
// ones go to the local-notification callback the game installs through the
// start-up record, and one whose "NotificationID" is "LaunchedFromAssert"
// then opens the assertion screen with its alert body. Remote notifications'
// user information reaches the remote-notification callback as JSON text.
// The device token is kept for the online services. Whether the application
// has ever asked to register for remote notifications is kept in the
// keychain (so it survives a reinstall) under the bundle name followed by
// "DisplayedPushPopup", as the text "true" or "false".
//
// Mode passed to both callbacks: 0 arrived while active, 1 arrived while not
// active (the user opened it), 2 launched the application.
//
// Main thread only.

#include "TavAppStartUp.h"
#include "TavString.h"

#include <cstdint>
#include <span>
#include <string>

namespace platform::shell {
class ViewController;
struct LocalNotification;
} // namespace platform::shell

// A local notification to schedule.
struct TavLocalNotification {
    TavStringT payload;        // user information "Payload"
    TavStringT notificationId; // user information "NotificationID"; cancels by it
    TavStringT alertBody;      // the text shown
    TavStringT alertAction;    // the action button's title; empty: no action
    TavStringT soundName;      // "default" (exactly) the default sound, else a sound file's name
    float fireDelay = 0.0f;    // seconds from now
    int32_t badgeNumber = 0;   // the icon badge the notification sets
};

// Where the push-prompt flag is kept: the device's keychain unless a test
// installs its own store; without read and write functions the flag lasts for
// this run only.
struct TavNotificationsKeychain {
    // The text of the item with this identifier; false when there is none.
    bool (*read)(const char* identifier, std::string& outText) = nullptr;
    // Stores the text; false when it could not be written.
    bool (*write)(const char* identifier, const char* text) = nullptr;
    // The bundle name the identifier starts with.
    const char* (*bundleName)() = nullptr;
};

// A receiver that carries its owner, so it needs no global to find its own
// state. While one is set it receives in place of the two callbacks; whoever
// sets it clears it before it goes.
class TavNotificationListener {
public:
    virtual void OnLocalNotification(const char* payload, int32_t mode) = 0;
    virtual int32_t OnRemoteNotification(const char* json, int32_t mode) = 0;

protected:
    ~TavNotificationListener() = default;
};

class TavNotifications {
public:
    // Remote notification types asked for: badge 1, sound 2, alert 4.
    static constexpr uint32_t kRemoteNotificationTypes = 7;

    // Engine system start: reads the push-prompt flag (absent or not a
    // boolean text reads as false).
    static void Initialise();

    static void SetKeychain(const TavNotificationsKeychain& keychain);
    // The flag's keychain identifier: bundle name + "DisplayedPushPopup".
    static std::string GetPushPromptIdentifier();

    // Asks the platform to register for remote notifications (the token
    // comes back through the application delegate) and remembers that it
    // asked: the flag is set and "true" written to the keychain.
    static void RegisterForRemoteNotifications();
    // The push-prompt flag.
    static bool IsRegistered();

    // The start-up record's callbacks, for a launcher without a listener.
    // optional: the game receives through its listener
    static void SetLocalNotificationCallback(TavLocalNotificationCallback callback);
    // optional: the game receives through its listener
    static void SetRemoteNotificationCallback(TavRemoteNotificationCallback callback);
    static TavLocalNotificationCallback GetLocalNotificationCallback();
    static TavRemoteNotificationCallback GetRemoteNotificationCallback();
    // Null: the callbacks receive again.
    static void SetListener(TavNotificationListener* listener);
    static TavNotificationListener* GetListener();

    static void ScheduleLocalNotification(const TavLocalNotification& notification);
    // Cancels every scheduled notification whose "NotificationID" equals the
    // id exactly, from the last scheduled to the first.
    static void CancelLocalNotification(const TavStringT& id);
    static void CancelLocalNotification(const char* id);
    static void CancelAllLocalNotifications();
    static void SetBadgeNumber(int32_t number);

    // A received local notification: its "Payload" (empty when absent) goes
    // to the listener, else the local-notification callback, with the mode; a "NotificationID"
    // of "LaunchedFromAssert" then opens the assertion screen with the alert
    // body.
    static void HandleLocalNotification(platform::shell::ViewController* controller,
                                        const platform::shell::LocalNotification* notification, int32_t mode);
    // A received remote notification's user information as JSON text: the
    // listener's or else the remote-notification callback's answer, or 1
    // without either or without text.
    static int32_t HandleRemoteNotification(const char* userInfoJson, int32_t mode);

    static void SetDeviceToken(std::span<const uint8_t> token);
    // Lower-case hexadecimal, two digits per byte, first byte first, no
    // separators; false without a token.
    static bool GetDeviceToken(std::string& outText);
    static bool GetDeviceToken(TavStringT& outText);

    static void SetAssertEmailAddress(const char* address);
    static void SetAssertEmailAddress(const TavStringT& address);
    static void SetAssertEmailSubject(const char* subject);
    static void SetAssertEmailSubject(const TavStringT& subject);
    static const std::string& GetAssertEmailAddress();
    static const std::string& GetAssertEmailSubject();
    // Shows the assertion screen with the text (see assertViewController).
    static void ShowAssertScreen(const char* text);
    // Set once the assertion screen has been shown; the first activation
    // then does not start the game.
    static bool IsAssertScreenShown();

    // Back to the start (tests); the assertion screen is released.
    static void Reset();
};
