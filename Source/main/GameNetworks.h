#pragma once

// The game's side of the animation glue: the physics scene and the network
// bundles of every network type, made by Initialise Game and released by
// Deinitialise Game (on their workers, while the main thread only draws the
// loading screen).

class AnimNetworkTypeManager;

namespace GameNetworks {

// The one physics scene (the runtime's filter shader and contact-modify
// callback until the game brings its own).
void CreatePhysicsScene();
// Loads every type's bundle through the program's type manager.
void LoadNetworkDefinitions();
// The same through `types`. The player character's type (entry 0) must have
// loaded: without it the start-up stops at once, naming the bundle's path on
// standard error. Logs each loaded type's node and clip counts.
void LoadNetworkDefinitions(AnimNetworkTypeManager& types);
// Every definition, then the physics scene.
void UnloadNetworkDefinitions();

} // namespace GameNetworks
