#pragma once

// While the main game runs: an input-event layer named "Game Events" and one
// callback for each of the five gestures (tap, double tap, pan, pinch, long
// press), each accepting every gesture. Until the touch interactions exist,
// three of them report a touch of the character: a tap posts a prod (50:
// "Tumbo", limb -1), a long press a stroke (56: "Tumbo"), a pan a drag start
// (52: "Tumbo", no object, limb -1) when it begins and a throw (55, the same
// values) when it ends.

#include <cstdint>

namespace GameInputHooks {

inline constexpr int32_t kEventProd = 50;
inline constexpr int32_t kEventDragStart = 52;
inline constexpr int32_t kEventThrown = 55;
inline constexpr int32_t kEventStroke = 56;

// Pushes the layer and adds the callbacks; a second call without Unregister
// does nothing.
void Register();
// Pops the layer and removes the callbacks; nothing when not registered.
void Unregister();
bool IsRegistered();

} // namespace GameInputHooks
