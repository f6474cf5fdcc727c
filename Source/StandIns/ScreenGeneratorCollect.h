#pragma once

// Stand-in for ScreenGeneratorCollect until the system is built: each call records itself
// (StandInRecord.h) and answers a settable value. The change that builds the
// system deletes this file.

#include <cstdint>

namespace ScreenGeneratorCollect {
void ShowGain(float x, float y, int32_t amount, const char* currency);
void Close();
} // namespace ScreenGeneratorCollect
