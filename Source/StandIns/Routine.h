#pragma once

// Stand-in for Routine until the system is built: each call records itself
// (StandInRecord.h) and answers a settable value. The change that builds the
// system deletes this file.

#include <cstdint>

namespace Routine {
// Runs the once-only hook of the player character's routine when it is of
// that kind (8: sleep, whose hook ends the sleep).
void InitialiseOnce(int32_t routineKind);
} // namespace Routine
