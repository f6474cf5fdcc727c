/*
 * Owns the current profile through one atomic pointer, which Initialise fills, Deinitialise
 * empties, and the getter and the source read afresh on each call.
 */
#include "ProfileManager.h"

#include "EntitiesData.h"
#include "ProfileSource.h"
#include "UserProfile.h"

#include <atomic>

namespace {
// Set and cleared by the Initialise and Deinitialise Game workers, read by
// the main thread.
std::atomic<UserProfile*> g_profile{nullptr};

class ManagedProfileSource final : public ProfileSource {
public:
    UserProfile* Current() const override { return g_profile.load(); }
};

const ManagedProfileSource g_source;
} // namespace

void ProfileManager::Initialise(const ProfileGameLinks& game)
{
    if (g_profile.load())
        return;
    auto* profile = new UserProfile(game);
    profile->entities->SetLoadedObjectCount(0);
    // Stored last, so a reader can't meet a profile whose object count isn't set yet.
    g_profile.store(profile);
}

void ProfileManager::Deinitialise()
{
    // Emptied before the delete, so new reads get null while the destructor runs.
    UserProfile* profile = g_profile.exchange(nullptr);
    delete profile;
}

void ProfileManager::Update() {}

UserProfile* ProfileManager::GetProfile()
{
    return g_profile.load();
}

const ProfileSource& ProfileManager::Source()
{
    return g_source;
}
