/*
 * Runs the online services from one CoreState, which exists from Initialise to Deinitialise. Each
 * Update frees the last frame's message records, moves the portal request along, applies a newly
 * arrived reply and then updates the services. A reply travels through configChanged:
 * SchedulePortal, a valid cache or a reload sets it, and ApplyPortalConfig hands the addresses and
 * switches to the services and settles a running sign-in. SetUser records the wanted user as
 * pending; a change that needs a restart holds Update back until CompleteUserChange has been
 * called. GetFirstMessage lists what the services have waiting, and ProcessMessage or
 * RemoveMessage takes entries off that list.
 */
#include "TavSvcs.h"

#include "TavAppCallback.h"
#include "TavAssert.h"
#include "TavDebug.h"
#include "TavFile.h"
#include "TavSvcsCommon.h"
#include "TavSvcsGameProfile.h"
#include "TavSvcsDLC.h"
#include "TavSvcsPortal.h"
#include "TavTrustedTime.h"
#include "TavSvcsPortalBody.h"
#include "TavSvcsPortalSwitches.h"
#include "TavSvcsGameFriends.h"
#include "TavSvcsGameLeaderboards.h"
#include "TavSvcsGameShop.h"
#include "TavSvcsGroupMessaging.h"
#include "TavSvcsMetrics.h"
#include "TavSvcsContentOffline.h"
#include "TavTimer.h"

#include <cstring>
#include <filesystem>
#include <system_error>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

// Indexed by the kind given to SetUserSocialData, so its range check of 0 to 2 has to change
// together with this list.
constexpr const char* kSocialKeys[] = {"facebook_id", "facebook_email", "twitter_username"};

struct CoreState {
    uint32_t flags = 0;
    int32_t state = TavSvcs::kStateNoUser;
    // Filled by SetUser and emptied by ActivatePendingUser; in between it holds the user of a
    // sign-in or switch that is not finished yet.
    TavSvcsUser pendingUser;
    // The core id known when the sign-in began. Empty when there was none, and then the sign-in
    // accepts whichever core id the reply brings.
    TavStringT coreIdAtSignIn;
    TavStringT storageKey;
    TavStringT productName;
    std::unique_ptr<TavSvcsUserList> users;
    // A record with kind 0 is free. The game gets pointers into this array, so records stay in
    // place and only the pending list is reordered.
    TavSvcsMessage pool[TavSvcs::kMessagePoolSize];
    // The pending list in order; a record not listed is free.
    TavSvcsMessage* pending[TavSvcs::kMessagePoolSize] = {};
    int32_t pendingCount = 0;
    // RequestRefresh gets the address of this word and reports through it; SchedulePortal sets it
    // back to 0 after reading a result. The core must therefore stay at one address while a
    // request runs.
    int32_t portalWord = 0;
    // Seconds to wait before the next request. Zero or less lets the next idle update ask at once,
    // and -1 is the value used to say so.
    float countdown = -1.0f;
    float retrySeconds = 30.0f;
    // Set when a reply is ready to be applied, and cleared by Update after ApplyPortalConfig has
    // run.
    bool configChanged = false;
    std::vector<std::pair<std::string, std::string>> contentSalts;
};

// Null means not initialised. The public functions and the application callbacks test this pointer
// or assert on it before they use the state.
CoreState* g_core = nullptr;
// GetActiveUser returns a reference, so it needs an object that outlives the call even when there
// is no core.
const TavSvcsUser g_noUser;

// Reads g_core without a test, so a caller must know that the core exists.
bool Has(uint32_t flag)
{
    return (g_core->flags & flag) != 0;
}

// The content service runs when the online settings give its key; without
// one the offline content service takes the calls and nothing is fetched.
bool RealDLC()
{
    return TavSvcsDLC::IsInitialised();
}

void ClearUser(TavSvcsUser& user)
{
    user.id.Clear();
    user.name.Clear();
    user.source = TavSvcsUser::kSourceUnknown;
}

// Reads the active user from the list, so it has to run after a change of user has been activated
// there.
void TellPortalActiveUser()
{
    const TavSvcsUser& user = g_core->users->GetActiveUser();
    TavSvcsPortal::SetPlayer(user.id.CStr(), user.name.CStr(), TavSvcsUserSourceName(user.source));
}

// The user becomes active even when the list cannot be written; the failure is only logged.
// Clearing the pending user afterwards keeps an old identity from being activated a second time.
void ActivatePendingUser()
{
    g_core->users->Activate(g_core->pendingUser);
    if (!g_core->users->Save(false))
        TavDebug::Printf("TavSvcs: the user list could not be written");
    ClearUser(g_core->pendingUser);
}

// Payloads are not handed back to their services here. A message the game left unprocessed can be
// listed again by the next GetFirstMessage, if its service still offers it. Old pointers remain in
// the pending array, but a count of 0 hides them.
void FreeAllMessages()
{
    for (TavSvcsMessage& message : g_core->pool) {
        message.kind = 0;
        message.payload = nullptr;
    }
    g_core->pendingCount = 0;
}

