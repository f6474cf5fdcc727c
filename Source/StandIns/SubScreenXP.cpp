#include "SubScreenXP.h"

#include "StandInLog.h"

void SubScreenXP::ShowActiveBoosts()
{
    standins::Record("SubScreenXP::ShowActiveBoosts");
}
