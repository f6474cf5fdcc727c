#pragma once

// Stand-in for VariationTracker until the system is built: each call records itself
// (StandInRecord.h) and answers a settable value. The change that builds the
// system deletes this file.

#include <cstdint>

namespace VariationTracker {
void Initialise();
void Deinitialise();
void Update(float dt);
void QueueHighFiveInRange(int32_t slot, int32_t level);
void Save();
bool Load();
} // namespace VariationTracker
