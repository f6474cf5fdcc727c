#pragma once

// The online services client's entry point: a module of plain functions over
// one state, called on the main thread. It starts and stops the client's
// parts in a fixed order (worker thread, shared helpers, portal, metrics,
// downloadable content, the game services through the dispatcher), keeps
// the user list and the active user, runs the sign-in and user-switch state
// machine, schedules portal requests, applies the portal configuration when
// a new reply arrives, and gathers the services' messages for the game.
//
// Services state:
//   0 no signed-in user known        messages gathered, sign-in may start
//   1 signing in (portal asked with the new identity)  messages withheld
//   2 the sign-in changed the core id: a restart is needed   Update gives 3
//   3 another user was given while one was connected: a restart is needed
//   4 connected: the active user has an id
//
// Portal scheduling: a refresh that failed in transport (3) or was refused
// by the server (4) is asked again after the retry interval (30 s), never
// every frame; a cancelled one at the next update.

#include "TavString.h"
#include "TavSvcsSettings.h"
#include "TavSvcsThread.h"
#include "TavSvcsUsers.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct TavDictionaryEntry;
struct TavSvcsPortalDevice;
class TavSvcsGameCustomHandler;
class TavSvcsGameProfileInterface;
class TavSvcsPortalMessage;

// Service flag bits.
enum TavSvcsServiceFlags : uint32_t {
    kTavSvcsMetrics = 1,
    kTavSvcsDLC = 2,
    kTavSvcsGameServices = 4,
    kTavSvcsAllServices = 7,
};

struct TavSvcsCoreSettings {
    // Portal address, keys, allowed hosts, CA file (from the online settings
    // file; none is built in).
    TavSvcsSettings online;
    std::string productName = "Tumbo";
    uint32_t serviceFlags = kTavSvcsAllServices;
    // Engine path of the services' data folder (user folders inside).
    std::string dataFolder = "DOCUMENTS:TavSvcsData";
    // Empty: the device's identifier (binds the user list and the storage
    // key to this device).
    std::string deviceIdentifier;
    // The portal's request limits.
    int32_t portalMaxReplyBytes = 256 * 1024;
    int32_t portalDeadlineSeconds = 20;
    // Seconds before a failed portal request is asked again.
    float portalRetrySeconds = 30.0f;
    // Null: the running device's values.
    const TavSvcsPortalDevice* device = nullptr;
    TavSvcsThreadSettings thread;
};

// One entry of the message list handed to the game. Valid until the next
// TavSvcs::Update.
struct TavSvcsMessage {
    enum Kind : int32_t {
        kPortal = 1,
        kDLC = 2,
        kProfile = 3,
        kFriends = 4,
        kShop = 5,
        kGroupMessaging = 6,
    };
    int32_t GetType() const { return kind; }
    TavSvcsPortalMessage* GetPortalMessage() const;
    void* GetDLCMessage() const { return kind == kDLC ? payload : nullptr; }
    void* GetProfileMessage() const { return kind == kProfile ? payload : nullptr; }
    void* GetShopMessage() const { return kind == kShop ? payload : nullptr; }

    int32_t kind = 0;
    void* payload = nullptr;
};

// What the game asks StartServices for.
struct TavSvcsStartConfig {
    bool profile = false;
    // The game's profile the profile service loads and keeps in step; none:
    // the service starts without loading one.
    TavSvcsGameProfileInterface* gameProfile = nullptr;
    bool shop = false;
    bool metadata = false;
    bool leaderboards = false; // only with the profile
    bool friends = false;      // only with the profile
    bool customData = false;
    TavSvcsGameCustomHandler* const* customHandlers = nullptr;
    int32_t customHandlerCount = 0;
    bool groupMessaging = false; // only with the profile
};

