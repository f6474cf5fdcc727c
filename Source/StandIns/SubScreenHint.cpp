/*
 * Records hint calls and keeps no hint state.
 */
#include "SubScreenHint.h"

#include "StandInRecord.h"

void SubScreenHint::HideMe()
{
    standins::Record("SubScreenHint::HideMe");
}

void SubScreenHint::UpdateHint(const float anchor[2], const float target[2])
{
    // %g drops trailing zeros: anchor {10, 20.5} and target {0, 1} log as "(10,20.5,0,1)".
    standins::RecordF("SubScreenHint::UpdateHint", "%g,%g,%g,%g", static_cast<double>(anchor[0]),
                      static_cast<double>(anchor[1]), static_cast<double>(target[0]), static_cast<double>(target[1]));
}

void SubScreenHint::ShowHint([[maybe_unused]] const char* textId)
{
    // textId must be non-null.
    standins::RecordF("SubScreenHint::ShowHint", "%s", textId);
}
