#pragma once

#include "CompositionPart.h"

// The Deflect routine's world in the program: the deflect minigame and its
// ring, the navigation mesh, the deflect data's specials, the player
// Tumbo's sampled events and trackers, and the strike trails.

class DeflectRoutineSource;
class DeflectWorld;

namespace GameDeflectWiring {
// Makes the world in the slot (the first time); answers it, for the routine
// maker's record.
DeflectWorld& Install(CompositionPartPtr& slot);
// The deflect minigame's way to its routine, the player's director's Deflect
// routine; the same part as the world.
DeflectRoutineSource& RoutineSource(CompositionPartPtr& slot);
} // namespace GameDeflectWiring