// A message is identified by its kind together with its payload pointer, which lets
// GetFirstMessage run several times in a frame without listing anything twice.
bool IsGathered(int32_t kind, void* payload)
{
    for (int32_t i = 0; i < g_core->pendingCount; ++i)
        if (g_core->pending[i]->kind == kind && g_core->pending[i]->payload == payload)
            return true;
    return false;
}

// Appends a message unless it is already listed; false once the pool is
// full, so gathering stops and the rest wait for a later frame.
bool Gather(int32_t kind, void* payload)
{
    // Tested before the pool size, so a message already listed still counts as a success when all
    // 16 records are in use and gathering can go on past it.
    if (IsGathered(kind, payload))
        return true;
    if (g_core->pendingCount == TavSvcs::kMessagePoolSize)
        return false;
    // The first free record is taken, so record order and list order can differ. With records 0, 1
    // and 2 listed and 0 then unlinked, the next message reuses record 0 and the list reads 1, 2,
    // 0.
    for (TavSvcsMessage& record : g_core->pool) {
        if (record.kind != 0)
            continue;
        record.kind = kind;
        record.payload = payload;
        g_core->pending[g_core->pendingCount++] = &record;
        return true;
    }
    // Records with a non-zero kind are exactly the listed ones, so a count below the pool size
    // means the loop has found a free record before this point.
    return false;
}

// True when the service has no messages or all of them fit; false at the first one that finds the
// pool full.
bool GatherService(int32_t kind, TavSvcsOfflineService& service)
{
    for (void* message = service.GetFirstMessage(); message; message = service.GetNextMessage(message))
        if (!Gather(kind, message))
            return false;
    return true;
}

// Names the offline service behind a message kind. Null for the other kinds, which ProcessMessage
// treats as a fatal error.
TavSvcsOfflineService* ServiceOfKind(int32_t kind)
{
    switch (kind) {
    case TavSvcsMessage::kDLC:
        return &TavSvcsOffline::DLC();
    default:
        return nullptr;
    }
}

// Takes a record off the list, frees it and answers the one that followed it. A record that is not
// listed, such as one kept across an Update, is left alone and gives null.
TavSvcsMessage* Unlink(TavSvcsMessage* message)
{
    for (int32_t i = 0; i < g_core->pendingCount; ++i) {
        if (g_core->pending[i] != message)
            continue;
        // Closes the gap so that the order is kept. Unlinking B from A, B, C leaves A, C with a
        // count of 2; slot 1 now holds C, which is the answer. Unlinking C after that leaves a
        // count of 1, slot 1 is past the end and the answer is null.
        for (int32_t j = i; j + 1 < g_core->pendingCount; ++j)
            g_core->pending[j] = g_core->pending[j + 1];
        --g_core->pendingCount;
        message->kind = 0;
        message->payload = nullptr;
        return i < g_core->pendingCount ? g_core->pending[i] : nullptr;
    }
    return nullptr;
}

// A switch the portal did not send leaves the service's present value alone instead of resetting
// it.
void SetSwitch(TavSvcsOfflineService& service, const char* setting, const std::optional<int32_t>& value)
{
    if (value)
        service.SetValue(setting, *value);
}

