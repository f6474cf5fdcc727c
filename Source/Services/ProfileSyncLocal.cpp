#include "ProfileSyncLocal.h"

#include "EntitiesData.h"
#include "ProfileSource.h"
#include "ProfileSync.h"
#include "UserProfile.h"

#include "TavDebug.h"
#include "TavDevice.h"
#include "TavFile.h"
#include "TavSvcs.h"
#include "TavSvcsGameProfile.h"

#include <atomic>
#include <mutex>
#include <string>

namespace {

int32_t RequestSaveHandler();
bool IsActiveHandler();

// What answers the records' requests while the profile is loaded.
class LocalSyncTarget final : public ProfileSync::Target {
public:
    bool IsActive() override { return IsActiveHandler(); }
    int32_t RequestSave() override { return RequestSaveHandler(); }
};

struct SyncState {
    std::recursive_mutex mutex;
    LocalSyncTarget target;
    bool active = false;
    bool committing = false;
    bool requestedDuringCommit = false;
    bool damagedNotice = false;
    // The services client runs the profile service: commits also go to it,
    // so that they are kept in step with the server.
    bool online = false;
    TavSvcsProfileRequest onlineCommit;
    // A save asked for while the service's commit was pending: committed
    // when that one ends (UpdateSync), never dropped.
    bool onlineCommitWanted = false;
    int32_t commits = 0;
    int32_t failedCommits = 0;
};

SyncState& Sync()
{
    static SyncState s_state;
    return s_state;
}

// One commit: the document serialised and written here; requests that come
// in meanwhile (a record changed by a listener of the save) are committed
// when it ends.
void Commit()
{
    SyncState& state = Sync();
    std::lock_guard<std::recursive_mutex> lock(state.mutex);
    if (state.committing) {
        state.requestedDuringCommit = true;
        return;
    }
    state.committing = true;
    do {
        state.requestedDuringCommit = false;
        EntitiesData::UpdateFromWorld();
        if (TavSvcsGameProfile::ProfileSave(0) == 1) {
            ++state.commits;
            // Written here already; the service writes it again with the
            // sync. While its commit is pending, or while a sync runs (the
            // service refuses a commit then), the save is remembered and
            // committed once the service takes it (UpdateSync).
            if (state.online &&
                (TavSvcsGameProfile::GetCommitState(&state.onlineCommit) == TavSvcsProfileRequest::kPending ||
                 TavSvcsGameProfile::Commit(&state.onlineCommit) != 1))
                state.onlineCommitWanted = true;
        } else {
            ++state.failedCommits;
            TavDebug::Printf("ProfileSync: the profile was not saved; the previous file is kept and the next "
                             "request tries again");
        }
    } while (state.requestedDuringCommit);
    state.committing = false;
}

int32_t RequestSaveHandler()
{
    if (!Sync().active)
        return 0;
    Commit();
    return 1;
}

bool IsActiveHandler()
{
    return Sync().active;
}

void LoadLocal(const ProfileSource& source, const ProfileSync::LocalSettings& settings);
void ShutdownLocal();

// The folder path of an engine path for messages (the engine path when it
// does not resolve).
std::string PlatformPath(const char* enginePath)
{
    char resolved[TavFile::kPathCapacity];
    if (TavFile::ResolvePath(resolved, TavFile::kPathCapacity, enginePath) && resolved[0])
        return resolved;
    return enginePath;
}

void StartFromDefaults(UserProfile* profile)
{
    // Export mode 1 resets the profile to the default profile and writes it.
    if (TavSvcsGameProfile::ProfileSave(1) != 1) {
        TavDebug::Printf("ProfileSync: could not write a new profile file; playing from the default profile");
        profile->LoadDefaults();
    }
}

} // namespace

void ProfileSync::Load(const ProfileSource& profile)
{
    Load(profile, LocalSettings{});
}

void ProfileSync::Load(const ProfileSource& profile, const LocalSettings& settings)
{
    LoadLocal(profile, settings);
}

void ProfileSync::Shutdown()
{
    ShutdownLocal();
}

