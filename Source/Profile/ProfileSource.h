#pragma once

// ProfileSource: where a system finds the player's profile. The game's
// profile is made by the Initialise Game state and deleted by the
// Deinitialise Game state, and a restart makes a new one, so a system keeps
// the source it was given, never the profile, and asks it each time. The
// composition hands out the game's source (ProfileManager::Source); a test
// may hand out its own. Main thread only.

class CartUpgrades;
class Customisation;
class InventoryManager;
class UserProfile;

class ProfileSource {
public:
    virtual ~ProfileSource() = default;

    // The profile now, or null while there is none.
    virtual UserProfile* Current() const = 0;

    // Its records, each null without a profile.
    InventoryManager* GetInventory() const;
    CartUpgrades* GetCartUpgrades() const;
    Customisation* GetCustomisation() const;

    // The source without a profile: what a system sees before it is given
    // one. Lives for the whole process.
    static const ProfileSource& None();
};
