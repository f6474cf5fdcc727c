#pragma once

// Small vector and quaternion helpers for the character generators, in
// double precision so that the values written out round the same way on
// every build. Quaternions are (x, y, z, w) and rotate column vectors:
// rotate(q, v) = q v q*.

#include <cmath>

namespace KinetraTools::CharacterMath {

inline constexpr double kPi = 3.14159265358979323846;

struct Vec3
{
    double x = 0, y = 0, z = 0;
};

inline Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3 operator*(Vec3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }
inline double dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec3 cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
inline double length(Vec3 a) { return std::sqrt(dot(a, a)); }
inline Vec3 normalised(Vec3 a)
{
    const double l = length(a);
    return l > 1e-12 ? a * (1.0 / l) : Vec3{};
}

struct Quat
{
    double x = 0, y = 0, z = 0, w = 1;
};

inline Quat operator*(Quat a, Quat b)
{
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
            a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}
inline Quat conjugate(Quat q) { return {-q.x, -q.y, -q.z, q.w}; }
inline Quat normalised(Quat q)
{
    const double l = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    return l > 1e-12 ? Quat{q.x / l, q.y / l, q.z / l, q.w / l} : Quat{};
}
inline Vec3 rotate(Quat q, Vec3 v)
{
    const Vec3 u{q.x, q.y, q.z};
    const Vec3 t = cross(u, v) * 2.0;
    return v + t * q.w + cross(u, t);
}
inline Quat axisAngle(Vec3 axis, double angle)
{
    const Vec3 a = normalised(axis);
    const double s = std::sin(angle * 0.5);
    return {a.x * s, a.y * s, a.z * s, std::cos(angle * 0.5)};
}
// Intrinsic X, then Y, then Z (radians): q = qz * qy * qx.
inline Quat fromEuler(Vec3 e)
{
    return axisAngle({0, 0, 1}, e.z) * axisAngle({0, 1, 0}, e.y) * axisAngle({1, 0, 0}, e.x);
}
// The shortest rotation taking direction `from` onto `to`.
inline Quat between(Vec3 from, Vec3 to)
{
    const Vec3 f = normalised(from), t = normalised(to);
    const double d = dot(f, t);
    if (d < -0.999999)
    {
        Vec3 axis = cross({1, 0, 0}, f);
        if (length(axis) < 1e-6)
            axis = cross({0, 1, 0}, f);
        return axisAngle(axis, kPi);
    }
    const Vec3 c = cross(f, t);
    return normalised(Quat{c.x, c.y, c.z, 1.0 + d});
}
// Spherical interpolation along the shorter arc.
inline Quat slerp(Quat a, Quat b, double t)
{
    double d = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    if (d < 0)
    {
        b = {-b.x, -b.y, -b.z, -b.w};
        d = -d;
    }
    if (d > 0.9995)
        return normalised(Quat{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t,
                               a.w + (b.w - a.w) * t});
    const double theta = std::acos(d);
    const double s = std::sin(theta);
    const double wa = std::sin((1 - t) * theta) / s, wb = std::sin(t * theta) / s;
    return {a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb};
}
inline Vec3 lerp(Vec3 a, Vec3 b, double t) { return a + (b - a) * t; }
// Eases 0..1 with zero slope at both ends.
inline double smoothStep(double t)
{
    t = t < 0 ? 0 : (t > 1 ? 1 : t);
    return t * t * (3 - 2 * t);
}

} // namespace KinetraTools::CharacterMath
