#pragma once

// While the main game runs: an input-event layer named "Game Events" and one
// callback for each of the five gestures (tap, double tap, pan, pinch, long
// press), each accepting every gesture. What a finger does to the character
// and the objects is the touch interactions' business (prods, drags, throws
// and strokes report themselves).

#include <cstdint>

namespace GameInputHooks {

// Pushes the layer and adds the callbacks; a second call without Unregister
// does nothing.
void Register();
// Pops the layer and removes the callbacks; nothing when not registered.
void Unregister();
bool IsRegistered();

} // namespace GameInputHooks
