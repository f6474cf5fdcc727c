#pragma once

// Stand-in for QuestProgress until the system is built: each call records itself
// (StandInRecord.h) and answers a settable value. The change that builds the
// system deletes this file.

#include <cstdint>

struct TavDictionaryEntry;

namespace QuestProgress {
void RestorePauseTime();
void Save(TavDictionaryEntry* root);
void Load(const TavDictionaryEntry* root, bool defaults);
void Reset();
void CompleteTermIfResolved();
} // namespace QuestProgress
