#pragma once

// The player character's consumable effects in the program: what they ask
// of the boost display, the AI director, minigames, rewards and sharing,
// installed at boot.

namespace GameConsumablesWiring {
void Install();
} // namespace GameConsumablesWiring
