#pragma once

// The balloons in the program: the hooks through which they reach the
// player character, the camera, the inventory and the shop; their step
// before each physics step; and the debug commands that give the Tumbo
// balloons and send a crate up on three of them. Main thread.

#include <cstdint>

inline constexpr const char* kCarriedCrateSpec = "Media/Objects/Crate/Crate.spec";

namespace GameBalloonWiring {
void Install();
void Remove();
// A crate beside the character with three full balloons tied to its top;
// the number tied.
int32_t CarryCrate();
// A full balloon in each of the character's hands.
void BalloonsToHands();
} // namespace GameBalloonWiring
