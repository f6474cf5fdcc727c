/*
 * Vector and quaternion algebra from which rigid frames are composed, inverted and applied to
 * points. Transform does its work through Quat::rotate and the quaternion product, and those rest
 * on Vec3's cross product. Nothing here renormalizes on its own, so rotations that drift after
 * many products must be passed through normalized() by the caller.
 */
#pragma once

#include <cmath>

// Small value types of the physics layer. Units are metres, kilograms and
// seconds throughout; rotations are unit quaternions.
namespace platform::physics {

struct Vec3
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    constexpr Vec3() = default;
    constexpr Vec3(float inX, float inY, float inZ) : x(inX), y(inY), z(inZ) {}

    constexpr Vec3 operator+(const Vec3& o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vec3 operator-(const Vec3& o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vec3 operator-() const { return {-x, -y, -z}; }
    constexpr Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr Vec3& operator+=(const Vec3& o) { x += o.x; y += o.y; z += o.z; return *this; }
    constexpr Vec3& operator-=(const Vec3& o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
    constexpr bool operator==(const Vec3&) const = default;

    constexpr float dot(const Vec3& o) const { return x * o.x + y * o.y + z * o.z; }
    constexpr Vec3 cross(const Vec3& o) const { return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x}; }
    constexpr Vec3 multiply(const Vec3& o) const { return {x * o.x, y * o.y, z * o.z}; }
    float length() const { return std::sqrt(dot(*this)); }
    // A zero vector comes back as zero instead of dividing by zero, so the result is not unit
    // length in that case.
    Vec3 normalized() const { const float l = length(); return l > 0.0f ? *this * (1.0f / l) : Vec3{}; }
};

struct Quat
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 1.0f;

    constexpr Quat() = default;
    constexpr Quat(float inX, float inY, float inZ, float inW) : x(inX), y(inY), z(inZ), w(inW) {}
    // Rotation of angle radians about a unit axis.
    static Quat fromAxisAngle(const Vec3& unitAxis, float angle)
    {
        // Half the angle, because rotate applies the quaternion on both sides of the vector. A
        // quarter turn about z gives (0, 0, 0.707, 0.707).
        const float s = std::sin(angle * 0.5f);
        return {unitAxis.x * s, unitAxis.y * s, unitAxis.z * s, std::cos(angle * 0.5f)};
    }

    // Compares components exactly: q and -q are the same rotation yet compare unequal.
    constexpr bool operator==(const Quat&) const = default;
    constexpr Quat conjugate() const { return {-x, -y, -z, w}; }
    // The right operand acts first: (a * b).rotate(v) equals a.rotate(b.rotate(v)) for unit
    // quaternions.
    constexpr Quat operator*(const Quat& q) const
    {
        return {w * q.x + x * q.w + y * q.z - z * q.y, w * q.y + y * q.w + z * q.x - x * q.z,
                w * q.z + z * q.w + x * q.y - y * q.x, w * q.w - x * q.x - y * q.y - z * q.z};
    }
    constexpr Vec3 rotate(const Vec3& v) const
    {
        // Expanded q v q*, valid only at unit length. For that quarter turn and v = (1, 0, 0), t
        // is (0, 1.414, 0) and the sum is (0, 1, 0).
        const Vec3 u{x, y, z};
        const Vec3 t = u.cross(v) * 2.0f;
        return v + t * w + u.cross(t);
    }
    constexpr Vec3 rotateInv(const Vec3& v) const { return conjugate().rotate(v); }
    Quat normalized() const
    {
        const float l = std::sqrt(x * x + y * y + z * z + w * w);
        // A zero quaternion becomes the identity.
        return l > 0.0f ? Quat{x / l, y / l, z / l, w / l} : Quat{};
    }
};

// A rigid frame: rotation q then translation p.
struct Transform
{
    Quat q;
    Vec3 p;

    constexpr Transform() = default;
    constexpr explicit Transform(const Vec3& inP) : p(inP) {}
    constexpr Transform(const Vec3& inP, const Quat& inQ) : q(inQ), p(inP) {}
    constexpr bool operator==(const Transform&) const = default;

    constexpr Vec3 transform(const Vec3& v) const { return q.rotate(v) + p; }
    constexpr Vec3 transformInv(const Vec3& v) const { return q.rotateInv(v - p); }
    // Applies o first, so a child's pose in its parent goes on the right.
    constexpr Transform operator*(const Transform& o) const { return {transform(o.p), q * o.q}; }
    // Undoes the translation before the rotation, hence -p is rotated by the conjugate.
    constexpr Transform inverse() const { const Quat c = q.conjugate(); return {c.rotate(-p), c}; }
};

// Axis-aligned box in world (or the named) space.
struct Bounds
{
    // The default is a point at the origin, not an empty box, so growing it would keep the origin
    // inside.
    Vec3 minimum;
    Vec3 maximum;
};

} // namespace platform::physics
