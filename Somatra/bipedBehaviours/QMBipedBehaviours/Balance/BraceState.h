#pragma once

// What a bracing leg tells its body section's brace chooser. Shared by the
// limb brace blocks that write it and the section blocks that gather it.

#include "QMP/Vector3.h"

namespace QMBipedBehaviours {

struct alignas(16) BraceState
{
    QMP::Vector3 offsetRotation; // rotation vector from the brace line to the end, radians
    float limbMass = 0.0f;       // kg
};
static_assert(sizeof(BraceState) == 32);

} // namespace QMBipedBehaviours
