#include "SubScreenHint.h"

#include "StandInRecord.h"

void SubScreenHint::HideMe()
{
    standins::Record("SubScreenHint::HideMe");
}