// Hands the held portal reply to the services; decides the end of a sign-in.
void ApplyPortalConfig()
{
    const char* coreId = TavSvcsPortal::GetCoreId();
    const char* bucket = TavSvcsPortal::GetBucket();
    const char* lastUpdate = TavSvcsPortal::GetLastUpdate();
    const char* gameURL = TavSvcsPortal::GetURL("game");
    const char* metricsURL = TavSvcsPortal::GetURL("metrics");
    const char* dlcURL = TavSvcsPortal::GetURL("dlc");
    const char* loggingURL = TavSvcsPortal::GetURL("logging");
    // The trusted clock asks the time server the portal names.
    if (const char* timeURL = TavSvcsPortal::GetURL("time"))
        TavTrustedTime::SetServerURL(timeURL);
    // Without a core id the reply is of no use to the services: the error is reported and none of
    // them gets an address. The state does not change, so a sign-in stays in state 1 until a later
    // reply brings an id.
    if (!coreId) {
        TavSvcsCommon::SetSessionIds(loggingURL, nullptr);
        TavSvcsCommon::ReportError(TavSvcsCommon::kSeverityFatal, "TavSvcsPortal", 0, "Did not receive a QMCoreID", "");
        return;
    }
    if (g_core->state == TavSvcs::kStateSigningIn) {
        // Signing in with core id A known and receiving A, or with no id known before, connects at
        // once. Receiving B gives state 2: the pending user is kept for CompleteUserChange, and
        // the services are not told the new values yet, because their data still belongs to A.
        if (!g_core->coreIdAtSignIn.IsEmpty() && !(g_core->coreIdAtSignIn == coreId)) {
            g_core->state = TavSvcs::kStateCoreIdChanged;
            return;
        }
        // The list must hold the new user before TellPortalActiveUser reads it and before the game
        // services are connected with it below.
        ActivatePendingUser();
        g_core->state = TavSvcs::kStateConnected;
        TellPortalActiveUser();
    }
    if (g_core->state != TavSvcs::kStateNoUser && g_core->state != TavSvcs::kStateConnected)
        return;
    TavSvcsCommon::SetSessionIds(loggingURL, coreId);
    // The switches come back as optional values, so each one is passed on only when the portal
    // sent it.
    const TavSvcsSwitchValues switches = TavSvcsPortalSwitches::Read(
        [](const char* name, void*) { return TavSvcsPortal::GetSwitch(name); }, nullptr);
    // A service whose address is missing from the reply is skipped, and its earlier server
    // information is not touched here.
    if (Has(kTavSvcsMetrics) && metricsURL) {
        TavSvcsMetrics::SetServerInfo(metricsURL, coreId, bucket, lastUpdate ? lastUpdate : "");
        if (switches.metricsBackgroundTimeout)
            TavSvcsMetrics::SetBackgroundTimeout(*switches.metricsBackgroundTimeout);
        if (switches.metricsStorageLimits) {
            const auto& limits = *switches.metricsStorageLimits;
            TavSvcsMetrics::SetStorageLimits(limits.maxMemoryUsage, limits.storageFileSize, limits.numStorageFiles,
                                             limits.initialStorageFileSize);
        }
        if (switches.metricsHTTPTimeout)
            TavSvcsMetrics::SetHTTPTimeout(*switches.metricsHTTPTimeout);
    }
    // Whether the real or the offline content service takes the calls is decided by RealDLC alone,
    // here and in the other functions, so both branches have to be kept in step.
    if (Has(kTavSvcsDLC) && dlcURL && RealDLC()) {
        if (switches.dlcBundleCheckSeconds)
            TavSvcsDLC::SetBundleCheckFrequency(*switches.dlcBundleCheckSeconds);
        TavSvcsDLC::SetServerInfo(dlcURL, coreId, bucket);
    } else if (Has(kTavSvcsDLC) && dlcURL) {
        TavSvcsOfflineService& dlc = TavSvcsOffline::DLC();
        SetSwitch(dlc, "SetBundleCheckFrequency", switches.dlcBundleCheckSeconds);
        dlc.SetServerInfo(dlcURL, coreId, bucket);
    }
    // The limits and intervals are set before ConnectGameServices so that they are in place when
    // the services connect.
    if (Has(kTavSvcsGameServices) && gameURL) {
        if (switches.profileListLimit)
            TavSvcsGameProfile::SetListLimit(static_cast<int32_t>(*switches.profileListLimit));
        if (switches.profileSyncBackoffSeconds)
            TavSvcsGameProfile::SetSyncBackoffTime(*switches.profileSyncBackoffSeconds);
        // Presence and value are separate questions: a switch sent as false still reaches the
        // service, as 0.
        if (switches.profileChangesetPolling)
            TavSvcsGameProfile::SetChangesetPolling(*switches.profileChangesetPolling ? 1 : 0);
        if (switches.profileChangesetSeconds)
            TavSvcsGameProfile::SetChangesetFrequency(static_cast<float>(*switches.profileChangesetSeconds));
        if (switches.shopUpdateCheckSeconds)
            TavSvcsGameShop::SetUpdateInterval(*switches.shopUpdateCheckSeconds);
        if (switches.leaderboardCacheSeconds)
            TavSvcsGameLeaderboards::SetCacheTime(*switches.leaderboardCacheSeconds);
        TavSvcs::ConnectGameServices(gameURL, coreId, bucket, g_core->users->GetActiveUser());
    }
}

void SchedulePortal(float frameSeconds)
{
    switch (g_core->portalWord) {
    case 0:
        if (g_core->countdown <= 0.0f) {
            // A request that is not accepted waits out the retry interval too. Once accepted, the
            // status word and not the countdown steers the following calls.
            const bool accepted = TavSvcsPortal::RequestRefresh(&g_core->portalWord) == 1;
            g_core->countdown = accepted ? -1.0f : g_core->retrySeconds;
        } else {
            g_core->countdown -= frameSeconds;
        }
        break;
    case TavSvcsPortal::kWordDone:
        // SchedulePortal runs before Update tests this flag, so the reply is applied in the same
        // frame.
        g_core->configChanged = true;
        g_core->countdown = -1.0f;
        g_core->portalWord = 0;
        break;
    case TavSvcsPortal::kWordTransportFailed:
    case TavSvcsPortal::kWordRejected:
        // A down or misbehaving server is asked again after the interval,
        // never every frame.
        g_core->countdown = g_core->retrySeconds;
        g_core->portalWord = 0;
        break;
    case TavSvcsPortal::kWordCancelled:
        g_core->countdown = -1.0f;
        g_core->portalWord = 0;
        break;
    // A request is still under way; the countdown rests until the word reports an end.
    default:
        break;
    }
}

