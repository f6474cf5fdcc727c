#pragma once

// Stand-in for AudioTriggers until the system is built: each call records itself
// (StandInRecord.h) and answers a settable value. The change that builds the
// system deletes this file.

#include <cstdint>

namespace AudioTriggers {
void Initialise();
void Clear();
} // namespace AudioTriggers
