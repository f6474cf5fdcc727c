/*
 * Passes level-up screen requests on to a single installed target; with none installed they are
 * dropped and IsShown gives false.
 */
#include "Quests/LevelUpScreenLink.h"

namespace {
LevelUpScreenLink::Target* g_target = nullptr;
} // namespace

void LevelUpScreenLink::Install(Target* target)
{
    // Only the pointer is kept, so the target must stay alive while installed. Installing null
    // disconnects it.
    g_target = target;
}

void LevelUpScreenLink::ShowLevelUp(const char* type, int32_t quantity, int32_t mode, int32_t level, bool resumed)
{
    if (g_target)
        g_target->ShowLevelUp(type, quantity, mode, level, resumed);
}

void LevelUpScreenLink::ShowMastered(const char* item, bool resumed)
{
    if (g_target)
        g_target->ShowMastered(item, resumed);
}

void LevelUpScreenLink::ShowEnvironment(const char* name, bool resumed)
{
    if (g_target)
        g_target->ShowEnvironment(name, resumed);
}

void LevelUpScreenLink::ShowSessionEnd(const char* item, int32_t count, bool resumed)
{
    if (g_target)
        g_target->ShowStarMove(item, count, resumed);
}

bool LevelUpScreenLink::IsShown()
{
    return g_target && g_target->IsShown();
}
