#include "QuestProgress.h"

#include "StandInRecord.h"

void QuestProgress::RestorePauseTime()
{
    standins::Record("QuestProgress::RestorePauseTime");
}
