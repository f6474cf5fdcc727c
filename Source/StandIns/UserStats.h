#pragma once

// Stand-in for UserStats until the system is built: each call records itself
// (StandInRecord.h) and answers a settable value. The change that builds the
// system deletes this file.

#include <cstdint>

struct TavDictionaryEntry;

class GameEventValue;

namespace UserStats {
// Where the player's coins and gems came from and went (the profile's
// statistics record; all saturate at the 32-bit maximum).
struct CurrencyStatistics {
    int32_t coinsEarned = 0;
    int32_t coinsFromSocial = 0;
    int32_t coinsBought = 0;
    int32_t coinsSpent = 0;
    int32_t gemsEarned = 0;
    int32_t gemsFromSocial = 0;
    int32_t gemsBought = 0;
    int32_t gemsSpent = 0;
    int32_t purchaseCount = 0;
};
// Emptied by Reset.
CurrencyStatistics& GetCurrencyStatistics();
void ResetSessionCounter();
void Update(float dt);
void OnGameEvent(int32_t id, GameEventValue* const* values, int32_t count);
void Save(TavDictionaryEntry* root);
void Load(const TavDictionaryEntry* root);
void Reset();
void SetCurrencyWon(int32_t softWon, int32_t hardWon);
bool HasSessionRecord();
void SetLastSessionTime(int64_t seconds);
void AddSessionCount(int32_t count);
} // namespace UserStats
