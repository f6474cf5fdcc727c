#pragma once

// Stand-in for ScreenLevelUp until the system is built: each call records itself
// (StandInRecord.h) and answers a settable value. The change that builds the
// system deletes this file.

#include <cstdint>

namespace ScreenLevelUp {
void ShowLevelUp(const char* type, int32_t quantity, int32_t mode, int32_t level, bool resumed);
void ShowMastered(const char* item, bool resumed);
void ShowEnvironment(const char* name, bool resumed);
void ShowSessionEnd(const char* item, int32_t count, bool resumed);
bool IsShown();
} // namespace ScreenLevelUp
