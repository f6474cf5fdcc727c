/*
 * Wraps the physics library's quaternion arithmetic for callers that hold rotations and vectors as
 * plain float arrays, converting on the way in and out.
 */
#include "PoseMath.h"

#include "platform/physics/Math.h"

namespace pp = platform::physics;

namespace {

pp::Quat AsQuat(const float q[4])
{
    return pp::Quat(q[0], q[1], q[2], q[3]);
}

void PutRotation(const pp::Quat& q, float out[4])
{
    out[0] = q.x;
    out[1] = q.y;
    out[2] = q.z;
    out[3] = q.w;
}

} // namespace

void PoseMath::FromAxisAngle(const float unitAxis[3], float angle, float out[4])
{
    PutRotation(pp::Quat::fromAxisAngle(pp::Vec3(unitAxis[0], unitAxis[1], unitAxis[2]), angle), out);
}

void PoseMath::Compose(const float a[4], const float b[4], float out[4])
{
    // The product is complete before the first element is written, which is what lets `out` be `a`
    // or `b`.
    PutRotation(AsQuat(a) * AsQuat(b), out);
}

void PoseMath::Rotate(const float q[4], const float v[3], float out[3])
{
    // Held in a local so that `out` may be `v`.
    const pp::Vec3 r = AsQuat(q).rotate(pp::Vec3(v[0], v[1], v[2]));
    out[0] = r.x;
    out[1] = r.y;
    out[2] = r.z;
}

void PoseMath::Normalise(const float q[4], float out[4])
{
    PutRotation(AsQuat(q).normalized(), out);
}
