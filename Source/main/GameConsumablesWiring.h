#pragma once

#include "CompositionPart.h"

// The player character's consumable effects in the program: what they ask
// of the boost display, the AI director, minigames, rewards and sharing,
// installed at boot.

#include <cstdint>

namespace GameConsumablesWiring {
void Install(CompositionPartPtr& slot);
// Ends the player character's effect of that type (the boost display's
// end, with its announce, restore and replaced flags).
void EndEffect(int32_t effect, int32_t announce, int32_t restore, int32_t replaced);
} // namespace GameConsumablesWiring
