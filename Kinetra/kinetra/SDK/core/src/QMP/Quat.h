#pragma once

// The middleware's quaternion (x, y, z, w), identity (0, 0, 0, 1). Products are
// Hamilton products; in a * b, b is applied first.

#include "QMP/Vector3.h"

namespace QMP {

struct alignas(16) Quat
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 1.0f;

    constexpr Quat() = default;
    constexpr Quat(float inX, float inY, float inZ, float inW) : x(inX), y(inY), z(inZ), w(inW) {}
    static constexpr Quat identity() { return {0.0f, 0.0f, 0.0f, 1.0f}; }

    friend Quat operator*(const Quat& a, const Quat& b)
    {
        return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
                a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
    }
    Quat operator-() const { return {-x, -y, -z, -w}; }
    Quat conjugate() const { return {-x, -y, -z, w}; }
    float dot(const Quat& q) const { return x * q.x + y * q.y + z * q.z + w * q.w; }
    float magnitudeSquared() const { return dot(*this); }

    // Divides by the length; a quaternion whose squared length is below
    // `threshold` becomes the identity (a zero one always does).
    void normalise(float threshold = 1.1920929e-7f);

    // Rotates v (the fourth float of the result is 0).
    Vector3 rotateVector(const Vector3& v) const;

    void setYRotation(float angle);
    void setZRotation(float angle);
    // (x, y, z) Euler angles in radians; the fourth float of the result is 0.
    Vector3 toEulerXYZ() const;
    float getHeading() const;

    // The shortest rotation taking direction `from` to direction `to` (neither
    // needs unit length); zero-length input gives the identity.
    void forRotation(const Vector3& from, const Vector3& to);

    // The slerp family; `this` receives the result, the second quaternion is
    // never written. See each for its shorter-arc rule.
    // Shorter arc; exact arc when 1 - dot > 0.05, else linear weights.
    void slerp(const Quat& q0, const Quat& q1, float t);
    // As above without the shorter-arc flip (exactly opposite inputs are outside
    // its use).
    void slerpNoFlip(const Quat& q0, const Quat& q1, float t);
    // From this toward q.
    void slerp(const Quat& q, float t);
    // With the dot product given by the caller.
    void slerp(const Quat& q0, const Quat& q1, float t, float dot);
    void slerp(const Quat& q, float t, float dot);
    // Polynomial interpolation for a non-negative dot (not normalised), the long
    // arc for -0.95 < dot < 0, linear weights below that (both normalised).
    void quickSlerp(const Quat& q0, const Quat& q1, float t);

    // The polynomial approximation of slerp by f with weights summing to the
    // exact slerp's within 1e-4; not normalised, no shorter-arc flip.
    static Quat fastInterpolate(const Quat& q0, const Quat& q1, float f);
};

static_assert(sizeof(Quat) == 16 && alignof(Quat) == 16);

} // namespace QMP
