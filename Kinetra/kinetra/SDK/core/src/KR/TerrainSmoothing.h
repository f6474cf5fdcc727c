#pragma once

// Velocity limiters and smoothers that keep the hips and ankles of the
// uneven-terrain solve from jumping between frames. A limiter turns two
// consecutive targets into a velocity whose speed and change are bounded; a
// smoother blends the new target with last frame's output carried forward by
// that limited velocity and bounds the step it takes. The position pair limits
// only the component along one axis; the rotation pair limits the whole
// angular velocity (a rotation vector per second in the frame of the rotation
// it follows). Fourth vector components are written 0. None allocates.
//
// Every function divides by dt: a dt that is not positive (an absolute update
// time or a paused frame) has no velocity, so the result is the new target
// with zero velocities.

#include "QMP/Quat.h"
#include "QMP/Vector3.h"

namespace KR {

inline constexpr float kTerrainSmoothingBlend = 0.4f;

// The factor on every maximum acceleration for a frame of `dt` seconds, so
// that the limits stay comparable above 60 updates per second: 1 up to 60,
// then rising linearly to 3 at 300 (1.5 at 120). A dt that is not positive
// gives 1.
float terrainAccelerationScale(float dt);

void limitAxialVelocity(float dt, bool speedOn, float maxSpeed, bool accelOn, float maxAccel, const QMP::Vector3& axis,
                        const QMP::Vector3& prevPosition, const QMP::Vector3& prevVelocity,
                        const QMP::Vector3& newPosition, QMP::Vector3& outVelocity);

void smoothPositionWithLimits(float dt, bool speedOn, float maxSpeed, bool accelOn, float maxAccel, float blend,
                              const QMP::Vector3& axis, const QMP::Vector3& prevPlaced, const QMP::Vector3& prevOutput,
                              const QMP::Vector3& prevOutputVelocity, const QMP::Vector3& target,
                              const QMP::Vector3& limitedVelocity, QMP::Vector3& outPosition,
                              QMP::Vector3& outVelocity);

void limitAngularVelocity(float dt, bool speedOn, float maxSpeed, bool accelOn, float maxAccel, const QMP::Quat& q0,
                          const QMP::Vector3& w0, const QMP::Quat& q1, QMP::Vector3& outVelocity);

void smoothRotationWithLimits(float dt, bool speedOn, float maxSpeed, bool accelOn, float maxAccel, float blend,
                              const QMP::Quat& prevPlaced, const QMP::Quat& prevOutput,
                              const QMP::Vector3& prevOutputVelocity, const QMP::Quat& target,
                              const QMP::Vector3& limitedVelocity, QMP::Quat& outRotation,
                              QMP::Vector3& outVelocity);

// The rotation by the rotation vector v (identity when |v| / 2 < 1.1920929e-7),
// through the fast sine and cosine.
QMP::Quat terrainRotationFromVector(const QMP::Vector3& v);
// The rotation vector of q (zero when |q.xyz| < 1.1920929e-7), through the fast
// arc tangent.
QMP::Vector3 terrainRotationVector(const QMP::Quat& q);
// Polynomial slerp from q0 toward q1 by w along the shorter arc; not
// renormalised.
QMP::Quat terrainFastSlerp(const QMP::Quat& q0, const QMP::Quat& q1, float w);

} // namespace KR
