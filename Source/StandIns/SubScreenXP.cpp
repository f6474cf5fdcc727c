#include "SubScreenXP.h"

#include "StandInRecord.h"

void SubScreenXP::ShowActiveBoosts()
{
    standins::Record("SubScreenXP::ShowActiveBoosts");
}

void SubScreenXP::FlagAnimateNextRefresh()
{
    standins::Record("SubScreenXP::FlagAnimateNextRefresh");
}

void SubScreenXP::HideAllBoosts()
{
    standins::Record("SubScreenXP::HideAllBoosts");
}
