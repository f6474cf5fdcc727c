/*
 * Records which level-up, mastery, environment or session-end screen was asked for, with its
 * arguments, and opens none. IsShown does not depend on those calls: it follows one shared answer
 * setting.
 */
#include "ScreenLevelUp.h"

#include "StandInRecord.h"

void ScreenLevelUp::ShowLevelUp([[maybe_unused]] const char* type, [[maybe_unused]] int32_t quantity,
                                [[maybe_unused]] int32_t mode, [[maybe_unused]] int32_t level,
                                [[maybe_unused]] bool resumed)
{
    standins::RecordF("ScreenLevelUp::ShowLevelUp", "%s,%d,%d,%d,%d", type, quantity, mode, level, resumed ? 1 : 0);
}

void ScreenLevelUp::ShowMastered([[maybe_unused]] const char* item, [[maybe_unused]] bool resumed)
{
    standins::RecordF("ScreenLevelUp::ShowMastered", "%s,%d", item, resumed ? 1 : 0);
}

void ScreenLevelUp::ShowEnvironment([[maybe_unused]] const char* name, [[maybe_unused]] bool resumed)
{
    standins::RecordF("ScreenLevelUp::ShowEnvironment", "%s,%d", name, resumed ? 1 : 0);
}

void ScreenLevelUp::ShowSessionEnd([[maybe_unused]] const char* item, [[maybe_unused]] int32_t count,
                                   [[maybe_unused]] bool resumed)
{
    standins::RecordF("ScreenLevelUp::ShowSessionEnd", "%s,%d,%d", item, count, resumed ? 1 : 0);
}

bool ScreenLevelUp::IsShown()
{
    // While flowEventsFinish is false a screen counts as shown, even if none was asked for;
    // setting it to true lets code that waits for the screen to close move on.
    return !standins::GetAnswers().flowEventsFinish;
}
