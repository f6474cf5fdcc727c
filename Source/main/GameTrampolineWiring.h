#pragma once

#include "CompositionPart.h"

class RoutineServices;
class TrampolineRoutineSource;
class TrampolineWorld;

// The Trampoline routine's world in the program: the player Tumbo's network,
// body and navigator, the world's trampolines and loose objects, the
// trampoline minigame and the strike trails.

namespace GameTrampolineWiring {
// services: the player's routines' services (balloons, the camera,
// interests); they outlive the part. The world, for the routine maker's
// record; the part owns it.
TrampolineWorld& Install(CompositionPartPtr& slot, RoutineServices& services);
// The trampoline minigame's way to its routine, the player's director's
// Trampoline routine; the same part as the world.
TrampolineRoutineSource& RoutineSource(CompositionPartPtr& slot);
} // namespace GameTrampolineWiring
