/*
 * Records start, stop, show and hide calls without tracking visibility, so a repeated Show is
 * recorded again.
 */
#include "RenderSonar.h"

#include "StandInRecord.h"

void RenderSonar::Initialise()
{
    standins::Record("RenderSonar::Initialise");
}

void RenderSonar::Deinitialise()
{
    standins::Record("RenderSonar::Deinitialise");
}

void RenderSonar::Show()
{
    standins::Record("RenderSonar::Show");
}

void RenderSonar::Hide()
{
    standins::Record("RenderSonar::Hide");
}