// Whether an engine path names an existing file (on the calling thread).
bool FileExists(const TavStringT& path)
{
    char resolved[TavFile::kPathCapacity];
    // A path that resolves to nothing counts as a missing file.
    if (!TavFile::ResolvePath(resolved, TavFile::kPathCapacity, path.CStr()) || !resolved[0])
        return false;
    std::error_code error;
    // With an error code argument a failed query answers false instead of throwing. A folder of
    // that name is false as well.
    return std::filesystem::is_regular_file(resolved, error);
}

// Moves the stored profile out of the game folder so that dropping the folder
// cannot lose it; false (and the folder must stay) when it exists but could
// not be moved.
bool KeepProfile(const char* userFolder, TavStringT& profilePath, TavStringT& keptPath, bool& kept)
{
    // For the product name Tumbo the profile moves from Game/Profile/Tumbo.profile to
    // Tumbo.profile.keep, both inside the user folder. The second path lies outside Game, which is
    // the folder DeleteGameServicesData removes.
    profilePath.Printf("%s/Game/Profile/%s.profile", userFolder, g_core->productName.CStr());
    keptPath.Printf("%s/%s.profile.keep", userFolder, g_core->productName.CStr());
    kept = false;
    // No profile is a success with kept false, so the caller may delete the folder but has nothing
    // to restore.
    if (!FileExists(profilePath))
        return true;
    // The destination is the first path and the source the second. Besides the result, the moved
    // file itself is looked for, because the caller deletes the original folder on the strength of
    // this answer.
    if (TavFile::Move(keptPath.CStr(), profilePath.CStr(), 1) != 1 || !FileExists(keptPath))
        return false;
    kept = true;
    return true;
}

// The Profile folder went with the game folder, so it is created again before the move. If the
// move fails, the profile remains under its kept name and the log says where.
void RestoreProfile(const TavStringT& profilePath, const TavStringT& keptPath)
{
    TavStringT folder;
    folder.AssignCString(profilePath.CStr());
    const char* slash = std::strrchr(profilePath.CStr(), '/');
    // Cuts at the last slash, so Game/Profile/Tumbo.profile gives Game/Profile. The temporary
    // string supplies the terminator that AssignCString needs.
    if (slash)
        folder.AssignCString(std::string(profilePath.CStr(), static_cast<size_t>(slash - profilePath.CStr())).c_str());
    TavSvcsCommon::CreatePrivateFolder(folder.CStr());
    if (TavFile::Move(profilePath.CStr(), keptPath.CStr(), 1) != 1)
        TavDebug::Printf("TavSvcs: the stored profile stays at %s", keptPath.CStr());
}

// The application callbacks can do nothing without a core, so each tests it before asking Has.
void OnEnteredBackground(int32_t, const TavAppCallbackData*)
{
    if (!g_core)
        return;
    if (Has(kTavSvcsMetrics))
        TavSvcsMetrics::OnEnterBackground();
    if (Has(kTavSvcsDLC) && RealDLC())
        TavSvcsDLC::OnEnteredBackground();
    else if (Has(kTavSvcsDLC))
        TavSvcsOffline::DLC().OnEnteredBackground();
    if (Has(kTavSvcsGameServices))
        TavSvcs::GameServicesEnteredBackground();
}

void OnEnteringForeground(int32_t, const TavAppCallbackData*)
{
    if (!g_core)
        return;
    // A missing reply is asked for at once, without waiting out a retry.
    g_core->countdown = -1.0f;
    if (Has(kTavSvcsMetrics))
        TavSvcsMetrics::OnEnterForeground();
    if (Has(kTavSvcsDLC) && RealDLC())
        TavSvcsDLC::OnEnteringForeground();
    else if (Has(kTavSvcsDLC))
        TavSvcsOffline::DLC().OnEnteringForeground();
    if (Has(kTavSvcsGameServices))
        TavSvcs::GameServicesEnteringForeground();
}

void OnTerminating(int32_t, const TavAppCallbackData*)
{
    if (g_core && Has(kTavSvcsMetrics))
        TavSvcsMetrics::OnTerminate();
}

void OnMemoryWarning(int32_t, const TavAppCallbackData*)
{
    if (!g_core)
        return;
    if (Has(kTavSvcsMetrics))
        TavSvcsMetrics::OnMemoryWarning();
    if (Has(kTavSvcsDLC) && RealDLC())
        TavSvcsDLC::OnMemoryWarning();
    else if (Has(kTavSvcsDLC))
        TavSvcsOffline::DLC().OnMemoryWarning();
    if (Has(kTavSvcsGameServices))
        TavSvcs::GameServicesMemoryWarning();
}

} // namespace

// The payload is an untyped pointer and the kind is the only record of what it points to. A freed
// record has kind 0 and gives null.
TavSvcsPortalMessage* TavSvcsMessage::GetPortalMessage() const
{
    return kind == kPortal ? static_cast<TavSvcsPortalMessage*>(payload) : nullptr;
}

