#pragma once

// Stand-in for the in-app purchase store manager (TavIAP) until the engine builds it: the program's calls do
// nothing and succeed. Its names are the game's own (no engine symbol): the
// game's boot reaches it through GameEngine.h, and the change that builds the
// engine system points that table at it and deletes this file.

#include <cstdint>

class TavStringT;

namespace TavIAPStandIn {
void InitialiseStoreManager(const TavStringT& bundleIdentifier, const TavStringT& storeKey);
} // namespace TavIAPStandIn
