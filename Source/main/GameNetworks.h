#pragma once

// The game's side of the animation glue: the physics scene and the network
// bundles of every network type, made by Initialise Game and released by
// Deinitialise Game (on their workers, while the main thread only draws the
// loading screen).

#include <cstdint>

class AnimNetworkTypeManager;
class GameAnimNetworkTypeManager;

namespace KR {
class Network;
}

namespace GameNetworks {

// The one physics scene (the runtime's filter shader and contact-modify
// callback until the game brings its own).
void CreatePhysicsScene();
// Loads every type's bundle through the game's type manager (the engine's,
// which the loader keeps while the definitions live): its identifiers reset
// and the caches of the types above the animation glue given their factories.
void LoadGameNetworkDefinitions(GameAnimNetworkTypeManager& types);
// The same through `types`. The player character's type (entry 0) must have
// loaded: without it the start-up stops at once, naming the bundle's path on
// standard error. Logs each loaded type's node and clip counts.
void LoadNetworkDefinitions(AnimNetworkTypeManager& types);
// Every definition, then the physics scene.
void UnloadNetworkDefinitions();

// The behaviour-character pool for the player character's network type
// (entry 0) in the scene, with the game's state-change hook. Nothing without
// the scene or the definition.
void InitialiseBehaviourPool(int32_t count);
// Destroys the pool's records through the player type's character
// definition.
void ShutdownBehaviourPool();
// The state-change hook: a state machine of `network` changed state; the
// player character's node flags are refreshed when it is the player's.
void OnNetworkStateChange(KR::Network* network);

} // namespace GameNetworks