namespace TavSvcs {

bool Initialise(const TavSvcsCoreSettings& settings)
{
    TAV_ASSERT(!g_core, "the services are initialised twice");
    if (settings.online.portalURL.empty()) {
        TavDebug::Printf("TavSvcs: no portal address; the services stay off");
        return false;
    }
    // Held by a local owner until the last early return is past, so a failed start frees it and
    // leaves g_core null.
    auto core = std::make_unique<CoreState>();
    core->flags = settings.serviceFlags;
    core->retrySeconds = settings.portalRetrySeconds;
    core->productName.AssignCString(settings.productName.c_str());
    std::string deviceId = settings.deviceIdentifier;
    if (deviceId.empty())
        deviceId = TavSvcsPortalDevice::FromSystem().clientId.CStr();
    // The device identifier is appended, so the same settings give a different key on each device.
    // An empty key stays empty and does not turn into the bare identifier.
    std::string storageKey = settings.online.storageKey;
    if (!storageKey.empty())
        storageKey += deviceId;
    core->storageKey.AssignCString(storageKey.c_str());

    TavSvcsUserListSettings listSettings;
    listSettings.dataFolder = settings.dataFolder.c_str();
    listSettings.storageKey = storageKey.c_str();
    listSettings.deviceIdentifier = deviceId.c_str();
    core->users = std::make_unique<TavSvcsUserList>(listSettings);
    // A list that cannot be loaded, for example because none exists yet, is replaced by writing
    // one. Only when both fail do the services stay off; after a successful load nothing is
    // written here.
    if (!core->users->Load() && !core->users->Save(true)) {
        TavDebug::Printf("TavSvcs: the user list can neither be read nor written; the services stay off");
        return false;
    }
    // The first state comes from the user list, so it does not depend on a sign-in made in this
    // run.
    core->state = core->users->GetState();
    // From here g_core owns the core, and Deinitialise deletes it. The helpers below, such as Has
    // and TellPortalActiveUser, need it to be set.
    g_core = core.release();
    const char* folder = g_core->users->GetUserFolder().CStr();
    TavSvcsCommon::CreatePrivateFolder(folder);

    TavSvcsThread::Initialise(settings.thread);
    TavSvcsCommon::Initialise(TavStringT(settings.online.servicesKey.c_str()), g_core->productName);
    TavSvcsPortalSettings portal;
    portal.portalURL = settings.online.portalURL.c_str();
    portal.portalKey = settings.online.servicesKey.c_str();
    portal.productName = settings.productName.c_str();
    portal.dataFolder = folder;
    portal.storageKey = storageKey.c_str();
    portal.caFile = settings.online.caFile.c_str();
    portal.allowedHosts = settings.online.allowedHosts;
    portal.maxReplyBytes = settings.portalMaxReplyBytes;
    portal.deadlineSeconds = settings.portalDeadlineSeconds;
    portal.device = settings.device;
    bool cacheValid = false;
    TavSvcsPortal::Initialise(portal, &cacheValid);
    // A valid cached reply is treated like one that has just arrived: the first Update applies it
    // without waiting for the network.
    g_core->configChanged = cacheValid;
    TellPortalActiveUser();
    if (Has(kTavSvcsMetrics))
        TavSvcsMetrics::Initialise(settings.online.servicesKey.c_str(), settings.productName.c_str(), folder);
    if (Has(kTavSvcsDLC)) {
        TavSvcsDLCSettings dlc;
        dlc.servicesKey = settings.online.servicesKey;
        dlc.productName = settings.productName;
        dlc.dataFolder = folder;
        dlc.storageKey = storageKey;
        dlc.contentPublicKeyHex = settings.online.contentKey;
        // The real content service needs a content key and a successful start. Otherwise the
        // offline one is started, and RealDLC sends the later calls to it.
        if (settings.online.contentKey.empty() || !TavSvcsDLC::Initialise(dlc))
            TavSvcsOffline::DLC().Initialise(folder);
    }
    g_core->contentSalts = settings.online.contentSalts;
    if (Has(kTavSvcsGameServices)) {
        const TavSvcsPortalDevice device = settings.device ? *settings.device : TavSvcsPortalDevice::FromSystem();
        SetGameServicesKeys(settings.online.servicesKey.c_str(), settings.productName.c_str(), storageKey.c_str(),
                            deviceId.c_str(), device.model.CStr());
        InitialiseGameServices(folder);
    }
    // Registered last, so that an event finds the services already started.
    TavAppCallback::Add(kTavAppEventEnteredBackground, &OnEnteredBackground, 3);
    TavAppCallback::Add(kTavAppEventEnteringForeground, &OnEnteringForeground, 1);
    TavAppCallback::Add(kTavAppEventTerminating, &OnTerminating, 3);
    TavAppCallback::Add(kTavAppEventMemoryWarning, &OnMemoryWarning, 3);
    return true;
}

// The callbacks go first, so that no application event reaches a service that is already shut
// down.
void Deinitialise()
{
    if (!g_core)
        return;
    TavAppCallback::Remove(kTavAppEventEnteredBackground, &OnEnteredBackground);
    TavAppCallback::Remove(kTavAppEventEnteringForeground, &OnEnteringForeground);
    TavAppCallback::Remove(kTavAppEventTerminating, &OnTerminating);
    TavAppCallback::Remove(kTavAppEventMemoryWarning, &OnMemoryWarning);
    if (Has(kTavSvcsMetrics))
        TavSvcsMetrics::Shutdown();
    if (Has(kTavSvcsDLC) && RealDLC())
        TavSvcsDLC::Deinitialise();
    else if (Has(kTavSvcsDLC))
        TavSvcsOffline::DLC().Deinitialise();
    if (Has(kTavSvcsGameServices))
        DeinitialiseGameServices();
    // The portal was given the address of portalWord inside the core, so it must be shut down
    // before the core is deleted.
    TavSvcsPortal::Shutdown();
    TavSvcsCommon::Deinitialise();
    TavSvcsThread::Shutdown();
    delete g_core;
    g_core = nullptr;
}

bool IsInitialised()
{
    return g_core != nullptr;
}

int32_t Update(float frameSeconds)
{
    TAV_ASSERT(g_core, "the services are not initialised");
    switch (g_core->state) {
    case kStateCoreIdChanged:
    case kStateUserChanged:
        // Nothing else runs while a restart is due: no portal request, no service update and no
        // freeing of message records. This answer repeats each frame until CompleteUserChange is
        // called.
        return kRestartNeeded;
    case kStateNoUser:
    case kStateSigningIn:
    case kStateConnected:
        break;
    default:
        TAV_FATAL("services state %d", g_core->state);
    }
    // Only a negative time selects the engine timer; zero is taken as a frame in which no time
    // passed.
    if (frameSeconds < 0.0f)
        frameSeconds = TavTimer::GetFrameTime();
    FreeAllMessages();
    int32_t result = kPortalUnknown;
    // The portal's own status numbers differ from the results given to the game: 1 becomes 2, 3
    // becomes 4 and 2 becomes 1. Requests are scheduled only under status 2.
    switch (TavSvcsPortal::GetStatus()) {
    case 1:
        result = kPortalUnreachable;
        break;
    case 3:
        result = kPortalReachable;
        break;
    case 2:
        result = kPortalUnknown;
        SchedulePortal(frameSeconds);
        break;
    default:
        TAV_FATAL("portal status out of range");
    }
    // Applied before the services are updated, so they work with the new values in this frame. The
    // result was chosen above, so a core id change found here is answered with kRestartNeeded only
    // from the next Update on.
    if (g_core->configChanged) {
        ApplyPortalConfig();
        g_core->configChanged = false;
    }
    TavSvcsThread::Update();
    int32_t metrics = 0;
    if (Has(kTavSvcsMetrics))
        metrics = TavSvcsMetrics::Update(frameSeconds);
    if (Has(kTavSvcsDLC) && RealDLC())
        TavSvcsDLC::Update();
    else if (Has(kTavSvcsDLC))
        TavSvcsOffline::DLC().Update();
    if (Has(kTavSvcsGameServices))
        UpdateGameServices();
    if (metrics == 4) {
        // The server asked for a new handshake: every service drops what the
        // last portal reply told it, in this frame, and the portal is asked
        // again.
        if (Has(kTavSvcsMetrics))
            TavSvcsMetrics::ClearServerInfo();
        if (Has(kTavSvcsDLC) && RealDLC())
            TavSvcsDLC::ClearServerInfo();
        else if (Has(kTavSvcsDLC))
            TavSvcsOffline::DLC().ClearServerInfo();
        if (Has(kTavSvcsGameServices))
            DisconnectGameServices();
        TavSvcsPortal::Invalidate(true);
    }
    return result;
}

void SetUser(const TavSvcsUser& user)
{
    TAV_ASSERT(g_core, "the services are not initialised");
    switch (g_core->state) {
    case kStateConnected: {
        if (user.id.IsEmpty())
            return;
        const TavSvcsUser& active = g_core->users->GetActiveUser();
        // Another id only marks the switch. The active user, the list and the portal keep the old
        // identity until CompleteUserChange.
        if (!(active.id == user.id)) {
            g_core->pendingUser = user;
            g_core->state = kStateUserChanged;
            return;
        }
        // With the same id and name there is nothing to tell the portal or to store, even if the
        // source differs.
        if (active.name == user.name)
            return;
        // A new name needs no restart: the portal gets it and is invalidated, the list is updated
        // and the state stays connected.
        TavSvcsPortal::SetPlayer(user.id.CStr(), user.name.CStr(), TavSvcsUserSourceName(user.source));
        TavSvcsPortal::Invalidate(false);
        g_core->users->Activate(user);
        if (!g_core->users->Save(false))
            TavDebug::Printf("TavSvcs: the user list could not be written");
        return;
    }
    // A further user is ignored while a sign-in or switch is open, so the pending user remains the
    // one it was started with.
    case kStateSigningIn:
    case kStateCoreIdChanged:
    case kStateUserChanged:
        return;
    case kStateNoUser: {
        if (user.id.IsEmpty())
            return;
        // Read before the reply is invalidated below, since ApplyPortalConfig compares the new
        // core id with this one.
        const char* coreId = TavSvcsPortal::GetCoreId();
        g_core->coreIdAtSignIn.AssignCString(coreId ? coreId : "");
        g_core->pendingUser = user;
        TavSvcsPortal::SetPlayer(user.id.CStr(), user.name.CStr(), TavSvcsUserSourceName(user.source));
        TavSvcsPortal::Invalidate(true);
        g_core->state = kStateSigningIn;
        return;
    }
    default:
        TAV_FATAL("services state %d", g_core->state);
    }
}

// The pending user is only ready in states 2 and 3: it is empty in states 0 and 4, and in state 1
// the portal has not yet confirmed it. That is why another state is fatal.
void CompleteUserChange()
{
    TAV_ASSERT(g_core, "the services are not initialised");
    const int32_t state = g_core->state;
    if (state != kStateCoreIdChanged && state != kStateUserChanged)
        TAV_FATAL("CompleteUserChange in services state %d", state);
    ActivatePendingUser();
    // Asked for after the activation, so this is the new user's folder. It is copied because it is
    // used throughout the resets below.
    const TavStringT folder = g_core->users->GetUserFolder();
    TavSvcsCommon::CreatePrivateFolder(folder.CStr());
    TavStringT profilePath;
    TavStringT keptPath;
    bool kept = false;
    // After a plain switch of user, state 3, nothing is deleted, kept stays false and no profile
    // is restored.
    if (state == kStateCoreIdChanged) {
        // The data fetched under the old core id goes, the stored profile
        // stays: it is moved out of the game folder first, and the folder is
        // only deleted once that move has succeeded.
        if (Has(kTavSvcsDLC) && RealDLC()) {
            // Stopped before its storage is deleted, so that it is not working on files that are
            // being removed.
            TavSvcsDLC::Stop();
            TavSvcsDLC::DeleteStorage(folder.CStr());
        } else if (Has(kTavSvcsDLC)) {
            TavSvcsOffline::DLC().Stop();
            TavSvcsOffline::DLC().DeleteStorage();
        }
        if (Has(kTavSvcsGameServices)) {
            if (KeepProfile(folder.CStr(), profilePath, keptPath, kept))
                DeleteGameServicesData(folder.CStr());
            else
                TavDebug::Printf("TavSvcs: the stored profile could not be set aside; the game data stays");
        }
        // Removed before the Reload below, which could otherwise take up the reply cached in this
        // folder.
        TavSvcsPortal::DeleteCache(folder.CStr());
    }
    g_core->state = kStateConnected;
    // Reload gets the address of configChanged, so a reply it finds for this user is applied by
    // the next Update.
    TavSvcsPortal::Reload(folder.CStr(), &g_core->configChanged);
    TellPortalActiveUser();
    if (Has(kTavSvcsMetrics))
        TavSvcsMetrics::Reset(folder.CStr());
    if (Has(kTavSvcsDLC) && RealDLC())
        TavSvcsDLC::Reset(folder.CStr());
    else if (Has(kTavSvcsDLC))
        TavSvcsOffline::DLC().Reset(folder.CStr());
    if (Has(kTavSvcsGameServices)) {
        ResetGameServices(folder.CStr());
        if (kept)
            RestoreProfile(profilePath, keptPath);
    }
    // Update frees no records in states 2 and 3, so messages gathered for the earlier user can
    // still be listed here and must not reach the new one.
    FreeAllMessages();
}

bool IsConnected()
{
    return g_core && g_core->state == kStateConnected;
}

int32_t GetState()
{
    return g_core ? g_core->state : kStateNoUser;
}

const TavSvcsUser& GetActiveUser()
{
    return g_core ? g_core->users->GetActiveUser() : g_noUser;
}

const char* GetUserFolder()
{
    return g_core ? g_core->users->GetUserFolder().CStr() : "";
}

// May be called again within a frame: earlier records stay and new messages are added behind them.
// The portal comes first, then content, profile, friends, shop and group messaging, so the later
// services are the ones that wait when the pool is full.
TavSvcsMessage* GetFirstMessage()
{
    if (!g_core)
        return nullptr;
    if (g_core->state != kStateNoUser && g_core->state != kStateConnected)
        return nullptr;
    // Turns false at the first message that does not fit and then stops every later loop. With 3
    // portal and 14 content messages, the 14th content message finds all 16 records used, and the
    // game services wait.
    bool room = true;
    for (TavSvcsPortalMessage* message = TavSvcsPortal::GetFirstMessage(); message && room;
         message = TavSvcsPortal::GetNextMessage(message))
        room = Gather(TavSvcsMessage::kPortal, message);
    if (room && Has(kTavSvcsDLC) && RealDLC()) {
        for (TavSvcsDLCMessage* message = TavSvcsDLC::GetFirstMessage(); message && room;
             message = TavSvcsDLC::GetNextMessage(message))
            room = Gather(TavSvcsMessage::kDLC, message);
    } else if (room && Has(kTavSvcsDLC)) {
        room = GatherService(TavSvcsMessage::kDLC, TavSvcsOffline::DLC());
    }
    if (Has(kTavSvcsGameServices)) {
        for (TavSvcsProfileMessage* message = TavSvcsGameProfile::GetFirstMessage(); message && room;
             message = TavSvcsGameProfile::GetNextMessage(message))
            room = Gather(TavSvcsMessage::kProfile, message);
        for (TavSvcsFriendsMessage* message = TavSvcsGameFriends::GetFirstMessage(); message && room;
             message = TavSvcsGameFriends::GetNextMessage(message))
            room = Gather(TavSvcsMessage::kFriends, message);
        for (TavSvcsShopMessage* message = TavSvcsGameShop::GetFirstMessage(); message && room;
             message = TavSvcsGameShop::GetNextMessage(message))
            room = Gather(TavSvcsMessage::kShop, message);
        for (TavSvcsGroupMessageList* list = TavSvcsGroupMessaging::GetFirstMessageList(); list && room;
             list = TavSvcsGroupMessaging::GetNextMessageList(list))
            room = Gather(TavSvcsMessage::kGroupMessaging, list);
    }
    // This can be a message gathered by an earlier call in the frame and not yet processed.
    return g_core->pendingCount > 0 ? g_core->pending[0] : nullptr;
}

// Meant to drive a loop: start with GetFirstMessage and pass each answer back in until it is null.
TavSvcsMessage* ProcessMessage(TavSvcsMessage* message)
{
    if (!g_core || !message)
        return nullptr;
    if (message->kind == TavSvcsMessage::kPortal) {
        TavSvcsPortal::ProcessMessage(static_cast<TavSvcsPortalMessage*>(message->payload));
    } else if (message->kind == TavSvcsMessage::kProfile) {
        TavSvcsGameProfile::ProcessMessage(static_cast<TavSvcsProfileMessage*>(message->payload));
    } else if (message->kind == TavSvcsMessage::kFriends) {
        TavSvcsGameFriends::ProcessMessage(static_cast<TavSvcsFriendsMessage*>(message->payload));
    } else if (message->kind == TavSvcsMessage::kGroupMessaging) {
        TavSvcsGroupMessaging::ReleaseMessageList(static_cast<TavSvcsGroupMessageList*>(message->payload));
    } else if (message->kind == TavSvcsMessage::kShop) {
        TavSvcsGameShop::ReleaseMessage(static_cast<TavSvcsShopMessage*>(message->payload));
    } else if (message->kind == TavSvcsMessage::kDLC && RealDLC()) {
        TavSvcsDLC::ProcessMessage(static_cast<TavSvcsDLCMessage*>(message->payload));
    } else if (TavSvcsOfflineService* service = ServiceOfKind(message->kind)) {
        service->ProcessMessage(message->payload);
    } else {
        // A record that was already freed has kind 0 and ends here, so a message must not be
        // processed twice.
        TAV_FATAL("message kind %d", message->kind);
    }
    // Comes after the service call because it clears the payload that the service needs.
    return Unlink(message);
}

// The service is not told, so a later GetFirstMessage lists the payload again if the service still
// offers it.
TavSvcsMessage* RemoveMessage(TavSvcsMessage* message)
{
    if (!g_core || !message)
        return nullptr;
    return Unlink(message);
}

const char* GetCoreId()
{
    return TavSvcsPortal::GetCoreId();
}

const char* GetBucket()
{
    return TavSvcsPortal::GetBucket();
}

const char* GetPortalURL(const char* name)
{
    return TavSvcsPortal::GetURL(name);
}

const char* GetPortalSwitch(const char* name)
{
    return TavSvcsPortal::GetSwitch(name);
}

const TavDictionaryEntry* GetPortalObject(const char* name)
{
    return TavSvcsPortal::GetObject(name);
}

// The data is stored before the portal is invalidated, so a request that follows finds the new
// values.
void SetPushToken(const char* token, bool badges, bool alerts, bool sounds)
{
    TavSvcsPortal::SetPushData(token, badges, alerts, sounds);
    TavSvcsPortal::Invalidate(false);
}

void SetUserSocialData(int32_t kind, const char* value)
{
    // Checked before the kind is used as an index into kSocialKeys.
    if (kind < 0 || kind > 2)
        return;
    TavSvcsPortal::SetSocialData(kSocialKeys[kind], value);
    TavSvcsPortal::Invalidate(false);
}

// The pointer refers to the core's own list, which is filled once in Initialise and ends with
// Deinitialise.
const std::vector<std::pair<std::string, std::string>>* GetContentSalts()
{
    return g_core ? &g_core->contentSalts : nullptr;
}

int32_t GetPortalRequestStatus()
{
    return g_core ? g_core->portalWord : 0;
}

// A positive value falls only in updates where the portal is idle and its status is 2, so it can
// stand still for a while.
float GetPortalCountdown()
{
    return g_core ? g_core->countdown : -1.0f;
}

} // namespace TavSvcs
