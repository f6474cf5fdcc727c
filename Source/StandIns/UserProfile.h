#pragma once

// Stand-in for UserProfile until the system is built: each call records itself
// (StandInRecord.h) and answers a settable value. The change that builds the
// system deletes this file.

#include <cstdint>

namespace UserProfile {
void Initialise();
bool Exists();
bool HasSessionRecord();
void SetLastSessionTime(int64_t seconds);
void AddSessionCount(int32_t count);
void RefreshInventory();
} // namespace UserProfile
