#pragma once

// Stand-in for Balloon until the system is built: each call records itself
// (StandInRecord.h) and answers a settable value. The change that builds the
// system deletes this file.

#include <cstdint>

// Balloons tied to the player character.
namespace Balloon {
// The type new balloons take (0: red).
void SetCurrentType(int32_t type);
// Ties a balloon to the player character at an attachment point (-1: a body
// point chosen at random) that destroys itself after countdown seconds (-1:
// the balloon's own countdown).
void SpawnForCharacter(int32_t attachmentPoint, float countdown);
} // namespace Balloon
