#pragma once

// Stand-in for RenderSonar until the system is built: each call records itself
// (StandInRecord.h) and answers a settable value. The change that builds the
// system deletes this file.

#include <cstdint>

namespace RenderSonar {
void Initialise();
void Deinitialise();
void Show();
void Hide();
} // namespace RenderSonar
