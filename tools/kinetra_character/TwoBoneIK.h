#pragma once

// Two-bone inverse kinematics on a joint chain root -> mid -> end (for
// example upper arm, elbow, hand): bends the mid joint so the end lies at the
// target's distance from the root, then turns the root so the end lies on
// the target. A target out of reach is met as nearly as the chain allows.

#include "CharacterMath.h"

namespace KinetraTools {

struct TwoBoneIKInput
{
    // World (character-space) positions and rotations of the three joints.
    CharacterMath::Vec3 root, mid, end;
    CharacterMath::Quat rootRotation, midRotation;
    CharacterMath::Vec3 target;
    // The side the mid joint bends towards when the chain is straight.
    CharacterMath::Vec3 pole{0, 0, 1};
};

struct TwoBoneIKOutput
{
    // New world rotations of the root and mid joints.
    CharacterMath::Quat rootRotation, midRotation;
};

TwoBoneIKOutput solveTwoBoneIK(const TwoBoneIKInput& in);

} // namespace KinetraTools
