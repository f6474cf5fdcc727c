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
// Whether the time since the last touch reaction has reached the reaction
// interval (the stand-in: the answer tests set, false by default); and its
// reset after a reaction plays.
bool IsTouchReactionDue();
void ResetReactionTime();
void SetStandInTouchReactionDue(bool due);
} // namespace VariationTracker