namespace TavSvcs {

constexpr int32_t kMessagePoolSize = 16;

enum State : int32_t {
    kStateNoUser = 0,
    kStateSigningIn = 1,
    kStateCoreIdChanged = 2,
    kStateUserChanged = 3,
    kStateConnected = 4,
};

enum UpdateResult : int32_t {
    kPortalUnknown = 1,
    kPortalUnreachable = 2,
    kRestartNeeded = 3,
    kPortalReachable = 4,
};

// Start-up (see the header comment). False, with nothing started, when the
// user list can neither be loaded nor written, or when the settings have no
// portal address.
bool Initialise(const TavSvcsCoreSettings& settings);
// Shut-down in reverse order; does nothing when not initialised.
void Deinitialise();
bool IsInitialised();
// Once a frame: 1 portal not yet known, 2 known but its host unreachable, 4
// known and reachable, 3 a user change waits for a restart. A negative frame
// time takes the engine timer's.
int32_t Update(float frameSeconds = -1.0f);
// Starts a sign-in (state 0), a user switch (state 4, another id) or a name
// change (state 4, same id); an empty id does nothing.
void SetUser(const TavSvcsUser& user);
// Finishes a sign-in or switch that waits in state 2 or 3 (any other state
// is a programming error). In state 2 the data fetched under the old core id
// is dropped from the user folder, but the stored profile is moved out of
// the game folder before anything is deleted and put back afterwards.
void CompleteUserChange();
bool IsConnected();
int32_t GetState();
const TavSvcsUser& GetActiveUser();
// Engine path of the active user's folder.
const char* GetUserFolder();

// Gathers the services' pending messages (each at most once until the next
// Update, at most 16; the rest wait for a later frame) and answers the first;
// null in states 1 to 3.
TavSvcsMessage* GetFirstMessage();
// Hands the payload back to its service, frees the record and answers the
// next message.
TavSvcsMessage* ProcessMessage(TavSvcsMessage* message);
// Frees the record without telling the service; answers the next.
TavSvcsMessage* RemoveMessage(TavSvcsMessage* message);

// The portal's values; null when none.
const char* GetCoreId();
const char* GetBucket();
const char* GetPortalURL(const char* name);
const char* GetPortalSwitch(const char* name);
const TavDictionaryEntry* GetPortalObject(const char* name);

void SetPushToken(const char* token, bool badges, bool alerts, bool sounds);
// Kind 0 "facebook_id", 1 "facebook_email", 2 "twitter_username"; others are
// ignored.
void SetUserSocialData(int32_t kind, const char* value);

// The content salts of the online settings (content version text, salt),
// for the game's activation of its content bundle; null when not
// initialised.
const std::vector<std::pair<std::string, std::string>>* GetContentSalts();

// The status word of the portal request (0 idle, 1 pending, 2 done, 3
// transport failed, 4 refused, 5 cancelled) and the seconds until the next
// request may start (-1: at the next idle update).
int32_t GetPortalRequestStatus();
float GetPortalCountdown();

// The dispatcher of the game services (flag 4). The keys and the device's
// identity the services use are given first (Initialise does).
void SetGameServicesKeys(const char* servicesKey, const char* productName, const char* storageKey,
                         const char* deviceIdentifier, const char* deviceName);
bool InitialiseGameServices(const char* userFolder);
void DeinitialiseGameServices();
bool ResetGameServices(const char* userFolder);
void ConnectGameServices(const char* url, const char* coreId, const char* bucket, const TavSvcsUser& user);
void DisconnectGameServices();
// 2 when the game URL or core id is empty, else 1 when the game host is
// unreachable, else 3; then updates every game service.
int32_t UpdateGameServices();
bool StartServices(const TavSvcsStartConfig& config);
void StopServices();
// Bit set of the started services: 1 profile, 2 leaderboards, 4 friends, 8
// shop, 16 metadata, 32 custom data, 64 group messaging.
uint32_t GetStartedServices();
void GameServicesEnteredBackground();
void GameServicesEnteringForeground();
void GameServicesMemoryWarning();
// Deletes "<user folder>/Game" with everything in it.
void DeleteGameServicesData(const char* userFolder);

} // namespace TavSvcs
