#pragma once

// Critically damped approach of a value toward a target.

#include "QMP/Vector3.h"

namespace QMP {

// With smoothTime > 0: the critically damped spring step of length dt
// (omega = 2 / smoothTime, the exponential by its cubic approximation); both
// fourth floats become 0. With smoothTime <= 0 and dt > 0: velocity =
// (target - value) / dt and value = target. With both <= 0: value = target and
// velocity = velocity - velocity.
inline void SmoothCD(Vector3& value, Vector3& velocity, float dt, const Vector3& target, float smoothTime)
{
    if (smoothTime > 0.0f)
    {
        const float omega = 2.0f / smoothTime;
        const float x = omega * dt;
        const float e = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
        const Vector3 change = value - target;
        const Vector3 temp = (velocity + change * omega) * dt;
        velocity = (velocity - temp * omega) * e;
        value = target + (change + temp) * e;
        return;
    }
    if (dt > 0.0f)
    {
        velocity = (target - value) * (1.0f / dt);
        value = target;
        return;
    }
    value = target;
    velocity = velocity - velocity;
}

// The same on a float.
inline void SmoothCD(float& value, float& velocity, float dt, float target, float smoothTime)
{
    if (smoothTime > 0.0f)
    {
        const float omega = 2.0f / smoothTime;
        const float x = omega * dt;
        const float e = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
        const float change = value - target;
        const float temp = (velocity + omega * change) * dt;
        velocity = (velocity - omega * temp) * e;
        value = target + (change + temp) * e;
        return;
    }
    if (dt > 0.0f)
    {
        velocity = (target - value) / dt;
        value = target;
        return;
    }
    value = target;
    velocity = velocity - velocity;
}

} // namespace QMP
