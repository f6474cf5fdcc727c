#include "Quests/LevelUpScreenLink.h"

namespace {
LevelUpScreenLink::Target g_target;
} // namespace

void LevelUpScreenLink::Install(const Target* target)
{
    g_target = target ? *target : Target();
}

void LevelUpScreenLink::ShowLevelUp(const char* type, int32_t quantity, int32_t mode, int32_t level, bool resumed)
{
    if (g_target.showLevelUp)
        g_target.showLevelUp(type, quantity, mode, level, resumed);
}

void LevelUpScreenLink::ShowMastered(const char* item, bool resumed)
{
    if (g_target.showMastered)
        g_target.showMastered(item, resumed);
}

void LevelUpScreenLink::ShowEnvironment(const char* name, bool resumed)
{
    if (g_target.showEnvironment)
        g_target.showEnvironment(name, resumed);
}

void LevelUpScreenLink::ShowSessionEnd(const char* item, int32_t count, bool resumed)
{
    if (g_target.showStarMove)
        g_target.showStarMove(item, count, resumed);
}

bool LevelUpScreenLink::IsShown()
{
    return g_target.isShown && g_target.isShown();
}
