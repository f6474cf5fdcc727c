#pragma once

// Stand-in for OnlineFeatures until the system is built: each call records itself
// (StandInRecord.h) and answers a settable value. The change that builds the
// system deletes this file.

#include <cstdint>

namespace OnlineFeatures {
void OnResetConfirmed(const char* buttonData, int32_t value);
} // namespace OnlineFeatures
