#include "IconForFlash.h"

#include "StandInLog.h"

void IconForFlash::Initialise()
{
    standins::Record("IconForFlash::Initialise");
}

void IconForFlash::Deinitialise()
{
    standins::Record("IconForFlash::Deinitialise");
}
