#pragma once

// The player's experience: the level, the experience gathered within it, the
// investigatory experience counter and the rewards a level-up promised but
// has not handed out. It also owns the level table from the "Level" metadata
// section (1): each level's XP threshold and feat cap.
//
// Save members: "xp", "level", "investigatory_xp" and
// "pending_rewards_array" {name: [amount, value]}; the older
// "pending_rewards" {"pending_coins", "pending_gems", "pending_xp"} is still
// read when the newer member is absent. Every change of xp posts game event 2
// (old xp, new xp). The static operations reach the record of the profile
// (ProfileManager); without a profile they do nothing and answer 0.
// Main thread only.

#include "PlayerSource.h"
#include "TavString.h"

#include <cstddef>
#include <cstdint>
#include <vector>

struct TavDictionaryEntry;

struct PendingReward {
    // "coins", "gems", "xp", "egg", "acorn" or an inventory item's shop id.
    TavStringT name;
    // Always above 0 while listed.
    int32_t amount = 0;
    // A spawned egg's or acorn's collect value; 0: the item's coin value.
    int32_t value = 0;
};

class Progression {
public:
    static constexpr int32_t kEventXpChanged = 2;
    static constexpr int32_t kLevelSection = 1;
    // The most coins granted in one call (the currency refuses more).
    static constexpr int32_t kMaxCoinGrant = 5000000;

    int32_t level = 1;
    int32_t xp = 0;
    std::vector<PendingReward> pendingRewards;
    float itemSpawnTimer = 0.0f;
    int32_t investigatoryXp = 0;

    void Save(TavDictionaryEntry* root) const;
    void Load(const TavDictionaryEntry* root, bool defaults);

    // Listens to the "Level" section and applies it.
    static void Initialise();
    // "FeatXpDivider" (an integer, or a float truncated; else unchanged), then
    // one threshold ("XP", -1 when missing) and one feat cap ("FeatCap", 0)
    // per "Levels" element. The belt table follows the new level table.
    static void SetMetadata(const TavDictionaryEntry* section);
    // Replaces the level table (feat caps default to 0) and rebuilds the belt
    // table.
    static void SetLevelTable(const std::vector<int32_t>& thresholds, const std::vector<int32_t>& featCaps = {});
    // Entry i: the experience needed at level i to reach level i + 1.
    static const std::vector<int32_t>& LevelTable();
    static const std::vector<int32_t>& FeatCaps();
    // The highest level: the number of "Levels" entries.
    static int32_t GetLevelCount();
    static int32_t GetFeatXpDivider();

    static int32_t GetLevel();
    static int32_t GetXp();
    // bonus 1 adds the active XP boost of player's Tumbo (truncated); no
    // level-up check while a training minigame runs. Answers the experience
    // added (0 without a profile).
    static int32_t AddXp(int32_t amount, int32_t bonus, int32_t reason,
                      const PlayerSource& player = PlayerSource::None());
    static void SetXp(int32_t value);
    // Opens every unlockable the level reaches.
    static void SetLevel(int32_t value);
    // -1 above the table; otherwise the highest level whose thresholds from
    // the current level up are all reached.
    static int32_t ComputeLevel();

    // Adds to the entry of that name (its value replaced) or appends one;
    // an amount of 0 or below does nothing.
    static void AddPendingReward(const TavStringT& name, int32_t amount, int32_t value);
    static void AddPendingReward(const char* name, int32_t amount, int32_t value);
    // Grants at most the amount asked for; an entry is lowered only by what
    // was granted. Eggs and acorns are left to UpdatePendingItemRewards.
    static void GrantPendingReward(const TavStringT& name, int32_t amount);
    // Eggs and acorns drop by player's Tumbo; without one they wait.
    static void GrantAllPendingRewards(const PlayerSource& player);
    // Spawns one pending egg or acorn per call by player's Tumbo once more
    // than 0.01 s gathered.
    static void UpdatePendingItemRewards(float frameSeconds, const PlayerSource& player);

    // What the progression asks of the game above the profile, implemented
    // by the program. Left as they are: no level-up check, no training
    // running, resource items worth 0, granted coins and gems go nowhere.
    class Game {
    public:
        virtual ~Game() = default;
        // The level-up check.
        virtual void CheckForLevelUp(int32_t /*reason*/) {}
        // Whether a training minigame runs.
        virtual bool IsMinigameRunning() { return false; }
        // The coin value of a resource item (the resource generators').
        virtual int32_t CoinValue(const char* /*name*/) { return 0; }
        // Where granted coins and gems go (the game's currency, which counts
        // the source kind).
        virtual void GrantCoins(int32_t /*amount*/, int32_t /*kind*/) {}
        virtual void GrantGems(int32_t /*amount*/, int32_t /*kind*/) {}
    };
    // The game (not owned; it outlives its use); null: the answers above.
    static void SetGame(Game* game);
    // Whether an egg or acorn waits to be spawned.
    static bool IsItemSpawnPending();
    // The level table, divider, game and spawn flag back to their start.
    static void ResetModule();

private:
    void SpawnPendingItemReward(const PendingReward& entry, int32_t value, const PlayerSource& player);
    void ChangeXp(int32_t value);
    void GrantEntry(size_t index, int32_t amount);
};
