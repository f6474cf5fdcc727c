// The game services dispatcher: drives profile, friends, leaderboards,
// metadata, shop, custom data and group messaging as one group, in that
// order unless said otherwise, and follows the reachability of the game
// host.

#include "TavFile.h"
#include "TavReachability.h"
#include "TavSvcs.h"
#include "TavSvcsGameCustom.h"
#include "TavSvcsGameMetadata.h"
#include "TavSvcsGameProfile.h"
#include "TavSvcsGameFriends.h"
#include "TavSvcsGameLeaderboards.h"
#include "TavSvcsGameShop.h"
#include "TavSvcsGroupMessaging.h"
#include "TavSvcsPlayerRecord.h"

#include <string>

namespace {

// One bit for each service that StartServices has started, so StopServices stops just those.
// Profile, friends and shop together give 1 + 4 + 8 = 13.
enum StartedBits : uint32_t {
    kStartedProfile = 1,
    kStartedLeaderboards = 2,
    kStartedFriends = 4,
    kStartedShop = 8,
    kStartedMetadata = 16,
    kStartedCustom = 32,
    kStartedGroupMessaging = 64,
};

struct DispatcherState {
    TavStringT gameURL;
    TavStringT coreId;
    // Set by ConnectGameServices when the URL differs from the stored one, and consumed by the
    // next UpdateGameServices, which is where the reachability monitor gets replaced.
    bool hostChanged = false;
    int32_t monitor = TavReachability::kNoMonitor;
    // Last status read from the monitor. It starts as not reachable and returns to that on
    // disconnect, so the host doesn't count as reachable before a monitor has reported.
    int32_t reachability = TavReachability::kNotReachable;
    bool initialised = false;
    uint32_t started = 0;
    std::string servicesKey;
    // Holds until SetGameServicesKeys is called, which replaces it even when given null (then with
    // empty text).
    std::string productName = "Tumbo";
    std::string storageKey;
    std::string deviceIdentifier;
    std::string deviceName;
};

// The state is built on first use, so it doesn't depend on the order in which static objects of
// different source files are constructed.
DispatcherState& Dispatcher()
{
    static DispatcherState state;
    return state;
}

// The signed-in player as the profile service knows it.
class ProfilePlayerRecord : public TavSvcsPlayerRecord {
public:
    // Both getters ask the profile service at each call and keep no copy, so a change of player
    // there shows at once to whoever holds this record.
    int64_t GetProfileId() const override { return TavSvcsGameProfile::GetProfileId(); }
    void GetUsername(TavStringT& out) const override { out = TavSvcsGameProfile::GetRecord().entry.username; }
};

// Its address goes to leaderboards, friends and group messaging in StartServices, so it has to
// live as long as the program.
const ProfilePlayerRecord g_player;

// The one place that forms the services' folder, so initialise, reset and delete agree on it:
// "/data/user" gives "/data/user/Game".
void GameFolder(const char* userFolder, TavStringT& out)
{
    out.Printf("%s/Game", userFolder ? userFolder : "");
}

TavSvcsGameProfileSettings ProfileSettings(const char* gameFolder)
{
    const DispatcherState& state = Dispatcher();
    TavSvcsGameProfileSettings settings;
    settings.gameServicesFolder = gameFolder;
    settings.productName = state.productName.c_str();
    settings.storageKey = state.storageKey.c_str();
    settings.deviceIdentifier = state.deviceIdentifier.c_str();
    settings.deviceName = state.deviceName.c_str();
    settings.servicesKey = state.servicesKey.c_str();
    settings.protocolVersion = "1";
    return settings;
}

// Forgetting the handle after removal makes a second call harmless; initialise, disconnect and a
// host change all come through here without checking first.
void DropMonitor()
{
    DispatcherState& state = Dispatcher();
    if (state.monitor != TavReachability::kNoMonitor)
        TavReachability::RemoveHost(state.monitor);
    state.monitor = TavReachability::kNoMonitor;
}

} // namespace

