/*
 * Records the set-up and shutdown calls and holds no state.
 */
#include "IconForFlash.h"

#include "StandInRecord.h"

void IconForFlash::Initialise()
{
    standins::Record("IconForFlash::Initialise");
}

void IconForFlash::Deinitialise()
{
    standins::Record("IconForFlash::Deinitialise");
}
