#pragma once

// Stand-in for the behaviour pool (SomatraPool) until the engine builds it: the program's calls do
// nothing and succeed. Its names are the game's own (no engine symbol): the
// game's boot reaches it through GameEngine.h, and the change that builds the
// engine system points that table at it and deletes this file.

#include <cstdint>

namespace SomatraPoolStandIn {
void Initialise(int32_t count);
void Shutdown();
} // namespace SomatraPoolStandIn
