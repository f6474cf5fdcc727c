#pragma once

// Stand-in for SubScreenStarProgress until the system is built: each call records itself
// (StandInRecord.h) and answers a settable value. The change that builds the
// system deletes this file.

#include <cstdint>

namespace SubScreenStarProgress {
void CreateStar(int32_t before, int32_t after);
} // namespace SubScreenStarProgress
