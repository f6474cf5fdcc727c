#pragma once

// The game's single entry into the online-services client: it configures the
// client once at launch from the online settings (none built in: without a
// settings file the program stays offline and sends nothing), starts and
// stops the game's services with the Initialise and Deinitialise Game states,
// waits at start-up for the portal on a first run or after a crash, and once
// a frame drives Game Center, social sharing, the client, the content
// prompts and the purchases and dispatches the client's messages:
//   portal (1)   a forced update queues "popup_update" and leaves the message
//                pending (the popup returns once closed); otherwise the new
//                configuration goes to the marketing rules, the purchases and
//                the crash logger, and the message is handed back;
//   content (2), profile (3), shop (5)   to their handlers; handed back when
//                taken, else left pending for the next frame;
//   any other    left pending.
// The crash logger takes the portal's "logging" URL only when the online
// settings' security frame accepts it (https, the portal's host or an
// allowed host).
//
// Main thread, except Start, WaitForPortal and LoadProfile (Initialise Game
// worker) and UnloadProfile, Stop and StopAll (Deinitialise Game worker),
// which run while the main thread only shows the loading screen.

#include "TavCrashLogger.h"
#include "TavSvcs.h"

#include <cstddef>
#include <cstdint>

struct TavDictionaryEntry;

namespace OnlineServices {
// The system's sleep of the start-up wait's steps.
void SleepMicroseconds(uint32_t microseconds);
} // namespace OnlineServices

// The content prompts the hub drives (DLCInstaller): GameMain installs them.
// Each entry may be null.
struct OnlineServicesContentHooks {
    void (*initialise)() = nullptr;
    void (*start)() = nullptr;
    void (*stop)() = nullptr;
    void (*shutdown)() = nullptr;
    void (*update)() = nullptr;
    // A content message (TavSvcsDLCMessage); false leaves it pending for a
    // later frame.
    bool (*onMessage)(const void* message) = nullptr;
};

// The game's systems around the hub, installed by GameMain; a null entry
// does nothing (they stand for Game Center, social sharing, purchases,
// analytics and marketing until those are built).
struct OnlineServicesHooks {
    void (*gameCenterStart)() = nullptr; // load its data, then initialise
    void (*gameCenterStop)() = nullptr;  // deinitialise, then clear its data
    void (*gameCenterUpdate)() = nullptr;
    void (*socialUpdate)() = nullptr;
    void (*purchasesInitialise)(const char* productName) = nullptr;
    void (*purchasesShutdown)() = nullptr;
    void (*purchasesUpdate)() = nullptr;
    void (*purchasesEnableOnlineSession)() = nullptr;
    void (*metricsStart)() = nullptr;
    void (*metricsStop)() = nullptr;
    // The portal's "adRules" object (may be null).
    void (*applyAdRules)(const TavDictionaryEntry* adRules) = nullptr;
    // Services state 3: the Game Center reset popup (unique by name).
    void (*showGameCenterResetPopup)() = nullptr;
    // A popup flow event, priority 4, unique by name, one button; its close
    // calls `onClose`.
    void (*queuePopup)(const char* name, const char* title, const char* body, const char* button,
                       void (*onClose)(const char* data, int32_t button)) = nullptr;
    void (*openURL)(const char* url) = nullptr;
    // The device's remote-notification token; false while it has none.
    bool (*deviceToken)(char* out, size_t capacity) = nullptr;
    // Diagnostics: each of the hub's operations as it starts, with its
    // argument as text (null when it has none).
    // optional: without it the operations are not traced (the program keeps no trace).
    void (*trace)(const char* call, const char* argument) = nullptr;
};

// The client's operations, the wait's sleep and the crash logger's settings:
// TavSvcs's, the system's and TavCrashLogger's. A test replaces them with a
// scripted client (OnlineServices::SetClient), which then counts as running.
struct OnlineServicesClient {
    // The client's start from the online settings (true: running) and its end.
    bool (*initialise)(const TavSvcsCoreSettings& settings) = &TavSvcs::Initialise;
    void (*deinitialise)() = &TavSvcs::Deinitialise;
    int32_t (*update)(float frameSeconds) = &TavSvcs::Update;
    TavSvcsMessage* (*getFirstMessage)() = &TavSvcs::GetFirstMessage;
    TavSvcsMessage* (*processMessage)(TavSvcsMessage* message) = &TavSvcs::ProcessMessage;
    TavSvcsMessage* (*removeMessage)(TavSvcsMessage* message) = &TavSvcs::RemoveMessage;
    const char* (*getCoreId)() = &TavSvcs::GetCoreId;
    const char* (*getPortalURL)(const char* name) = &TavSvcs::GetPortalURL;
    const TavDictionaryEntry* (*getPortalObject)(const char* name) = &TavSvcs::GetPortalObject;
    void (*setPushToken)(const char* token, bool badges, bool alerts, bool sounds) = &TavSvcs::SetPushToken;
    void (*sleepMicroseconds)(uint32_t microseconds) = &OnlineServices::SleepMicroseconds;
    void (*setCrashLoggerURL)(const char* url) = &TavCrashLogger::SetURL;
    void (*setCrashLoggerCoreId)(const char* coreId) = &TavCrashLogger::SetCoreId;
};

namespace OnlineServices {

constexpr const char* kUpdatePopup = "popup_update";

void SetContentHooks(const OnlineServicesContentHooks& hooks);
void SetHooks(const OnlineServicesHooks& hooks);
// A scripted client (tests): it counts as running without a start.
void SetClient(const OnlineServicesClient& client);
// The online settings file to use instead of "<documents>/online.json"
// (the program's --online option); null or empty: the default.
void SetSettingsFile(const char* path);
// The online settings file in use: the one given, else
// "<documents>/online.json".
const char* GetSettingsPath();
// One line for the overlay: the services state and the core id, or
// "offline".
void FormatStatus(char* out, size_t capacity);

// Once per process: the client from the online settings (offline without
// them), then the content prompts, the purchases, the analytics and a fresh
// push registration when the player already allowed it.
void Initialise();
void Shutdown();
// The game services, the content prompts and Game Center.
void Start();
// Waits (100 ms steps, at most `seconds`) until the client is offline or
// needs a restart, or is online with the metadata update done and, when a
// shop catalogue is loaded, the shop answered. Returns the number of steps.
int32_t WaitForPortal(float seconds);
void LoadProfile();
void UnloadProfile();
void Update(float dt);
void Stop();
// The full stop for a change of player: analytics and content prompts are
// stopped and set up again around the client's stop.
void StopAll();
// The forced-update popup's close: opens the store link of the online
// settings ("updateLink"); nothing without one.
void OpenUpdateLink(const char* data, int32_t button);
// Whether the push token was handed over in this process (tests).
bool WasTokenSent();
// Tests: back to a fresh process (token not sent, offline, no hooks).
void ResetForTesting();

} // namespace OnlineServices
