#pragma once

// The middleware's vector: x, y, z and a fourth float that is carried along
// (16 bytes, 16-aligned). Each operation says what it writes into the fourth
// float.

#include <cmath>

namespace QMP {

struct alignas(16) Vector3
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;

    constexpr Vector3() = default;
    constexpr Vector3(float inX, float inY, float inZ, float inW = 0.0f) : x(inX), y(inY), z(inZ), w(inW) {}

    void set(float inX, float inY, float inZ) { x = inX; y = inY; z = inZ; }
    void setToZero() { x = y = z = w = 0.0f; }

    // Component-wise arithmetic over x, y and z; the fourth float of the result
    // is 0.
    friend Vector3 operator+(const Vector3& a, const Vector3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
    friend Vector3 operator-(const Vector3& a, const Vector3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
    friend Vector3 operator*(const Vector3& a, float s) { return {a.x * s, a.y * s, a.z * s}; }
    friend Vector3 operator*(float s, const Vector3& a) { return {a.x * s, a.y * s, a.z * s}; }
    Vector3 operator-() const { return {-x, -y, -z}; }

    float dot(const Vector3& v) const { return x * v.x + y * v.y + z * v.z; }
    Vector3 cross(const Vector3& v) const { return {y * v.z - z * v.y, z * v.x - x * v.z, x * v.y - y * v.x}; }
    float magnitudeSquared() const { return x * x + y * y + z * z; }
    float magnitude() const { return std::sqrt(magnitudeSquared()); }
    // Divides x, y, z by the length; a zero vector stays as it is. Answers the
    // length it had. Inline: per-frame searches normalise in their loops.
    float normalise()
    {
        const float length = magnitude();
        if (length > 0.0f)
        {
            const float inverse = 1.0f / length;
            x *= inverse;
            y *= inverse;
            z *= inverse;
        }
        return length;
    }

    // True when x, y and z are all finite.
    bool isValid() const { return x * 0.0f == 0.0f && y * 0.0f == 0.0f && z * 0.0f == 0.0f; }

    // Interpolates direction (spherically) and length (linearly) from a to b by
    // t (not clamped): the linear a + t(b - a) when either vector is shorter
    // than 1e-6 or the directions are parallel or opposite within 1e-6.
    // Writes x, y, z of out and 0 into its fourth float.
    static void slerp(Vector3& out, const Vector3& a, const Vector3& b, float t);
};

static_assert(sizeof(Vector3) == 16 && alignof(Vector3) == 16);

} // namespace QMP
