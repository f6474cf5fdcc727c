#pragma once

// Stand-in for GameTime until the system is built: each call records itself
// (StandInRecord.h) and answers a settable value. The change that builds the
// system deletes this file.

#include <cstdint>

struct TavDictionaryEntry;

namespace GameTime {
int64_t GetCurrentTime();
void Deinitialise();
// Event timers: one per kind and name (a second start keeps the first).
void StartEventTimer(int32_t kind, const char* name, int64_t lengthSeconds, int32_t flags);
bool HasEventTimer(int32_t kind, const char* name);
// 1 with the remaining seconds when the timer exists.
bool GetEventTimerRemaining(int32_t kind, const char* name, int64_t* outSeconds);
void SaveTimers(TavDictionaryEntry* root);
void LoadTimers(const TavDictionaryEntry* root);
} // namespace GameTime
