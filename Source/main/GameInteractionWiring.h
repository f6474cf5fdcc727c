#pragma once

#include "CompositionPart.h"

// The finger's interactions in the program: the gesture dispatch as the
// interaction list's handler of decided fingers, and the answers the
// interactions ask of the systems above the input library (the tutorial's
// permissions, object placement, the inventory sub-screen, the minigames,
// the tap ripple).

namespace GameInteractionWiring {
// Installs both; called when the world's game-wide data is made.
void Install(CompositionPartPtr& slot);
// Back to no dispatch and no answers.
void Uninstall();
} // namespace GameInteractionWiring
