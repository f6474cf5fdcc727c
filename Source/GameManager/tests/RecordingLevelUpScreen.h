#pragma once

// A level-up screen for the chain's tests: each call goes into the call log
// as the screen's own, and the screen counts as shown while `shown` is set.

#include "Quests/LevelUpScreenLink.h"
#include "StandInRecord.h"

namespace levelupscreen {

inline bool g_shown = false;

inline void Install()
{
    g_shown = false;
    static const LevelUpScreenLink::Target kTarget = [] {
        LevelUpScreenLink::Target t;
        t.showLevelUp = [](const char* type, int32_t quantity, int32_t pending, int32_t level, bool resumed) {
            standins::RecordF("ScreenLevelUp::ShowLevelUp", "%s,%d,%d,%d,%d", type, quantity, pending, level,
                              resumed ? 1 : 0);
        };
        t.showMastered = [](const char* item, bool resumed) {
            standins::RecordF("ScreenLevelUp::ShowMastered", "%s,%d", item, resumed ? 1 : 0);
        };
        t.showEnvironment = [](const char* name, bool resumed) {
            standins::RecordF("ScreenLevelUp::ShowEnvironment", "%s,%d", name, resumed ? 1 : 0);
        };
        t.showStarMove = [](const char* item, int32_t count, bool resumed) {
            standins::RecordF("ScreenLevelUp::ShowSessionEnd", "%s,%d,%d", item, count, resumed ? 1 : 0);
        };
        t.isShown = [] { return g_shown; };
        return t;
    }();
    LevelUpScreenLink::Install(&kTarget);
}

inline void Uninstall()
{
    LevelUpScreenLink::Install(nullptr);
    g_shown = false;
}

} // namespace levelupscreen
