#pragma once

#include "CompositionPart.h"

// The Deflect routine's world in the program: the deflect minigame and its
// ring, the navigation mesh, the deflect data's specials, the player
// Tumbo's sampled events and trackers, and the strike trails.

namespace GameDeflectWiring {
void Install(CompositionPartPtr& slot);
void Uninstall();
} // namespace GameDeflectWiring
