#pragma once

#include "CompositionPart.h"

// The fighting routines' world in the program: the player Tumbo's network,
// body and navigator, the active minigame and the world's dynamic objects.

class DynamicObject;

namespace GameFightingWiring {
void Install(CompositionPartPtr& slot);
void Uninstall();
// A dummy is one of the Tumbo's Dummy routine's candidates from its creation
// until it goes (the training items' hooks).
void OfferDummy(DynamicObject* dummy);
void WithdrawDummy(DynamicObject* dummy);
} // namespace GameFightingWiring
