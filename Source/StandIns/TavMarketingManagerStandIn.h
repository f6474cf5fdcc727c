#pragma once

// Stand-in for TavMarketingManager until the system is built: each call records itself
// (StandInRecord.h) and answers a settable value. The change that builds the
// system deletes this file.

#include <cstdint>

namespace TavMarketingManager {
bool IsAnyProviderBusy();
} // namespace TavMarketingManager

