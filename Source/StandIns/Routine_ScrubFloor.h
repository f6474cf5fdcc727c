#pragma once

// Stand-in for Routine_ScrubFloor until the system is built: each call records itself
// (StandInRecord.h) and answers a settable value. The change that builds the
// system deletes this file.

#include <cstdint>

namespace Routine_ScrubFloor {
void LoadData();
} // namespace Routine_ScrubFloor
