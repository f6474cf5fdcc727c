/*
 * Keeps running coin and gem totals that start at 0, which the getters read back. The kind is
 * recorded but does not affect a total.
 */
#include "CurrencyManager.h"

#include "StandInRecord.h"

namespace {
int32_t g_coins = 0;
int32_t g_gems = 0;
} // namespace

void CurrencyManager::RegisterMetadata()
{
    standins::Record("CurrencyManager::RegisterMetadata");
}

void CurrencyManager::AddCoins([[maybe_unused]] int32_t amount, [[maybe_unused]] int32_t kind)
{
    standins::RecordF("CurrencyManager::AddCoins", "%d,%d", amount, kind);
    // There is no lower limit: adding 10 and then -15 leaves -5.
    g_coins += amount;
}

void CurrencyManager::AddGems([[maybe_unused]] int32_t amount, [[maybe_unused]] int32_t kind)
{
    standins::RecordF("CurrencyManager::AddGems", "%d,%d", amount, kind);
    g_gems += amount;
}

std::vector<CurrencyManager::LevelReward>& CurrencyManager::LevelRewards()
{
    // One list lives for the whole program, so edits through the reference stay for later callers.
    static std::vector<LevelReward> rewards;
    return rewards;
}

int32_t CurrencyManager::GetCoins()
{
    return g_coins;
}

int32_t CurrencyManager::GetGems()
{
    return g_gems;
}
