#pragma once

// Stand-in for the animation glue (TavKinetra) until the engine builds it: the program's calls do
// nothing and succeed. Its names are the game's own (no engine symbol): the
// game's boot reaches it through GameEngine.h, and the change that builds the
// engine system points that table at it and deletes this file.

#include <cstdint>

namespace TavKinetraStandIn {
void Initialise(void* debugOutput);
void Shutdown();
void CreatePhysicsScene();
void LoadNetworkDefinitions();
void UnloadNetworkDefinitions();
} // namespace TavKinetraStandIn
