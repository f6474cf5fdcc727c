#pragma once

#include "CompositionPart.h"

// The first-run walk-through's world in the program: the player Tumbo, its
// network's flags and requests, its director's routines, walks and
// placement values, the main camera and its framing, the walkable mesh,
// the touch manager and the finger interactions.

namespace GameOnboardingWiring {
void Install(CompositionPartPtr& slot);
void Uninstall();
} // namespace GameOnboardingWiring
