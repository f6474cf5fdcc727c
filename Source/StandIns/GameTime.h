#pragma once

// Stand-in for GameTime until the system is built: each call records itself
// (StandInRecord.h) and answers a settable value. The change that builds the
// system deletes this file.

#include <cstdint>

namespace GameTime {
int64_t GetCurrentTime();
void Deinitialise();
} // namespace GameTime
