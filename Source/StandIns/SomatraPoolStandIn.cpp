/*
 * Accepts both calls and does nothing, without recording them.
 */
#include "SomatraPoolStandIn.h"

void SomatraPoolStandIn::Initialise(int32_t)
{
}

void SomatraPoolStandIn::Shutdown()
{
}
