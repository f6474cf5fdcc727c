/*
 * Records each countdown refresh; no time is read or shown.
 */
#include "ScreenQuestPause.h"

#include "StandInRecord.h"

void ScreenQuestPause::UpdateTime()
{
    standins::Record("ScreenQuestPause::UpdateTime");
}
