#pragma once

// The modes that drive the player character's body (animation alone, hard-
// or soft-keyframed physics, split body, behaviours alone) and the bits that
// ask for them: the vocabulary of the character's drive state machine and of
// what asks it for a mode (the routines, the radar, the balloons), most of
// which cannot see the character.

#include <cstdint>

namespace DriveMode {
enum State : int32_t {
    kDriveHK = 0,
    kDriveHKFeet = 1,
    kDriveSK = 2,
    kDriveSplitBody = 3,
    kDriveSomatra = 4,
    kProDrive = 5,
    kDriveNone = 6,
    kNumStates = 7
};
// The request bit of state n is 1 << n.
constexpr uint32_t Bit(State state)
{
    return 1u << state;
}
// The bits of states 1 to 4: every non-default mode but ProDrive.
inline constexpr uint32_t kAllRequests = Bit(kDriveHKFeet) | Bit(kDriveSK) | Bit(kDriveSplitBody) | Bit(kDriveSomatra);
static_assert(kAllRequests == 0x1Eu);
} // namespace DriveMode
