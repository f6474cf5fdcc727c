#pragma once

#include "CompositionPart.h"

// The finger's interactions in the program: the gesture dispatch as the
// interaction list's handler of decided fingers, and the answers the
// interactions ask of the systems above the input library (the tutorial's
// permissions, object placement, the inventory sub-screen, the minigames,
// the tap ripple).

class GestureDispatch;
class ProfileSource;
namespace InteractionBalloons {
class World;
}
namespace InteractionCamera {
class View;
}
namespace InteractionGame {
class World;
}

namespace GameInteractionWiring {
// Makes the dispatch over the slot's answers and sets it as the interaction
// list's handler; called when the world's game-wide data is made. The
// answers read profile's profile and give the main camera `camera` (both
// outlive the slot's part); the dispatch is made anew over the game's
// balloons, which outlive it (to Uninstall).
void Install(CompositionPartPtr& slot, const ProfileSource& profile, InteractionBalloons::World& balloons,
             InteractionCamera::View& camera);
// Back to no dispatch; the dispatch goes, the answers stay. Called when the
// world's game-wide data is released, once the fingers' interactions went.
void Uninstall(CompositionPartPtr& slot);
// The game's dispatch in the slot; null outside a game.
GestureDispatch* Dispatch(const CompositionPartPtr& slot);
// The answers in the slot (made there the first time), which the dispatch
// and every interaction it makes ask, as do the interactions the routines
// make for a finger; they live as long as the slot.
InteractionGame::World& Game(CompositionPartPtr& slot);
} // namespace GameInteractionWiring
