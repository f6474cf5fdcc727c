/*
 * Records achievement calls with their arguments in parameter order, separated by commas; no
 * progress is kept or compared.
 */
#include "GameCenter.h"

#include "StandInRecord.h"

void GameCenter::CheckProgressionAchievements([[maybe_unused]] int32_t level, [[maybe_unused]] int32_t a,
                                              [[maybe_unused]] int32_t b)
{
    standins::RecordF("GameCenter::CheckProgressionAchievements", "%d,%d,%d", level, a, b);
}

// The group is formatted with %s, so it must be a valid, terminated string.
void GameCenter::CheckTrainingAchievements(const char* group, int32_t moves, int32_t a, int32_t b)
{
    standins::RecordF("GameCenter::CheckTrainingAchievements", "%s,%d,%d,%d", group, moves, a, b);
}

void GameCenter::ReportAchievementProgress(const char* group, int32_t progress)
{
    standins::RecordF("GameCenter::ReportAchievementProgress", "%s,%d", group, progress);
}
