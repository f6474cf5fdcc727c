#pragma once

// One reward of a quest or a term: experience, coins, gems, an environment,
// an unlock or a consumable item; what giving it does, and the icon key the
// quests sub-screen shows beside it.

#include "TavString.h"

#include <cstdint>

class ProfileSource;

enum QuestRewardType : int32_t {
    kRewardUnknown = -1,
    kRewardXp = 0,
    kRewardEnergy = 1,
    kRewardSoftCash = 2,
    kRewardGems = 3,
    kRewardEnvironments = 4,
    kRewardUnlock = 5,
    kRewardConsumable = 6,
};

struct QuestReward {
    int32_t type = kRewardUnknown;
    int32_t value = 0; // experience, coins or gems; 0 for a named item
    TavStringT itemName{"INVALID_NAME"};

    // The type of a name, matched byte for byte; -1 for any other name.
    static int32_t GetTypeFromName(const char* name);
    // Grants the reward (again on every call); unknown types do nothing.
    static void Give(const QuestReward& reward, const ProfileSource& profile);
    // The icon key: the store's coin and gem pack identifiers for coins and
    // gems, the item's name for a consumable.
    static TavStringT GetIconKey(int32_t type, const QuestReward& reward);
    // The store catalogue's pack identifiers the coin and gem rewards show.
    static void SetPackIconKeys(const char* coinPack, const char* gemPack);
};
