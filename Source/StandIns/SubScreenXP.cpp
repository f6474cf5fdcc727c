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

void SubScreenXP::HideMe()
{
    standins::Record("SubScreenXP::HideMe");
}

void SubScreenXP::ShowMe()
{
    standins::Record("SubScreenXP::ShowMe");
}

void SubScreenXP::TutorialPass()
{
    standins::Record("SubScreenXP::TutorialPass");
}
