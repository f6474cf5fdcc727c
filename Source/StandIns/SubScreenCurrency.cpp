#include "SubScreenCurrency.h"

#include "StandInRecord.h"

void SubScreenCurrency::FlagAnimateNextRefresh()
{
    standins::Record("SubScreenCurrency::FlagAnimateNextRefresh");
}
