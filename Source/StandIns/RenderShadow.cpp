/*
 * Records each shadow call and draws nothing; the ambient is kept only as text in its record, so
 * 0.5 is written as "0.5".
 */
#include "RenderShadow.h"

#include "StandInRecord.h"

void RenderShadow::Deinitialise()
{
    standins::Record("RenderShadow::Deinitialise");
}

void RenderShadow::RenderMentorSceneShadows()
{
    standins::Record("RenderShadow::RenderMentorSceneShadows");
}

void RenderShadow::RenderKardavoShadows()
{
    standins::Record("RenderShadow::RenderKardavoShadows");
}

void RenderShadow::SetShadowAmbient(float ambient)
{
    standins::RecordF("RenderShadow::SetShadowAmbient", "%g", static_cast<double>(ambient));
}
