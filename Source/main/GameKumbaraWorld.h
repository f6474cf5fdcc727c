#pragma once

#include "CompositionPart.h"

// The world the Kumbara trackers read in the program: the world's player
// character is the Tumbo, and a launched actor that is an articulation link
// is a part of it. What the world does not hold yet (joints, flags,
// control parameters, entities and contacts) answers "nothing there", so
// only the event trackers count until the world's systems land.

class KumbaraWorld;

namespace GameKumbaraWorld {
// The world in the slot, made there the first time.
KumbaraWorld& Made(CompositionPartPtr& slot);
} // namespace GameKumbaraWorld
