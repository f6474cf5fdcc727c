#pragma once

// Stand-in for FtueMetrics until the system is built: each call records itself
// (StandInRecord.h) and answers a settable value. The change that builds the
// system deletes this file.

#include <cstdint>

struct TavDictionaryEntry;

class GameEventValue;

namespace FtueMetrics {
void OnGameEvent(int32_t id, GameEventValue* const* values, int32_t count);
void Save(TavDictionaryEntry* root);
void Load(const TavDictionaryEntry* root);
void Reset();
} // namespace FtueMetrics
