#pragma once

#include "CompositionPart.h"

// The fighting routines' world in the program: the player Tumbo's network,
// body and navigator, the active minigame and the world's dynamic objects.

class DynamicObject;
class FightingWorld;

namespace GameFightingWiring {
// Makes the world in the slot (the first time) and installs the fighting's
// contact hooks; answers the world, for the routine maker's record.
FightingWorld& Install(CompositionPartPtr& slot);
void Uninstall();
// A dummy is one of the Tumbo's Dummy routine's candidates from its creation
// until it goes (the training items' hooks).
void OfferDummy(DynamicObject* dummy);
void WithdrawDummy(DynamicObject* dummy);
} // namespace GameFightingWiring
