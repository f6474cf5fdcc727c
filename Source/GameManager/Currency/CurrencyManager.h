#pragma once

// The one place that changes the player's coins (soft currency) and gems
// (hard currency). The balances live in the profile's inventory record; each
// change also counts where the currency came from in the profile's
// statistics, marks the profile changed, asks for a save and refreshes the
// currency display. Without a loaded profile nothing changes.
//
// Also keeps the per-level reward table that level-ups pay out, built from
// the Level metadata section.
//
// Main thread only.

#include <cstdint>

#include <string>
#include <vector>

struct TavDictionaryEntry;

namespace CurrencyManager {

// Where an addition came from (the second argument of AddCoins and AddGems).
enum SourceKind : int32_t {
    kSourceEarnedUnused = 0, // counted as earned
    kSourceUncounted = 1,    // changes the balance only
    kSourceReward = 2,       // collectables, generators, quests, progression and sleep rewards: earned
    kSourceSocial = 3,       // social-sharing rewards
    kSourcePurchase = 4,     // store and coin-shop purchases: bought, and one more purchase
};

// Larger single additions are refused as bogus.
inline constexpr int32_t kMaxAddition = 5000000;

// Entry k of the per-level rewards: the reward for reaching level k + 1.
// type "gems": quantity gems; otherwise type is the level's "RewardType",
// quantity its "RewardQuantity", unitValue "EggValue" for "egg" else
// "AcornValue".
struct LevelReward {
    std::string type;
    int32_t quantity = 0;
    int32_t unitValue = 0;
};
std::vector<LevelReward>& LevelRewards();
int32_t GetAcornValue();
int32_t GetEggValue();

// Registers ApplyLevelSection for metadata section 1 (Level) and applies the
// section at once.
void RegisterMetadata();
// Rebuilds the table: as many empty entries as the progression has levels,
// then one per element of "Levels" (elements past the progression's levels
// are left out).
void ApplyLevelSection(const TavDictionaryEntry* root);

int32_t GetCoins();
int32_t GetGems();

// amount in [1, kMaxAddition], else nothing happens (no event, no change).
// Counts the amount by kind, broadcasts game event 28 with the amount (the
// listeners still see the old balance), then adds it; the balance saturates
// at the 32-bit maximum.
void AddCoins(int32_t amount, int32_t kind);
// As AddCoins without the event.
void AddGems(int32_t amount, int32_t kind);
// Refuses (false, nothing changes) an amount below 1 or above the balance;
// otherwise counts it as spent, takes it from the balance and returns true.
bool SpendCoins(int32_t amount);
bool SpendGems(int32_t amount);

} // namespace CurrencyManager
