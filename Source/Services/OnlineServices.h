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

// The game's systems around the hub: the content prompts (DLCInstaller),
// Game Center, social sharing, purchases, analytics, marketing, the popups,
// the store link and the device's push token. The hub sits below them, so
// the program installs one implementation (OnlineServices::SetGame); tests
// install their own. Without one installed the hub tells nobody and queues
// nothing.
class OnlineServicesGame {
public:
    virtual ~OnlineServicesGame() = default;

    // --- The content prompts: once per process around the client, with the
    // game's services, and once a frame.
    virtual void InitialiseContent() = 0;
    virtual void StartContent() = 0;
    virtual void StopContent() = 0;
    virtual void ShutdownContent() = 0;
    virtual void UpdateContent() = 0;
    // A content message (a TavSvcsDLCMessage); false leaves it pending for a
    // later frame.
    virtual bool OnContentMessage(const void* message) = 0;

    // --- Game Center: its data loaded, then it initialises; it
    // deinitialises, then its data is cleared; once a frame.
    virtual void StartGameCenter() = 0;
    virtual void StopGameCenter() = 0;
    virtual void UpdateGameCenter() = 0;
    // Social sharing, once a frame.
    virtual void UpdateSocial() = 0;

    // --- The purchases: their start under the product name, end, frame and
    // the online session a new portal configuration opens.
    virtual void InitialisePurchases(const char* productName) = 0;
    virtual void ShutdownPurchases() = 0;
    virtual void UpdatePurchases() = 0;
    virtual void EnablePurchasesOnlineSession() = 0;

    // --- The analytics session and the portal's "adRules" object (may be
    // null) for the marketing rules.
    virtual void StartMetrics() = 0;
    virtual void StopMetrics() = 0;
    virtual void ApplyAdRules(const TavDictionaryEntry* adRules) = 0;

    // Services state 3: the Game Center reset popup (unique by name).
    virtual void ShowGameCenterResetPopup() = 0;
    // A popup flow event, priority 4, unique by name, one button; its close
    // calls `onClose` with the popup's own context.
    virtual void QueuePopup(const char* name, const char* title, const char* body, const char* button,
                            void (*onClose)(const char* data, int32_t button, void* context), void* context) = 0;
    virtual void OpenURL(const char* url) = 0;
    // The device's remote-notification token written to out (at most
    // capacity bytes with its end); false while it has none.
    virtual bool GetDeviceToken(char* out, size_t capacity) = 0;

    // Diagnostics: each of the hub's operations as it starts, with its
    // argument as text (null when it has none), for a game whose TracesCalls
    // answers true; the hub writes no argument's text for any other (its
    // frame update is one of the operations, every frame).
    // optional: without them the operations are not traced (the program keeps no trace).
    virtual void Trace(const char* /*call*/, const char* /*argument*/) {}
    virtual bool TracesCalls() const { return false; } // optional: the program keeps no trace
};

// The client's operations, the wait's sleep and the crash logger's settings.
// The hub uses TavSvcsOnlineClient (TavSvcs's, the system's and
// TavCrashLogger's) unless a test gives a scripted client
// (OnlineServices::SetClient), which then counts as running.
class OnlineServicesClient {
public:
    virtual ~OnlineServicesClient() = default;

    // The client's start from the online settings (true: running) and its end.
    virtual bool Initialise(const TavSvcsCoreSettings& settings) = 0;
    virtual void Deinitialise() = 0;
    virtual int32_t Update(float frameSeconds) = 0;
    virtual TavSvcsMessage* GetFirstMessage() = 0;
    // Hands the message back as done, or leaves it pending; each answers the
    // next message of the frame (null after the last).
    virtual TavSvcsMessage* ProcessMessage(TavSvcsMessage* message) = 0;
    virtual TavSvcsMessage* RemoveMessage(TavSvcsMessage* message) = 0;
    virtual const char* GetCoreId() = 0;
    virtual const char* GetPortalURL(const char* name) = 0;
    virtual const TavDictionaryEntry* GetPortalObject(const char* name) = 0;
    virtual void SetPushToken(const char* token, bool badges, bool alerts, bool sounds) = 0;
    virtual void SleepMicroseconds(uint32_t microseconds) = 0;
    virtual void SetCrashLoggerURL(const char* url) = 0;
    virtual void SetCrashLoggerCoreId(const char* coreId) = 0;
};

// The engine's client: TavSvcs, the system's sleep and TavCrashLogger. A
// test's scripted client derives from it to replace only some operations.
class TavSvcsOnlineClient : public OnlineServicesClient {
public:
    bool Initialise(const TavSvcsCoreSettings& settings) override { return TavSvcs::Initialise(settings); }
    void Deinitialise() override { TavSvcs::Deinitialise(); }
    int32_t Update(float frameSeconds) override { return TavSvcs::Update(frameSeconds); }
    TavSvcsMessage* GetFirstMessage() override { return TavSvcs::GetFirstMessage(); }
    TavSvcsMessage* ProcessMessage(TavSvcsMessage* message) override { return TavSvcs::ProcessMessage(message); }
    TavSvcsMessage* RemoveMessage(TavSvcsMessage* message) override { return TavSvcs::RemoveMessage(message); }
    const char* GetCoreId() override { return TavSvcs::GetCoreId(); }
    const char* GetPortalURL(const char* name) override { return TavSvcs::GetPortalURL(name); }
    const TavDictionaryEntry* GetPortalObject(const char* name) override { return TavSvcs::GetPortalObject(name); }
    void SetPushToken(const char* token, bool badges, bool alerts, bool sounds) override
    {
        TavSvcs::SetPushToken(token, badges, alerts, sounds);
    }
    void SleepMicroseconds(uint32_t microseconds) override { OnlineServices::SleepMicroseconds(microseconds); }
    void SetCrashLoggerURL(const char* url) override { TavCrashLogger::SetURL(url); }
    void SetCrashLoggerCoreId(const char* coreId) override { TavCrashLogger::SetCoreId(coreId); }
};

namespace OnlineServices {

constexpr const char* kUpdatePopup = "popup_update";

// The game the hub tells and asks; borrowed, and installed until replaced or
// reset. Null: nobody.
void SetGame(OnlineServicesGame* game);
// A scripted client (tests), borrowed until replaced or reset: it counts as
// running without a start. Null: the engine's client again.
void SetClient(OnlineServicesClient* client);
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
void OpenUpdateLink(const char* data, int32_t button, void* context);
// Whether the push token was handed over in this process (tests).
bool WasTokenSent();
// Tests: back to a fresh process (token not sent, offline, no game, the
// engine's client).
void ResetForTesting();

} // namespace OnlineServices
