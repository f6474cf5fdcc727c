#pragma once

// The game's one list of game-event listeners, in the order they hear every
// broadcast (GameEvents.h). A system that lands adds its row here; the bus
// itself names no system.

#include "GameEvents.h"

#include <span>

namespace GameListeners {

// The table, in order.
std::span<const GameEvents::Listener> Table();
// Hands the table to the bus (the init callback does; tests that broadcast
// without booting do too).
void Install();

} // namespace GameListeners
