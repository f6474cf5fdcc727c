#include "GameCenter.h"

#include "StandInRecord.h"

void GameCenter::CheckProgressionAchievements([[maybe_unused]] int32_t level, [[maybe_unused]] int32_t a,
                                              [[maybe_unused]] int32_t b)
{
    standins::RecordF("GameCenter::CheckProgressionAchievements", "%d,%d,%d", level, a, b);
}
