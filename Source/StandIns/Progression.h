#pragma once

// Stand-in for Progression until the system is built: each call records itself
// (StandInRecord.h) and answers a settable value. The change that builds the
// system deletes this file.

#include <cstdint>

struct TavDictionaryEntry;

namespace Progression {
void Initialise();
void GrantAllPendingRewards();
void UpdatePendingItemRewards(float dt);
void Save(TavDictionaryEntry* root);
void Load(const TavDictionaryEntry* root, bool defaults);
} // namespace Progression
