#pragma once

// Stand-in for CurrencyManager until the system is built: each call records itself
// (StandInRecord.h) and answers a settable value. The change that builds the
// system deletes this file.

#include <cstdint>

#include <string>
#include <vector>

namespace CurrencyManager {
// Entry k of the per-level rewards: the reward for reaching level k + 1.
struct LevelReward {
    std::string type;
    int32_t quantity = 0;
    int32_t unitValue = 0;
};
std::vector<LevelReward>& LevelRewards();
void RegisterMetadata();
// kind: where the currency came from (2: a reward or a generator).
void AddCoins(int32_t amount, int32_t kind);
void AddGems(int32_t amount, int32_t kind);
// The balances: what AddCoins and AddGems added (the stand-in refuses
// nothing).
int32_t GetCoins();
int32_t GetGems();
} // namespace CurrencyManager
