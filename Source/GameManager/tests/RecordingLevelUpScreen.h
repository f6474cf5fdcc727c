#pragma once

// A level-up screen for the chain's tests: each call goes into the call log
// as the screen's own, and the screen counts as shown while `shown` is set.

#include "Quests/LevelUpScreenLink.h"
#include "StandInRecord.h"

namespace levelupscreen {

inline bool g_shown = false;

class RecordingScreen final : public LevelUpScreenLink::Target {
public:
    void ShowLevelUp(const char* type, int32_t quantity, int32_t pending, int32_t level, bool resumed) override
    {
        standins::RecordF("ScreenLevelUp::ShowLevelUp", "%s,%d,%d,%d,%d", type, quantity, pending, level,
                          resumed ? 1 : 0);
    }
    void ShowMastered(const char* item, bool resumed) override
    {
        standins::RecordF("ScreenLevelUp::ShowMastered", "%s,%d", item, resumed ? 1 : 0);
    }
    void ShowEnvironment(const char* name, bool resumed) override
    {
        standins::RecordF("ScreenLevelUp::ShowEnvironment", "%s,%d", name, resumed ? 1 : 0);
    }
    void ShowStarMove(const char* item, int32_t count, bool resumed) override
    {
        standins::RecordF("ScreenLevelUp::ShowSessionEnd", "%s,%d,%d", item, count, resumed ? 1 : 0);
    }
    bool IsShown() override { return g_shown; }
};

inline void Install()
{
    g_shown = false;
    static RecordingScreen screen;
    LevelUpScreenLink::Install(&screen);
}

inline void Uninstall()
{
    LevelUpScreenLink::Install(nullptr);
    g_shown = false;
}

} // namespace levelupscreen
