/*
 * Builds, normalises and interpolates rotations held as quaternions, and reads Euler angles back
 * from them. The slerp functions share one path: take a dot product, settle the sign of the second
 * quaternion, turn the dot into two weights, mix, then normalise the sum. Results are built in
 * locals and assigned to this object last, so an input may be the object itself.
 */
#include "QMP/Quat.h"

#include <algorithm>
#include <cmath>

namespace QMP {

namespace {

constexpr float kEpsilon = 1.1920929e-7f;
constexpr float kTiny = 1.1754944e-38f;

Quat weighted(const Quat& q0, float w0, const Quat& q1, float w1)
{
    return {w0 * q0.x + w1 * q1.x, w0 * q0.y + w1 * q1.y, w0 * q0.z + w1 * q1.z, w0 * q0.w + w1 * q1.w};
}

// Sine weights of the arc of cosine `dot` (already chosen sign), or the linear
// weights close to the identity arc.
void arcWeights(float dot, float t, bool nearLinear, float& w0, float& w1)
{
    // As the arc shrinks its sine goes to 0 and the division below would blow up, so the caller
    // switches to linear weights first.
    if (nearLinear)
    {
        w0 = 1.0f - t;
        w1 = t;
        return;
    }
    // Rounding can push the dot of unit quaternions just past 1, where acos gives NaN. For dot 0
    // and t 0.5, theta is pi/2 and both weights are 0.7071.
    const float theta = std::acos(std::clamp(dot, -1.0f, 1.0f));
    const float inverseSine = 1.0f / std::sin(theta);
    w0 = std::sin((1.0f - t) * theta) * inverseSine;
    w1 = std::sin(t * theta) * inverseSine;
}

void normaliseExact(Quat& q)
{
    // Only an exactly zero result falls back to the identity.
    q.normalise(0.0f);
    if (q.x == 0.0f && q.y == 0.0f && q.z == 0.0f && q.w == 0.0f)
        q = Quat::identity();
}

} // namespace

void Quat::normalise(float threshold)
{
    const float lengthSquared = magnitudeSquared();
    // The first test is needed for a threshold of 0, where a zero length would pass the second and
    // be divided by.
    if (lengthSquared <= 0.0f || lengthSquared < threshold)
    {
        *this = identity();
        return;
    }
    const float inverse = 1.0f / std::sqrt(lengthSquared);
    x *= inverse;
    y *= inverse;
    z *= inverse;
    w *= inverse;
}

void Quat::setYRotation(float angle)
{
    *this = {0.0f, std::sin(angle * 0.5f), 0.0f, std::cos(angle * 0.5f)};
}

void Quat::setZRotation(float angle)
{
    *this = {0.0f, 0.0f, std::sin(angle * 0.5f), std::cos(angle * 0.5f)};
}

Vector3 Quat::toEulerXYZ() const
{
    const float n = x * x + y * y + z * z + w * w;
    const float s = 2.0f * (x * y + w * z);
    // s / n is the sine of the Z angle, so h passes 1 beyond about 82 degrees. There X and Y turn
    // about nearly the same axis, so X is set to 0 and Y takes the whole turn.
    const float h = s / (0.99f * n);
    if (h > 1.0f)
        return {0.0f, 2.0f * std::atan2(x, w), 1.5707964f};
    if (h < -1.0f)
        return {0.0f, -2.0f * std::atan2(x, w), -1.5707964f};
    return {std::atan2(2.0f * (w * x - y * z), w * w - x * x + y * y - z * z),
            std::atan2(2.0f * (w * y - x * z), w * w + x * x - y * y - z * z), std::asin(s / n)};
}

float Quat::getHeading() const
{
    return toEulerXYZ().y;
}

void Quat::forRotation(const Vector3& from, const Vector3& to)
{
    const float h = std::sqrt(from.magnitudeSquared() * to.magnitudeSquared());
    if (h < kEpsilon)
    {
        *this = identity();
        return;
    }
    const float c = std::clamp(from.dot(to), -h, h);
    // With h the product of the lengths, this is h(1 + cos) and the cross product has length h
    // sin, which is the half-angle quaternion up to scale. Unit X to unit Y gives (0, 0, 1, 1),
    // normalised to a quarter turn about Z.
    const float wValue = h + c;
    if (std::fabs(wValue) < h * kEpsilon)
    {
        // Opposite directions: turn through a perpendicular in two halves.
        Vector3 unitFrom = from;
        if (unitFrom.magnitude() < kTiny)
            unitFrom = {1.0f, 0.0f, 0.0f};
        else
            unitFrom.normalise();
        // Dropping z is only sound while x and y hold most of the length; otherwise z is at least
        // 0.5 in size and keeps p away from zero.
        Vector3 p = (unitFrom.z > -0.5f && unitFrom.z < 0.5f) ? Vector3{-unitFrom.y, unitFrom.x, 0.0f}
                                                               : Vector3{-unitFrom.z, 0.0f, unitFrom.x};
        if (p.magnitude() < kTiny)
            p = {1.0f, 0.0f, 0.0f};
        else
            p.normalise();
        Quat first;
        // p is at right angles to both directions, so the nested calls do not enter this branch
        // again.
        first.forRotation(unitFrom, p);
        Quat second;
        second.forRotation(p, to);
        *this = second * first;
        return;
    }
    const Vector3 axis = from.cross(to);
    Quat q{axis.x, axis.y, axis.z, wValue};
    const float lengthSquared = q.magnitudeSquared();
    if (lengthSquared < kEpsilon)
    {
        *this = identity();
        return;
    }
    const float inverse = 1.0f / std::sqrt(lengthSquared);
    *this = {q.x * inverse, q.y * inverse, q.z * inverse, q.w * inverse};
}

void Quat::slerp(const Quat& q0, const Quat& q1In, float t)
{
    Quat q1 = q1In;
    float dot = q0.dot(q1);
    // q and -q are the same rotation, so a negative dot means the negated one is nearer.
    if (dot < 0.0f)
    {
        q1 = -q1;
        dot = -dot;
    }
    float w0;
    float w1;
    arcWeights(dot, t, !(1.0f - dot > 0.05f), w0, w1);
    Quat result = weighted(q0, w0, q1, w1);
    normaliseExact(result);
    *this = result;
}

void Quat::slerpNoFlip(const Quat& q0, const Quat& q1, float t)
{
    const float dot = q0.dot(q1);
    float w0;
    float w1;
    // A negative dot is kept: -0.5 sweeps 120 degrees of arc where slerp would sweep 60.
    arcWeights(dot, t, !(1.0f - dot > 0.05f), w0, w1);
    Quat result = weighted(q0, w0, q1, w1);
    normaliseExact(result);
    *this = result;
}

void Quat::slerp(const Quat& q, float t)
{
    const Quat q0 = *this;
    slerp(q0, q, t);
}

void Quat::slerp(const Quat& q0, const Quat& q1In, float t, float dot)
{
    Quat q1 = q1In;
    // The given dot decides both flip and weights, so it must belong to these two quaternions.
    if (dot < 0.0f)
    {
        q1 = -q1;
        dot = -dot;
    }
    float w0;
    float w1;
    const bool nearLinear = !(1.0 - static_cast<double>(dot) > 0.05);
    arcWeights(dot, t, nearLinear, w0, w1);
    Quat result = weighted(q0, w0, q1, w1);
    result.normalise(kEpsilon);
    *this = result;
}

void Quat::slerp(const Quat& q, float t, float dot)
{
    const Quat q0 = *this;
    slerp(q0, q, t, dot);
}

void Quat::quickSlerp(const Quat& q0, const Quat& q1, float t)
{
    const float dot = q0.dot(q1);
    if (dot >= 0.0f)
    {
        *this = fastInterpolate(q0, q1, t);
        return;
    }
    float w0;
    float w1;
    // Near -1 the sine of the arc also goes to 0, hence the linear weights.
    arcWeights(dot, t, dot + 1.0f <= 0.05f, w0, w1);
    Quat result = weighted(q0, w0, q1, w1);
    result.normalise(kEpsilon);
    *this = result;
}

} // namespace QMP
