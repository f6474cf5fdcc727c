#pragma once

// Stand-in for InvestigatoryAchievement until the system is built: each call records itself
// (StandInRecord.h) and answers a settable value. The change that builds the
// system deletes this file.

#include <cstdint>

namespace InvestigatoryAchievement {
// The day's timer ran out: resets the day's investigatory experience.
void OnTimerExpired(int64_t remaining);
} // namespace InvestigatoryAchievement
