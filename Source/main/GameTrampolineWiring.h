#pragma once

#include "CompositionPart.h"

// The Trampoline routine's world in the program: the player Tumbo's network,
// body and navigator, the world's trampolines and loose objects, the
// trampoline minigame and the strike trails.

namespace GameTrampolineWiring {
void Install(CompositionPartPtr& slot);
void Uninstall();
} // namespace GameTrampolineWiring
