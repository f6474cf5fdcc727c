#pragma once

// Stand-in for CurrencyManager until the system is built: each call records itself
// (StandInRecord.h) and answers a settable value. The change that builds the
// system deletes this file.

#include <cstdint>

namespace CurrencyManager {
void RegisterMetadata();
} // namespace CurrencyManager
