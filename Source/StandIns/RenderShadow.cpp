#include "RenderShadow.h"

#include "StandInRecord.h"

void RenderShadow::Deinitialise()
{
    standins::Record("RenderShadow::Deinitialise");
}
