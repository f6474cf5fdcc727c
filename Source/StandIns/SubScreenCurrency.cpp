/*
 * Records the currency sub-screen's calls without keeping the amounts.
 */
#include "SubScreenCurrency.h"

#include "StandInRecord.h"

void SubScreenCurrency::FlagAnimateNextRefresh()
{
    standins::Record("SubScreenCurrency::FlagAnimateNextRefresh");
}

void SubScreenCurrency::SetCurrency(int32_t coins, int32_t gems)
{
    // The entry has a space after the comma, as in "(5, 2)", which exact matches must include.
    standins::RecordF("SubScreenCurrency::SetCurrency", "%d, %d", coins, gems);
}


void SubScreenCurrency::HideMe()
{
    standins::Record("SubScreenCurrency::HideMe");
}

void SubScreenCurrency::ShowMe()
{
    standins::Record("SubScreenCurrency::ShowMe");
}
