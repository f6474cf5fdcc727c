#pragma once

// Balloons for the tests of the systems above the balloons, which count
// them: balloons without bodies, recorded as tied to a holder, so that
// Balloon::CountAttachedBalloons and Balloon::GetColourName answer as in the
// game. A null holder is the player character: the kit then installs a
// balloon world whose character is a token of its own.

#include "Balloon/BalloonWorld.h"

#include <cstdint>

namespace balloontest {

// The balloons' own quiet world: a test overrides the answers it sets.
using ::QuietBalloonWorld;

// Leaves exactly `count` balloons of that colour name ("" red) on the holder,
// making or deleting body-less balloons.
void SetTiedBalloons(const void* holder, const char* colourName, int32_t count);
// Deletes every balloon the kit made and removes its world.
void ResetTiedBalloons();

} // namespace balloontest
