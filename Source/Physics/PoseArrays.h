#pragma once

// A physics pose written into the glue's plain arrays: position (x, y, z),
// rotation (x, y, z, w).

#include "platform/physics/Math.h"

namespace physicsglue {

inline void WritePose(const platform::physics::Transform& pose, float outPosition[3], float outRotation[4])
{
    outPosition[0] = pose.p.x;
    outPosition[1] = pose.p.y;
    outPosition[2] = pose.p.z;
    outRotation[0] = pose.q.x;
    outRotation[1] = pose.q.y;
    outRotation[2] = pose.q.z;
    outRotation[3] = pose.q.w;
}

} // namespace physicsglue
