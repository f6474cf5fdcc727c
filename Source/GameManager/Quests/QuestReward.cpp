/*
 * Turns reward names from data into types, pays a reward out through the system that owns its
 * kind, and picks its icon key. Both switches run on the QuestRewardType number, which
 * GetTypeFromName takes from a position in the name table. The two pack keys are shared by all
 * rewards and can be replaced at run time.
 */
#include "Quests/QuestReward.h"

#include "Currency/CurrencyManager.h"
#include "HudLink.h"
#include "InventoryManager.h"
#include "ProfileSource.h"
#include "Progression.h"
#include "Quests/ResourceSources.h"
#include "SubScreenXP.h"
#include "UnlockManager.h"

#include <iterator>
#include <string.h>
#include <string>

namespace {

// The position of a name is its QuestRewardType value, so the order must match the enum: "gems" at
// index 3 gives kRewardGems. A name inserted in the middle would shift the types after it.
constexpr const char* kTypeNames[] = {"xp", "energy", "soft_cash", "gems", "Environments", "unlock", "consumable"};
constexpr int32_t kCurrencySourceReward = 2;

// The catalogue's pack products: our own identifiers, ending in the pack
// names the store catalogue uses.
std::string g_coinPack = "org.tumbo.game.2012_cash_005";
std::string g_gemPack = "org.tumbo.game.2012_gold_005";

} // namespace

int32_t QuestReward::GetTypeFromName(const char* name)
{
    if (!name)
        return kRewardUnknown;
    for (int32_t type = 0; type < static_cast<int32_t>(std::size(kTypeNames)); ++type)
        if (strcmp(kTypeNames[type], name) == 0)
            return type;
    return kRewardUnknown;
}

void QuestReward::Give(const QuestReward& reward, const ProfileSource& profile)
{
    switch (reward.type) {
    case kRewardXp:
        SubScreenXP::MarkDirty();
        Progression::AddXp(reward.value, 0, kReasonQuestReward);
        break;
    case kRewardSoftCash:
        HudLink::CurrencyReward();
        CurrencyManager::AddCoins(reward.value, kCurrencySourceReward);
        break;
    case kRewardGems:
        HudLink::CurrencyReward();
        CurrencyManager::AddGems(reward.value, kCurrencySourceReward);
        break;
    case kRewardEnvironments:
        UnlockManager::Unlock("Environments", reward.itemName.CStr());
        break;
    case kRewardUnlock:
        UnlockManager::UnlockByName(reward.itemName.CStr());
        break;
    case kRewardConsumable:
        // Adds one item per call, whatever reward.value holds; a profile without an inventory gets
        // nothing.
        if (InventoryManager* inventory = profile.GetInventory())
            inventory->AddItemToInventory(reward.itemName, 1, 0);
        break;
    default:
        break;
    }
}

// The type argument, not reward.type, selects the key; reward is read only for a consumable's
// name.
TavStringT QuestReward::GetIconKey(int32_t type, const QuestReward& reward)
{
    switch (type) {
    case kRewardXp:
        return TavStringT("XP");
    case kRewardSoftCash:
        return TavStringT(g_coinPack.c_str());
    case kRewardGems:
        return TavStringT(g_gemPack.c_str());
    case kRewardEnvironments:
        return TavStringT("Environment");
    case kRewardConsumable:
        return reward.itemName;
    default:
        return TavStringT("Debug");
    }
}

void QuestReward::SetPackIconKeys(const char* coinPack, const char* gemPack)
{
    // A std::string must not be assigned a null pointer, so null is stored as an empty key.
    g_coinPack = coinPack ? coinPack : "";
    g_gemPack = gemPack ? gemPack : "";
}
