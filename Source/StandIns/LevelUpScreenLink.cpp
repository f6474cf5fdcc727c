/*
 * Passes level-up screen requests to an installed set of handlers. Each show call is recorded
 * first and then forwarded if its handler is set, so the record exists with or without a target.
 * Install copies the target, so the caller's struct need not outlive the call.
 */
#include "LevelUpScreenLink.h"

#include "StandInRecord.h"

namespace {
LevelUpScreenLink::Target g_target;
bool g_installed = false;
} // namespace

void LevelUpScreenLink::Install(const Target* target)
{
    // Null resets the handlers and puts IsShown back on the settable answer.
    g_target = target ? *target : Target();
    g_installed = target != nullptr;
}

void LevelUpScreenLink::ShowLevelUp(const char* type, int32_t quantity, int32_t mode, int32_t level, bool resumed)
{
    standins::RecordF("ScreenLevelUp::ShowLevelUp", "%s,%d,%d,%d,%d", type, quantity, mode, level, resumed ? 1 : 0);
    if (g_target.showLevelUp)
        g_target.showLevelUp(type, quantity, mode, level, resumed);
}

void LevelUpScreenLink::ShowMastered(const char* item, bool resumed)
{
    standins::RecordF("ScreenLevelUp::ShowMastered", "%s,%d", item, resumed ? 1 : 0);
    if (g_target.showMastered)
        g_target.showMastered(item, resumed);
}

void LevelUpScreenLink::ShowEnvironment(const char* name, bool resumed)
{
    standins::RecordF("ScreenLevelUp::ShowEnvironment", "%s,%d", name, resumed ? 1 : 0);
    if (g_target.showEnvironment)
        g_target.showEnvironment(name, resumed);
}

void LevelUpScreenLink::ShowSessionEnd(const char* item, int32_t count, bool resumed)
{
    standins::RecordF("ScreenLevelUp::ShowSessionEnd", "%s,%d,%d", item, count, resumed ? 1 : 0);
    // Session end is forwarded through the showStarMove handler.
    if (g_target.showStarMove)
        g_target.showStarMove(item, count, resumed);
}

bool LevelUpScreenLink::IsShown()
{
    // An installed target without an isShown handler counts as not shown; the settable answer is
    // not consulted then.
    if (g_installed)
        return g_target.isShown && g_target.isShown();
    return !standins::GetAnswers().flowEventsFinish;
}
