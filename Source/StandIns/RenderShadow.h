#pragma once

// Stand-in for RenderShadow until the system is built: each call records itself
// (StandInRecord.h) and answers a settable value. The change that builds the
// system deletes this file.

#include <cstdint>

namespace RenderShadow {
void Deinitialise();
// The shadow passes of the belt ceremony and the comparison scene (they
// read the scenes' character positions), and the shadow ambient the
// ceremony's ground draws with.
void RenderMentorSceneShadows();
void RenderKardavoShadows();
void SetShadowAmbient(float ambient);
} // namespace RenderShadow
