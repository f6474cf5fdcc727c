#include "SubScreenCurrency.h"

#include "StandInRecord.h"

void SubScreenCurrency::FlagAnimateNextRefresh()
{
    standins::Record("SubScreenCurrency::FlagAnimateNextRefresh");
}

void SubScreenCurrency::SetCurrency(int32_t coins, int32_t gems)
{
    standins::RecordF("SubScreenCurrency::SetCurrency", "%d, %d", coins, gems);
}

