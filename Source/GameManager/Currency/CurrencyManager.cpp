/*
 * Turns currency requests into balance changes on the loaded profile and keeps the reward table
 * built from level metadata. Additions and spending pass the same gate, Profile(), count in the
 * statistics before the balance moves, and end in Changed(), which flags, saves and redraws.
 * AddCoins also runs event listeners in the middle, so it looks the profile up again before it
 * writes. The reward table and the two unit values are shared state that ApplyLevelSection
 * rebuilds together.
 */
#include "Currency/CurrencyManager.h"

#include "GameEvents.h"
#include "GameMetadata.h"
#include "InventoryManager.h"
#include "ProfileManager.h"
#include "ProfileSync.h"
#include "Progression.h"
#include "HudLink.h"
#include "UserProfile.h"
#include "UserStats.h"

#include "TavDictionary.h"
#include "TavDictionaryUtils.h"
#include "TavString.h"

#include <limits>

namespace {

constexpr int32_t kEventCoinsAdded = 28;
constexpr int32_t kLevelSection = 1;

int32_t g_acornValue = 0;
int32_t g_eggValue = 0;

// a + b for b >= 0, held at the 32-bit maximum.
int32_t SaturatingAdd(int32_t a, int32_t b)
{
    // Added in 64 bits because a 32-bit sum could overflow, which is undefined in C++. With a =
    // 2147483000 and b = 5000 the sum 2147488000 is above the maximum, so 2147483647 is returned.
    const int64_t sum = static_cast<int64_t>(a) + b;
    return sum > std::numeric_limits<int32_t>::max() ? std::numeric_limits<int32_t>::max()
                                                     : static_cast<int32_t>(sum);
}

// The current profile's statistics count the addition by kind (none while no
// profile exists).
void CountAddition(bool coins, int32_t amount, int32_t kind)
{
    // The statistics take the flag the other way round: true stands for gems.
    if (UserProfile* profile = ProfileManager::GetProfile())
        profile->stats.AddCurrencyReceived(!coins, amount, kind);
}

// The balance changed: mark, save, show.
void Changed(UserProfile& profile)
{
    profile.balanceChanged = true;
    ProfileSync::RequestSave();
    HudLink::CurrencyChanged(profile.inventory->coins, profile.inventory->gems);
}

UserProfile* Profile()
{
    UserProfile* profile = ProfileManager::GetProfile();
    // Null also when the profile has no inventory, so callers may use the inventory after one null
    // test.
    return profile && profile->inventory ? profile : nullptr;
}

bool Spend(int32_t amount, bool coins)
{
    UserProfile* profile = Profile();
    if (!profile || amount < 1)
        return false;
    // The reference picks one balance, so the check and the subtraction act on the same field. The
    // amount is at least 1 and at most the balance, so the result cannot drop below 0.
    int32_t& balance = coins ? profile->inventory->coins : profile->inventory->gems;
    if (amount > balance)
        return false;
    profile->stats.AddCurrencySpent(!coins, amount);
    balance -= amount;
    Changed(*profile);
    return true;
}

} // namespace

std::vector<CurrencyManager::LevelReward>& CurrencyManager::LevelRewards()
{
    static std::vector<LevelReward> rewards;
    return rewards;
}

int32_t CurrencyManager::GetAcornValue()
{
    return g_acornValue;
}

int32_t CurrencyManager::GetEggValue()
{
    return g_eggValue;
}

void CurrencyManager::RegisterMetadata()
{
    ApplyLevelSection(GameMetadata::GetSection(kLevelSection, ApplyLevelSection));
}

void CurrencyManager::ApplyLevelSection(const TavDictionaryEntry* root)
{
    std::vector<LevelReward>& rewards = LevelRewards();
    // Sizes and clears in one step, so rewards from an earlier section do not remain; the loop
    // below is bounded by this size.
    rewards.assign(Progression::LevelTable().size(), LevelReward{});
    g_acornValue = 0;
    g_eggValue = 0;
    TavDictionaryUtils::GetInt(root, "AcornValue", &g_acornValue);
    TavDictionaryUtils::GetInt(root, "EggValue", &g_eggValue);
    const TavDictionaryEntry* levels = root ? TavDictionaryEntry::GetEntry(root, "Levels", 1) : nullptr;
    if (!levels || levels->type != kTavDictionaryArray)
        return;
    size_t index = 0;
    for (const TavDictionaryEntry* level = TavDictionaryEntry::GetEntryByIndex(levels, 0);
         level && index < rewards.size(); level = TavDictionaryEntry::GetNext(level), ++index) {
        LevelReward& reward = rewards[index];
        // A "Gems" entry wins over "RewardType" and leaves unitValue at 0; continue still advances
        // both the level and the index.
        if (TavDictionaryUtils::GetInt(level, "Gems", &reward.quantity)) {
            reward.type = "gems";
            continue;
        }
        TavStringT type;
        if (TavDictionaryUtils::GetString(level, "RewardType", &type))
            reward.type = type.CStr();
        TavDictionaryUtils::GetInt(level, "RewardQuantity", &reward.quantity);
        // Both unit values were read before the loop for this choice. With EggValue 5 and
        // AcornValue 2, an "egg" reward gets 5 and another type gets 2.
        reward.unitValue = reward.type == "egg" ? g_eggValue : g_acornValue;
    }
}

int32_t CurrencyManager::GetCoins()
{
    const UserProfile* profile = Profile();
    return profile ? profile->inventory->coins : 0;
}

int32_t CurrencyManager::GetGems()
{
    const UserProfile* profile = Profile();
    return profile ? profile->inventory->gems : 0;
}

void CurrencyManager::AddCoins(int32_t amount, int32_t kind)
{
    UserProfile* profile = Profile();
    if (!profile || amount < 1 || amount > kMaxAddition)
        return;
    CountAddition(true, amount, kind);
    GameEventInt value(amount);
    GameEvents::Broadcast1(kEventCoinsAdded, &value);
    // A listener may have unloaded the profile.
    profile = Profile();
    if (!profile)
        return;
    profile->inventory->coins = SaturatingAdd(profile->inventory->coins, amount);
    Changed(*profile);
}

void CurrencyManager::AddGems(int32_t amount, int32_t kind)
{
    UserProfile* profile = Profile();
    if (!profile || amount < 1 || amount > kMaxAddition)
        return;
    CountAddition(false, amount, kind);
    profile->inventory->gems = SaturatingAdd(profile->inventory->gems, amount);
    Changed(*profile);
}

bool CurrencyManager::SpendCoins(int32_t amount)
{
    return Spend(amount, true);
}

bool CurrencyManager::SpendGems(int32_t amount)
{
    return Spend(amount, false);
}
