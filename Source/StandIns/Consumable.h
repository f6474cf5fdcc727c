#pragma once

// Stand-in for Consumable until the system is built: each call records itself
// (StandInRecord.h) and answers a settable value. The change that builds the
// system deletes this file.

#include <cstdint>

// A consumable's effect on the player character.
namespace Consumable {
void Apply(const char* consumable);
} // namespace Consumable
