#pragma once

// The middleware's transform: x axis, y axis, z axis and translation rows. A
// point p maps to p.x X + p.y Y + p.z Z + T (row vectors). Wherever rotation
// rows are written their fourth floats become 0.

#include "QMP/Quat.h"

namespace QMP {

struct alignas(16) Matrix34
{
    Vector3 xAxis{1.0f, 0.0f, 0.0f};
    Vector3 yAxis{0.0f, 1.0f, 0.0f};
    Vector3 zAxis{0.0f, 0.0f, 1.0f};
    Vector3 translation{0.0f, 0.0f, 0.0f};

    static Matrix34 identity() { return {}; }
    static Matrix34 createFromQuat(const Quat& q, const Vector3& translation = {});
    void fromQuat(const Quat& q);

    Quat toQuat() const;
    Vector3 toEulerXYZ() const;

    // this = a then b.
    void multiply(const Matrix34& a, const Matrix34& b);
    // this = this then b.
    void multiply(const Matrix34& b);

    // t = 0 copies a, t = 1 copies b; otherwise slerped rotation and linearly
    // interpolated translation.
    void interpolate(const Matrix34& a, const Matrix34& b, float t);
    void interpolate(const Matrix34& b, float t);

    // False, and nothing changed, for a singular rotation part.
    bool invert3x3();
    bool isValidTM3x3(float tolerance) const;
    void orthonormalise();

    void transformVector(Vector3& p) const;
    void rotateVector(Vector3& p) const;
    void inverseTransformVector(Vector3& p) const;
};

static_assert(sizeof(Matrix34) == 64);

} // namespace QMP
