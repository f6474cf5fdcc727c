#pragma once

// Stand-in for GameCenter until the system is built: each call records itself
// (StandInRecord.h) and answers a settable value. The change that builds the
// system deletes this file.

#include <cstdint>

namespace GameCenter {
void CheckProgressionAchievements(int32_t level, int32_t a, int32_t b);
void CheckTrainingAchievements(const char* group, int32_t moves, int32_t a, int32_t b);
void ReportAchievementProgress(const char* group, int32_t progress);
} // namespace GameCenter
