#pragma once

// Stand-in for CurrencyManager until the system is built: each call records itself
// (StandInRecord.h) and answers a settable value. The change that builds the
// system deletes this file.

#include <cstdint>

namespace CurrencyManager {
void RegisterMetadata();
// kind: where the currency came from (2: a reward or a generator).
void AddCoins(int32_t amount, int32_t kind);
void AddGems(int32_t amount, int32_t kind);
} // namespace CurrencyManager
