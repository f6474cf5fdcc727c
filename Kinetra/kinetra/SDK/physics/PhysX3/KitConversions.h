#pragma once

// The one place where the middleware's maths types meet the physics kit's:
// vectors, rotations and rigid transforms, both ways. The kit's records carry
// no w, so a vector coming back from the kit has w = 0; a transform going to
// the kit takes the matrix's rotation as it is (a caller that needs a unit
// quaternion normalises first) and its translation row.

#include "QMP/Matrix34.h"
#include "QMP/Quat.h"
#include "QMP/Vector3.h"

#include "platform/physics/Math.h"

namespace KR {

inline platform::physics::Vec3 toKit(const QMP::Vector3& v)
{
    return {v.x, v.y, v.z};
}

inline platform::physics::Quat toKit(const QMP::Quat& q)
{
    return {q.x, q.y, q.z, q.w};
}

// A rotation and a position as one kit transform.
inline platform::physics::Transform toKit(const QMP::Quat& q, const QMP::Vector3& p)
{
    return platform::physics::Transform{toKit(p), toKit(q)};
}

inline platform::physics::Transform toKit(const QMP::Matrix34& tm)
{
    return toKit(tm.toQuat(), tm.translation);
}

inline QMP::Vector3 fromKit(const platform::physics::Vec3& v)
{
    return {v.x, v.y, v.z, 0.0f};
}

inline QMP::Quat fromKit(const platform::physics::Quat& q)
{
    return {q.x, q.y, q.z, q.w};
}

inline QMP::Matrix34 fromKit(const platform::physics::Transform& t)
{
    return QMP::Matrix34::createFromQuat(fromKit(t.q), fromKit(t.p));
}

} // namespace KR
