#pragma once

// Stand-in for Progression until the system is built: each call records itself
// (StandInRecord.h) and answers a settable value. The change that builds the
// system deletes this file.

#include <cstdint>
#include <vector>

struct TavDictionaryEntry;

namespace Progression {
void Initialise();
// The player's level and the experience gained within it.
int32_t GetLevel();
int32_t GetXp();
void SetLevel(int32_t level);
void SetXp(int32_t xp);
// Adds experience (bonus: a consumable boost) for a reason, then runs the
// installed level-up check with the reason.
void AddXp(int32_t amount, int32_t bonus, int32_t reason);
// From the current level: the first level whose table entry exceeds the
// experience, or the table's length.
int32_t ComputeLevel();
// Entry k: the experience level k needs before the next level-up.
std::vector<int32_t>& LevelTable();
void AddPendingReward(const char* type, int32_t quantity, int32_t unitValue);
// Who hears AddXp's end (the game's level-up check); null: nobody.
void SetLevelUpCheck(void (*check)(int32_t reason));
// Level 1, no experience, an empty table, no check.
void Reset();
void GrantAllPendingRewards();
void UpdatePendingItemRewards(float dt);
void Save(TavDictionaryEntry* root);
void Load(const TavDictionaryEntry* root, bool defaults);
} // namespace Progression
