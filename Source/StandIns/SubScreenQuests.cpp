#include "SubScreenQuests.h"

#include "StandInRecord.h"

void SubScreenQuests::ShowNotification()
{
    standins::Record("SubScreenQuests::ShowNotification");
}
