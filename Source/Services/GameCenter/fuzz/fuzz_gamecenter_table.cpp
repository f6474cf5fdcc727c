// Hostile bytes as "GameCenter.json": the table reads or refuses, and the
// level and training checks walk whatever it kept without a profile.

#include "GameCenter.h"
#include "GameCenterData.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    GameCenterData::LoadFromText(reinterpret_cast<const char*>(data), size);
    for (const int32_t level : {-5, 0, 1, 7, 1000})
        GameCenter::CheckProgressionAchievements(level, true, true);
    GameCenter::CheckTrainingAchievements("punch", 3, true, true);
    GameCenter::ReportAchievementProgress("punch", true);
    GameCenterData::Clear();
    return 0;
}
