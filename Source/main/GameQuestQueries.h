#pragma once

// What the quests' requirements ask of the world: the object spec an event's
// object was made from, whether the player is placing a balloon, and the
// camera photos are taken with. The part lives in the composition's slot.

#include "CompositionPart.h"

namespace GameQuestQueries {
void Install(CompositionPartPtr& slot);
} // namespace GameQuestQueries
