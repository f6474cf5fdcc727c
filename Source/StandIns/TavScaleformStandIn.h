#pragma once

// Stand-in for the UI kit (TavScaleform) until the engine builds it: the program's calls do
// nothing and succeed. Its names are the game's own (no engine symbol): the
// game's boot reaches it through GameEngine.h, and the change that builds the
// engine system points that table at it and deletes this file.

#include <cstdint>

namespace TavScaleformStandIn {
int32_t Initialise(uint32_t flags);
void InitialiseGlyphCache(int32_t maxSlotHeight, float maxRasterScale);
void Shutdown();
} // namespace TavScaleformStandIn
