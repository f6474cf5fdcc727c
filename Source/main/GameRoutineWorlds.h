#pragma once

// The worlds of the routines the player plays along with, in the program:
// the ball tap (the ball flies along its arc, a tap sends it back), the
// bucket on the head (worn until a finger pulls it off) and the sparring
// pads (a tap on the shown hand). With them the Tumbo's held items (its
// hands and the top of its head) and the fingers' gestures offered to the
// running routine.

#include "CompositionPart.h"

#include <cstdint>

class AIDirector;
class ExtendedTouchEvent;
class HeldItemManager;
class Tumbo;
struct RoutineWorlds;
namespace InteractionCamera {
class View;
}
namespace InteractionGame {
class World;
}

namespace GameRoutineWorlds {

// Makes the worlds in the slot (the first time) and hands them to their
// routines through the routine maker's record; answers the part, which the
// calls below are handed. The finger that pulls the bucket off drags it in
// `game` (the interactions' answers); the offered gestures are seen through
// `camera` (the main camera as the fingers see it); both outlive the part.
CompositionPart& Install(CompositionPartPtr& slot, RoutineWorlds& routines, InteractionGame::World& game,
                         InteractionCamera::View& camera);

// --- Gestures. A finger's gesture goes to the director's running routine;
// while the routine looks at it the gesture is known by a handle, which the
// worlds turn back into the finger (null once the offer is over).
bool OfferGesture(CompositionPart& worlds, AIDirector& director, const ExtendedTouchEvent* touch);
const ExtendedTouchEvent* FindGesture(CompositionPart& worlds, int32_t gesture);
// The camera the offered gestures are seen through (the one Install was
// handed).
InteractionCamera::View& Camera(CompositionPart& worlds);

// --- The Tumbo's held items: slot 0 the left hand, 1 the right hand, 2 the
// top of the head. Made for the Tumbo on first use; null without a Tumbo.
HeldItemManager* GetHeldItems(CompositionPart& worlds);
// The Tumbo's step: the items follow their joints.
void UpdateHeldItems(CompositionPart& worlds, Tumbo& tumbo);
// The Tumbo goes: so do its items.
void ReleaseHeldItems(CompositionPart& worlds, const Tumbo& tumbo);

} // namespace GameRoutineWorlds
