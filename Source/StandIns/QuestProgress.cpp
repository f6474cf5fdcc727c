#include "QuestProgress.h"

#include "StandInLog.h"

void QuestProgress::RestorePauseTime()
{
    standins::Record("QuestProgress::RestorePauseTime");
}