namespace {

// The services client owns the profile service (its folder is the signed-in
// user's and its keys are the client's): the profile is started through it.
bool LoadOnline(UserProfile* profile)
{
    SyncState& state = Sync();
    if (!TavSvcs::IsInitialised() || !TavSvcsGameProfile::IsInitialised())
        return false;
    TavSvcsStartConfig config;
    config.profile = true;
    config.gameProfile = profile;
    if (!TavSvcs::StartServices(config) || !TavSvcsGameProfile::IsLoaded()) {
        TavDebug::Printf("ProfileSync: the profile service did not start; this session is not saved");
        profile->LoadDefaults();
        state.damagedNotice = !TavSvcsGameProfile::GetDamagedProfilePath().IsEmpty();
        return true;
    }
    if (!TavSvcsGameProfile::GetDamagedProfilePath().IsEmpty()) {
        TavDebug::Printf("ProfileSync: the profile could not be used; it is kept as %s and the game starts from the "
                         "default profile",
                         PlatformPath(TavSvcsGameProfile::GetDamagedProfilePath().CStr()).c_str());
        state.damagedNotice = true;
    }
    state.online = true;
    state.active = true;
    ProfileSync::SetTarget(&state.target);
    return true;
}

void LoadLocal(const ProfileSource& source, const ProfileSync::LocalSettings& settings)
{
    SyncState& state = Sync();
    std::lock_guard<std::recursive_mutex> lock(state.mutex);
    UserProfile* profile = source.Current();
    if (!profile)
        return;
    if (LoadOnline(profile))
        return;
    const TavDeviceInfo& device = TavDevice::GetInfo();
    TavSvcsGameProfileSettings service;
    service.gameServicesFolder = settings.gameServicesFolder;
    service.productName = settings.productName;
    service.deviceIdentifier = device.deviceId.c_str();
    service.deviceName = device.deviceName.c_str();
    TavSvcsGameProfile::Initialise(service);
    TavSvcsGameProfile::SetGameProfile(profile);

    TavSvcsGameProfile::LoadStatus status = TavSvcsGameProfile::kMissing;
    if (TavSvcsGameProfile::ProfileLoad(&status) != 1) {
        if (status != TavSvcsGameProfile::kMissing) {
            TavStringT aside;
            const std::string path = PlatformPath(TavSvcsGameProfile::GetProfilePath().CStr());
            if (TavSvcsGameProfile::KeepProfileFileAside(&aside) == 1) {
                TavDebug::Printf("ProfileSync: the profile %s could not be used (%s); it is kept as %s and the game "
                                 "starts from the default profile",
                                 path.c_str(), TavSvcsGameProfile::DescribeLoadStatus(status),
                                 PlatformPath(aside.CStr()).c_str());
                state.damagedNotice = true;
                StartFromDefaults(profile);
            } else {
                // Never write over a file we could not keep.
                TavDebug::Printf("ProfileSync: the profile %s could not be used (%s) nor moved aside; it is left "
                                 "untouched and this session is not saved",
                                 path.c_str(), TavSvcsGameProfile::DescribeLoadStatus(status));
                state.damagedNotice = true;
                profile->LoadDefaults();
                return;
            }
        } else {
            StartFromDefaults(profile);
        }
    }
    state.active = true;
    ProfileSync::SetTarget(&state.target);
}

} // namespace

void ProfileSync::UpdateSync()
{
    SyncState& state = Sync();
    std::lock_guard<std::recursive_mutex> lock(state.mutex);
    if (!state.active || !state.online || !state.onlineCommitWanted ||
        TavSvcsGameProfile::GetCommitState(&state.onlineCommit) == TavSvcsProfileRequest::kPending)
        return;
    // The service refuses a commit while its sync runs: asked again next frame.
    if (TavSvcsGameProfile::Commit(&state.onlineCommit) == 1)
        state.onlineCommitWanted = false;
}

void ProfileSync::SaveInBackground()
{
    if (Sync().active)
        Commit();
}

namespace {

void ShutdownLocal()
{
    SyncState& state = Sync();
    std::lock_guard<std::recursive_mutex> lock(state.mutex);
    if (state.online) {
        // The service saves on its way out and stays the client's.
        state.active = false;
        state.online = false;
        state.onlineCommitWanted = false;
        ProfileSync::SetTarget(nullptr);
        TavSvcs::StopServices();
        return;
    }
    if (state.active)
        Commit();
    state.active = false;
    ProfileSync::SetTarget(nullptr);
    TavSvcsGameProfile::SetGameProfile(nullptr);
    TavSvcsGameProfile::Deinitialise();
}

} // namespace

bool ProfileSync::TakeDamagedNotice()
{
    SyncState& state = Sync();
    std::lock_guard<std::recursive_mutex> lock(state.mutex);
    const bool pending = state.damagedNotice;
    state.damagedNotice = false;
    return pending;
}

int32_t ProfileSync::GetCommitCount()
{
    return Sync().commits;
}

int32_t ProfileSync::GetFailedCommitCount()
{
    return Sync().failedCommits;
}
