#include "RenderShadow.h"

#include "StandInLog.h"

void RenderShadow::Deinitialise()
{
    standins::Record("RenderShadow::Deinitialise");
}
