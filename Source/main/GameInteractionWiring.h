#pragma once

#include "CompositionPart.h"

// The finger's interactions in the program: the gesture dispatch as the
// interaction list's handler of decided fingers, and the answers the
// interactions ask of the systems above the input library (the tutorial's
// permissions, object placement, the inventory sub-screen, the minigames,
// the tap ripple).

class ProfileSource;

namespace GameInteractionWiring {
// Installs both; called when the world's game-wide data is made. The answers
// read profile's profile (it outlives the slot's part).
void Install(CompositionPartPtr& slot, const ProfileSource& profile);
// Back to no dispatch and no answers.
void Uninstall();
} // namespace GameInteractionWiring
