#pragma once

// Balloons for the tests of the systems above the balloons, which count
// them: balloons without bodies, recorded as tied to a holder, so that
// Balloon::CountAttachedBalloons and Balloon::GetColourName answer as in the
// game. A null holder is the player character: the kit then installs balloon
// hooks whose character is a token of its own.

#include <cstdint>

namespace balloontest {

// Leaves exactly `count` balloons of that colour name ("" red) on the holder,
// making or deleting body-less balloons.
void SetTiedBalloons(const void* holder, const char* colourName, int32_t count);
// Deletes every balloon the kit made and removes its hooks.
void ResetTiedBalloons();

} // namespace balloontest
