/*
 * Looks up each record through Current at the moment of the call, so the answer follows a replaced
 * profile and is null without one; ask again rather than keep the pointer across a restart.
 */
#include "ProfileSource.h"

#include "UserProfile.h"

namespace {

class NoProfileSource final : public ProfileSource {
public:
    UserProfile* Current() const override { return nullptr; }
};

const NoProfileSource g_none;

} // namespace

InventoryManager* ProfileSource::GetInventory() const
{
    UserProfile* profile = Current();
    return profile ? profile->inventory : nullptr;
}

CartUpgrades* ProfileSource::GetCartUpgrades() const
{
    UserProfile* profile = Current();
    return profile ? profile->cartUpgrades : nullptr;
}

Customisation* ProfileSource::GetCustomisation() const
{
    UserProfile* profile = Current();
    return profile ? profile->customisation : nullptr;
}

const ProfileSource& ProfileSource::None()
{
    return g_none;
}
