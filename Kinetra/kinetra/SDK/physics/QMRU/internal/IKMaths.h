#pragma once

// Private to KinetraPhysics: its own sources, tests and testing target only.
#ifndef TAV_INTERNALS_KinetraPhysics
#error "an internal header of KinetraPhysics: include its public headers instead"
#endif

// Small quaternion and vector helpers shared by the IK solvers.

#include "QMP/Quat.h"

#include <cmath>

namespace QMRU::internal {

inline constexpr float kFloatEpsilon = 1.1920929e-7f;
inline constexpr float kFloatMin = 1.1754944e-38f;

// The quick-slerp blend by w from a to b along the shorter arc (b negated when
// a . b < 0); not renormalised.
inline QMP::Quat blend(const QMP::Quat& a, const QMP::Quat& b, float w)
{
    return QMP::Quat::fastInterpolate(a, a.dot(b) < 0.0f ? -b : b, w);
}

// q / |q|, or the identity when |q|^2 is below float epsilon.
inline QMP::Quat normalised(QMP::Quat q)
{
    q.normalise(kFloatEpsilon);
    return q;
}

// v / |v|, or `fallback` when |v|^2 is below the smallest normal float.
inline QMP::Vector3 normalisedOr(const QMP::Vector3& v, const QMP::Vector3& fallback)
{
    const float squared = v.magnitudeSquared();
    if (squared < kFloatMin)
        return fallback;
    const float inverse = 1.0f / std::sqrt(squared);
    return {v.x * inverse, v.y * inverse, v.z * inverse, 0.0f};
}

// The part of v perpendicular to the unit axis.
inline QMP::Vector3 across(const QMP::Vector3& v, const QMP::Vector3& unitAxis)
{
    return v - unitAxis * v.dot(unitAxis);
}

// The rotation about the unit axis by `angle` radians.
inline QMP::Quat aboutAxis(const QMP::Vector3& unitAxis, float angle)
{
    const float s = std::sin(angle * 0.5f);
    return {unitAxis.x * s, unitAxis.y * s, unitAxis.z * s, std::cos(angle * 0.5f)};
}

// The turn about the unit axis that takes the part of `from` across the axis
// onto the part of `to` across it; identity when either part is shorter than
// 1e-6 (the direction is then undefined).
inline QMP::Quat swivelAbout(const QMP::Vector3& unitAxis, const QMP::Vector3& from, const QMP::Vector3& to)
{
    const QMP::Vector3 a = across(from, unitAxis);
    const QMP::Vector3 b = across(to, unitAxis);
    if (a.magnitudeSquared() < 1e-12f || b.magnitudeSquared() < 1e-12f)
        return QMP::Quat::identity();
    const float angle = std::atan2(unitAxis.dot(a.cross(b)), a.dot(b));
    return aboutAxis(unitAxis, angle);
}

} // namespace QMRU::internal
