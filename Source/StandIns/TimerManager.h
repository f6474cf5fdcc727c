#pragma once

// Stand-in for TimerManager until the system is built: each call records itself
// (StandInRecord.h) and answers a settable value. The change that builds the
// system deletes this file.

#include <cstdint>

struct TavDictionaryEntry;

namespace TimerManager {
void RegisterWaitsListener();
void Update();
void SetPlayStartTime(int64_t seconds);
void SavePlayStats(TavDictionaryEntry* root);
void LoadPlayStats(const TavDictionaryEntry* root, bool defaults);
void BeginTrainingTime();
} // namespace TimerManager
