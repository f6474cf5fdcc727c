#pragma once

// The small value types the objects' and the interactions' interfaces pass
// points, directions and frames in: a vector, a unit quaternion and a rigid
// frame (rotation then translation), in metres. They are the physics'
// own, named here so that those interfaces depend on the glue alone and a
// change of middleware changes this file, not theirs.

#include "platform/physics/Math.h"

using PhysicsVec3 = platform::physics::Vec3;
using PhysicsQuat = platform::physics::Quat;
using PhysicsTransform = platform::physics::Transform;
