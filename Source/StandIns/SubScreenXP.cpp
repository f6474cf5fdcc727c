/*
 * Turns the calls on the XP sub-screen into records under their own names. It keeps no state, so
 * showing, hiding and flagging do not affect one another.
 */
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

void SubScreenXP::ShowDamage(const char* item, float barStart, float barEnd, bool hasClose, bool hasProgressBar)
{
    // The flags are written as 1 or 0 and %g drops trailing zeros: a bar from 25 to 62.5 percent
    // with a close button and no progress bar ends in "25,62.5,1,0".
    standins::RecordF("SubScreenXP::ShowDamage", "%s,%g,%g,%d,%d", item, static_cast<double>(barStart),
                      static_cast<double>(barEnd), hasClose ? 1 : 0, hasProgressBar ? 1 : 0);
}

void SubScreenXP::DamageFlash()
{
    standins::Record("SubScreenXP::DamageFlash");
}

void SubScreenXP::DamageHide()
{
    standins::Record("SubScreenXP::DamageHide");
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