namespace TavSvcs {

// Only stores the values. InitialiseGameServices is what passes them to the services, so call this
// before it; a later call has no effect on them until the next initialise. Null becomes empty
// text.
void SetGameServicesKeys(const char* servicesKey, const char* productName, const char* storageKey,
                         const char* deviceIdentifier, const char* deviceName)
{
    DispatcherState& state = Dispatcher();
    state.servicesKey = servicesKey ? servicesKey : "";
    state.productName = productName ? productName : "";
    state.storageKey = storageKey ? storageKey : "";
    state.deviceIdentifier = deviceIdentifier ? deviceIdentifier : "";
    state.deviceName = deviceName ? deviceName : "";
}

// Clears what remains of an earlier reachability check, then hands each service its keys and,
// except for group messaging, the game folder. Only custom data and group messaging report a
// result that counts here.
bool InitialiseGameServices(const char* userFolder)
{
    DispatcherState& state = Dispatcher();
    state.hostChanged = false;
    state.reachability = TavReachability::kNotReachable;
    DropMonitor();
    TavStringT folder;
    GameFolder(userFolder, folder);
    bool result = true;
    TavSvcsGameProfile::Initialise(ProfileSettings(folder.CStr()));
    TavSvcsGameFriends::Initialise(state.servicesKey.c_str(), state.productName.c_str(), "1", folder.CStr(),
                                   state.storageKey.c_str());
    TavSvcsGameLeaderboards::Initialise(state.servicesKey.c_str(), state.productName.c_str(), "1", folder.CStr(),
                                        state.storageKey.c_str());
    TavSvcsGameMetadata::Initialise(state.servicesKey.c_str(), state.productName.c_str(), folder.CStr(),
                                    state.storageKey.c_str());
    TavSvcsGameShop::Initialise(TavStringT(state.servicesKey.c_str()), TavStringT(state.productName.c_str()), folder,
                                TavStringT(state.storageKey.c_str()));
    // The call stands left of && so that it runs whatever the result is so far; the same holds for
    // group messaging below.
    result = TavSvcsGameCustom::Initialise(folder.CStr()) && result;
    result = TavSvcsGroupMessaging::Initialise(TavStringT(state.servicesKey.c_str()),
                                               TavStringT(state.productName.c_str())) == 1 &&
             result;
    state.initialised = result;
    return result;
}

// Takes the connection down before the services go. The started bits are cleared here without any
// Stop call, so StopServices does nothing if it is called afterwards; call it first.
void DeinitialiseGameServices()
{
    DisconnectGameServices();
    // In the group's order: profile, friends, leaderboards, metadata, shop,
    // custom data, group messaging.
    TavSvcsGameProfile::Deinitialise();
    TavSvcsGameFriends::Deinitialise();
    TavSvcsGameLeaderboards::Deinitialise();
    TavSvcsGameMetadata::Deinitialise();
    TavSvcsGameShop::Shutdown();
    TavSvcsGameCustom::Deinitialise();
    TavSvcsGroupMessaging::Shutdown();
    Dispatcher().initialised = false;
    Dispatcher().started = 0;
}

// Moves the services to another user's folder after disconnecting them, so ConnectGameServices has
// to be called again afterwards. The started bits are left as they are.
bool ResetGameServices(const char* userFolder)
{
    DisconnectGameServices();
    TavStringT folder;
    GameFolder(userFolder, folder);
    bool result = TavSvcsGameProfile::Reset(folder.CStr()) == 1;
    // Each reset is evaluated before the earlier result, so one failure doesn't keep the remaining
    // services on the old user's data. The return value is true only if all seven succeed.
    result = TavSvcsGameFriends::Reset(folder.CStr()) == 1 && result;
    result = TavSvcsGameLeaderboards::Reset(folder.CStr()) == 1 && result;
    result = TavSvcsGameMetadata::Reset(folder.CStr()) == 1 && result;
    result = TavSvcsGameShop::SetUserFolder(folder.CStr()) == 1 && result;
    result = TavSvcsGameCustom::Reset(folder.CStr()) && result;
    result = TavSvcsGroupMessaging::ResetUser() == 1 && result;
    return result;
}

void ConnectGameServices(const char* url, const char* coreId, const char* bucket, const TavSvcsUser& user)
{
    DispatcherState& state = Dispatcher();
    const char* safeURL = url ? url : "";
    // Connecting again with the same URL keeps the current monitor. DisconnectGameServices empties
    // the stored URL, so a reconnect to the same host after it counts as a change and gets a new
    // monitor.
    if (!(state.gameURL == safeURL))
        state.hostChanged = true;
    state.gameURL.AssignCString(safeURL);
    state.coreId.AssignCString(coreId ? coreId : "");
    TavSvcsGameProfile::Connect(url, coreId, user.id.CStr());
    TavSvcsGameFriends::SetServerInfo(url, coreId);
    TavSvcsGameLeaderboards::SetServerInfo(url, coreId);
    TavSvcsGameMetadata::SetServerInfo(url, coreId, bucket);
    TavSvcsGameShop::Connect(url, coreId, bucket);
    TavSvcsGameCustom::SetServerInfo(url, coreId, bucket);
    TavSvcsGroupMessaging::Connect(url, coreId);
}

void DisconnectGameServices()
{
    DispatcherState& state = Dispatcher();
    TavSvcsGameProfile::Disconnect();
    TavSvcsGameFriends::ClearServerInfo();
    TavSvcsGameLeaderboards::ClearServerInfo();
    TavSvcsGameMetadata::ClearServerInfo();
    TavSvcsGameShop::Disconnect();
    TavSvcsGameCustom::ClearServerInfo();
    TavSvcsGroupMessaging::Disconnect();
    state.gameURL.Clear();
    state.coreId.Clear();
    // A change still waiting for the next update is dropped too; otherwise that update would add a
    // monitor for the URL just cleared.
    state.hostChanged = false;
    DropMonitor();
    state.reachability = TavReachability::kNotReachable;
}

// Meant to be called regularly. Returns 2 while the URL or the core id is empty, 1 when both are
// set but the host isn't reachable, and 3 otherwise. The services are updated in all three cases.
int32_t UpdateGameServices()
{
    DispatcherState& state = Dispatcher();
    // The old monitor goes before the new one is added, so at most one host is watched at a time.
    if (state.hostChanged) {
        DropMonitor();
        state.monitor = TavReachability::AddHost(state.gameURL.CStr());
        state.hostChanged = false;
    }
    if (state.monitor != TavReachability::kNoMonitor)
        state.reachability = TavReachability::GetStatus(state.monitor);
    int32_t result = 3;
    if (state.gameURL.IsEmpty() || state.coreId.IsEmpty())
        result = 2;
    else if (state.reachability == TavReachability::kNotReachable)
        result = 1;
    TavSvcsGameProfile::Update();
    TavSvcsGameFriends::Update();
    TavSvcsGameLeaderboards::Update();
    TavSvcsGameMetadata::Update();
    TavSvcsGameShop::Update();
    TavSvcsGameCustom::Update();
    TavSvcsGroupMessaging::Update();
    return result;
}

// Starts what the config asks for and records each success as a bit. Leaderboards, friends and
// group messaging read the player from the profile service, so they start only after it has;
// without config.profile their flags are ignored and don't make the result false.
bool StartServices(const TavSvcsStartConfig& config)
{
    DispatcherState& state = Dispatcher();
    bool result = true;
    if (config.profile) {
        // Stays false if the profile doesn't start, but shop, metadata and custom data are still
        // tried below. A false return can therefore come with services running; GetStartedServices
        // tells which.
        result = false;
        if (TavSvcsGameProfile::Start(config.gameProfile)) {
            state.started |= kStartedProfile;
            if (config.leaderboards) {
                TavSvcsGameLeaderboards::Start(&g_player);
                state.started |= kStartedLeaderboards;
            }
            if (config.friends) {
                TavSvcsGameFriends::Start(&g_player);
                state.started |= kStartedFriends;
            }
            if (config.groupMessaging) {
                TavSvcsGroupMessaging::SetPlayerRecord(&g_player);
                state.started |= kStartedGroupMessaging;
            }
            result = true;
        }
    }
    if (config.shop) {
        // The game loads the catalogue itself (TavSvcsGameShop::LoadData).
        if (TavSvcsGameShop::Start("") == 1)
            state.started |= kStartedShop;
        else
            result = false;
    }
    if (config.metadata) {
        TavSvcsGameMetadata::Start();
        state.started |= kStartedMetadata;
    }
    if (config.customData) {
        TavSvcsGameCustom::Start(config.customHandlers, config.customHandlerCount);
        state.started |= kStartedCustom;
    }
    return result;
}

// Stops only what has its bit set, so calling it twice or before any start does nothing. The
// profile goes last because the services stopped before it read the player through it.
void StopServices()
{
    DispatcherState& state = Dispatcher();
    if (state.started & kStartedCustom)
        TavSvcsGameCustom::Stop();
    if (state.started & kStartedMetadata)
        TavSvcsGameMetadata::Stop();
    if (state.started & kStartedShop)
        TavSvcsGameShop::Stop();
    // The three inner bits are set only after a successful profile start, so testing them inside
    // this block misses none.
    if (state.started & kStartedProfile) {
        if (state.started & kStartedLeaderboards)
            TavSvcsGameLeaderboards::Stop();
        if (state.started & kStartedFriends)
            TavSvcsGameFriends::Stop();
        if (state.started & kStartedGroupMessaging)
            TavSvcsGroupMessaging::ClearPlayerRecord();
        TavSvcsGameProfile::Stop();
    }
    state.started = 0;
}

uint32_t GetStartedServices()
{
    return Dispatcher().started;
}

// Friends and leaderboards get no call here, on return to the foreground or on a memory warning.
void GameServicesEnteredBackground()
{
    TavSvcsGameProfile::OnEnteredBackground();
    TavSvcsGameMetadata::OnEnteredBackground();
    TavSvcsGameShop::OnEnterBackground();
    TavSvcsGameCustom::OnEnteredBackground();
    TavSvcsGroupMessaging::OnEnteredBackground();
}

void GameServicesEnteringForeground()
{
    TavSvcsGameProfile::OnEnteringForeground();
    TavSvcsGameMetadata::OnEnteringForeground();
    // The shop is asked for an update on return, where the other four are told of the foreground
    // change itself.
    TavSvcsGameShop::RequestUpdate();
    TavSvcsGameCustom::OnEnteringForeground();
    TavSvcsGroupMessaging::OnEnteringForeground();
}

void GameServicesMemoryWarning()
{
    TavSvcsGameProfile::OnMemoryWarning();
    TavSvcsGameShop::OnMemoryWarning();
    TavSvcsGameCustom::OnMemoryWarning();
    TavSvcsGroupMessaging::OnMemoryWarning();
}

// Deletes the folder that InitialiseGameServices gave the services, so pass the same userFolder.
// Nothing is disconnected, stopped or reset in memory here.
void DeleteGameServicesData(const char* userFolder)
{
    TavStringT folder;
    GameFolder(userFolder, folder);
    TavFile::DeleteDirectory(folder.CStr());
}

} // namespace TavSvcs
