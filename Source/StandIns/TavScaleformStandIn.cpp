/*
 * Reports a handle of 1 for any flags and otherwise does nothing.
 */
#include "TavScaleformStandIn.h"

int32_t TavScaleformStandIn::Initialise(uint32_t)
{
    return 1;
}

void TavScaleformStandIn::InitialiseGlyphCache(int32_t, float)
{
}

void TavScaleformStandIn::Shutdown()
{
}
