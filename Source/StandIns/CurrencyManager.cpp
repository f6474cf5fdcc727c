#include "CurrencyManager.h"

#include "StandInRecord.h"

void CurrencyManager::RegisterMetadata()
{
    standins::Record("CurrencyManager::RegisterMetadata");
}

void CurrencyManager::AddCoins([[maybe_unused]] int32_t amount, [[maybe_unused]] int32_t kind)
{
    standins::RecordF("CurrencyManager::AddCoins", "%d,%d", amount, kind);
}

void CurrencyManager::AddGems([[maybe_unused]] int32_t amount, [[maybe_unused]] int32_t kind)
{
    standins::RecordF("CurrencyManager::AddGems", "%d,%d", amount, kind);
}

std::vector<CurrencyManager::LevelReward>& CurrencyManager::LevelRewards()
{
    static std::vector<LevelReward> rewards;
    return rewards;
}
