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

    // Rotates v (the fourth float of the result is 0). In the header: the
    // characters rotate fixed axes several times a frame, and inlined the
    // call and the zero terms' loads go.
    Vector3 rotateVector(const Vector3& v) const
    {
        const Vector3 u{x, y, z};
        const Vector3 t = u.cross(v) * 2.0f;
        return v + t * w + u.cross(t);
    }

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
    // Inline: clip sampling calls it once per joint and frame.
    static Quat fastInterpolate(const Quat& q0, const Quat& q1, float f)
    {
        const float c = q0.dot(q1);
        const float h0 = c * (c * (0.043199494f * c - 0.17836577f) + 0.56429297f) + 1.5709944f;
        const float g = c * (c * (-0.03465123f * c + 0.08610324f) + 0.5945658f) - 0.6461396f;
        const float e = c * (c * (-0.014393978f * c + 0.10792796f) - 0.1730437f) + 0.07949824f;
        const float k = c * (c * (0.0058487062f * c - 0.015671898f) + 0.014189627f) - 0.004354103f;
        const float cPlusOne = c + 1.0f;
        auto weight = [&](float u) {
            const float u2 = u * u;
            return (u * (h0 + u2 * (g + u2 * (e + u2 * k)))) / cPlusOne;
        };
        const float w0 = weight(1.0f - f);
        const float w1 = weight(f);
        return {w0 * q0.x + w1 * q1.x, w0 * q0.y + w1 * q1.y, w0 * q0.z + w1 * q1.z, w0 * q0.w + w1 * q1.w};
    }
};

static_assert(sizeof(Quat) == 16 && alignof(Quat) == 16);

} // namespace QMP
