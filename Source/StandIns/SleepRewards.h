#pragma once

// Stand-in for SleepRewards until the system is built: each call records itself
// (StandInRecord.h) and answers a settable value. The change that builds the
// system deletes this file.

#include <cstdint>

struct TavDictionaryEntry;

namespace SleepRewards {
void Initialise();
void CheckPendingReward();
void Save(TavDictionaryEntry* root);
void Load(const TavDictionaryEntry* root);
} // namespace SleepRewards
