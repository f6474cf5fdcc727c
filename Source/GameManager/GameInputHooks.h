#pragma once

// While the main game runs: an input-event layer named "Game Events" and one
// callback for each of the five gestures (tap, double tap, pan, pinch, long
// press), each accepting every gesture and doing nothing else.

namespace GameInputHooks {

// Pushes the layer and adds the callbacks; a second call without Unregister
// does nothing.
void Register();
// Pops the layer and removes the callbacks; nothing when not registered.
void Unregister();
bool IsRegistered();

} // namespace GameInputHooks
