#pragma once

// What the layer accepts beyond finiteness. Finite numbers far past
// anything physical (a velocity change of 1e35 m/s, gravity of 3e38 m/s²,
// a box 1e30 m across, a step of 1e30 s, a body put 1e30 m away, a drive of
// stiffness 1e30) overflow inside one solver step and
// turn bodies non-finite, and the non-finite numbers then spread to every
// body they touch. The limits sit far above any real scene and far below
// what float arithmetic of a step survives.

#include "platform/physics/Math.h"

#include <cmath>

namespace platform::physics::detail {

constexpr float kMaxStep = 1.0f;            // s, one simulate call
constexpr float kMaxSpeed = 1e5f;           // m/s: a linear velocity, or its change in one step
constexpr float kMaxAngularSpeed = 1e7f;    // rad/s: an angular velocity, or its change in one step
constexpr float kMaxGravity = 1e4f;         // m/s²
constexpr float kMaxExtent = 1e6f;          // m: a shape's half extents, radius, or scaled mesh size
constexpr float kMaxPosition = 1e7f;        // m: a pose's or a target's distance from the origin
constexpr float kMaxDriveCoefficient = 1e9f; // a drive's stiffness or damping

inline bool withinLength(const Vec3& v, float limit)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) && v.dot(v) <= limit * limit;
}

} // namespace platform::physics::detail
