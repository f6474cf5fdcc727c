/*
 * Implements a rigid transform held as three axis rows and a translation row, applied to row
 * vectors. Rotations go to and from quaternions, and interpolate relies on that round trip to
 * blend two transforms. Multiplication and point transforms share combine, which applies only the
 * rotation rows; callers add the translation themselves. Methods that overwrite the matrix first
 * take copies of what they still need, so an argument may be the matrix itself.
 */
#include "QMP/Matrix34.h"

#include <cmath>

namespace QMP {

namespace {

Vector3 combine(const Vector3& r, const Matrix34& b)
{
    return {r.x * b.xAxis.x + r.y * b.yAxis.x + r.z * b.zAxis.x, r.x * b.xAxis.y + r.y * b.yAxis.y + r.z * b.zAxis.y,
            r.x * b.xAxis.z + r.y * b.yAxis.z + r.z * b.zAxis.z, 0.0f};
}

} // namespace

Matrix34 Matrix34::createFromQuat(const Quat& q, const Vector3& translation)
{
    Matrix34 m;
    m.fromQuat(q);
    m.translation = translation;
    return m;
}

// Expects a unit quaternion; any other length scales the rows by its square. For a quarter turn
// about z, z = w = 0.7071, so the x row becomes (0, 1, 0) and the y row (-1, 0, 0).
void Matrix34::fromQuat(const Quat& q)
{
    const float x = q.x;
    const float y = q.y;
    const float z = q.z;
    const float w = q.w;
    xAxis = {x * x + w * w - y * y - z * z, 2.0f * (w * z + x * y), 2.0f * (x * z - w * y), 0.0f};
    yAxis = {2.0f * (x * y - w * z), w * w - x * x + y * y - z * z, 2.0f * (y * z + w * x), 0.0f};
    zAxis = {2.0f * (x * z + w * y), 2.0f * (y * z - w * x), w * w - x * x - y * y + z * z, 0.0f};
}

Quat Matrix34::toQuat() const
{
    const Vector3& X = xAxis;
    const Vector3& Y = yAxis;
    const Vector3& Z = zAxis;
    // For a rotation this sum, with its extra 1, equals 4w², so s below is 4|w| and each
    // difference of mirrored elements divided by s gives one component.
    const float trace = 1.0f + X.x + Y.y + Z.z;
    if (trace > 1.0f)
    {
        const float s = 2.0f * std::sqrt(trace);
        return {(Y.z - Z.y) / s, (Z.x - X.z) / s, (X.y - Y.x) / s, s / 4.0f};
    }
    // With w small, dividing by it would lose precision, so the largest diagonal element picks the
    // component to solve first. A half turn about x has diagonal (1, -1, -1): s is 4 and the
    // result is (1, 0, 0, 0).
    if (X.x > Y.y && X.x > Z.z)
    {
        const float s = 2.0f * std::sqrt(1.0f + X.x - Y.y - Z.z);
        return {s / 4.0f, (X.y + Y.x) / s, (X.z + Z.x) / s, (Y.z - Z.y) / s};
    }
    if (Y.y > Z.z)
    {
        const float s = 2.0f * std::sqrt(1.0f + Y.y - X.x - Z.z);
        return {(X.y + Y.x) / s, s / 4.0f, (Y.z + Z.y) / s, (Z.x - X.z) / s};
    }
    const float s = 2.0f * std::sqrt(1.0f + Z.z - X.x - Y.y);
    return {(Z.x + X.z) / s, (Y.z + Z.y) / s, s / 4.0f, (X.y - Y.x) / s};
}

Vector3 Matrix34::toEulerXYZ() const
{
    const double xx = xAxis.x;
    const double xy = xAxis.y;
    const double xz = xAxis.z;
    // The length of the x row's xy part is the cosine of the y angle, never negative, so that
    // angle stays within a quarter turn either way. Angles are in radians.
    const double cy = std::sqrt(xx * xx + xy * xy);
    if (cy > 1.9073486328125e-06)
        return {static_cast<float>(std::atan2(static_cast<double>(yAxis.z), static_cast<double>(zAxis.z))),
                static_cast<float>(std::atan2(-xz, cy)), static_cast<float>(std::atan2(xy, xx))};
    // With the y angle near a quarter turn, the x and z turns act about the same axis and cannot
    // be told apart. z is set to 0 and x carries the whole turn.
    return {static_cast<float>(std::atan2(-static_cast<double>(zAxis.y), static_cast<double>(yAxis.y))),
            static_cast<float>(std::atan2(-xz, cy)), 0.0f};
}

void Matrix34::multiply(const Matrix34& a, const Matrix34& b)
{
    Matrix34 result;
    result.xAxis = combine(a.xAxis, b);
    result.yAxis = combine(a.yAxis, b);
    result.zAxis = combine(a.zAxis, b);
    // The first translation is turned by b before b's own is added. If a moves by (1, 0, 0) and b
    // is a quarter turn about z with translation (0, 0, 5), the result is (0, 1, 5).
    Vector3 t = combine(a.translation, b);
    result.translation = {t.x + b.translation.x, t.y + b.translation.y, t.z + b.translation.z, 0.0f};
    *this = result;
}

void Matrix34::multiply(const Matrix34& b)
{
    const Matrix34 a = *this;
    multiply(a, b);
}

void Matrix34::interpolate(const Matrix34& a, const Matrix34& b, float t)
{
    // The exact ends copy the whole matrix, so scale survives there; in between, the rotation is
    // rebuilt from quaternions. t is not clamped for the translation, which extrapolates outside 0
    // to 1.
    if (t == 0.0f)
    {
        *this = a;
        return;
    }
    if (t == 1.0f)
    {
        *this = b;
        return;
    }
    const Quat qa = a.toQuat();
    const Quat qb = b.toQuat();
    Quat q;
    q.slerp(qa, qb, t, qa.dot(qb));
    // Copied before the writes below, since a or b may be this matrix.
    const Vector3 ta = a.translation;
    const Vector3 tb = b.translation;
    fromQuat(q);
    translation.x = ta.x + t * (tb.x - ta.x);
    translation.y = ta.y + t * (tb.y - ta.y);
    translation.z = ta.z + t * (tb.z - ta.z);
}

void Matrix34::interpolate(const Matrix34& b, float t)
{
    if (t == 0.0f)
        return;
    const Matrix34 a = *this;
    interpolate(a, b, t);
}

// Divides cross products of the rows by the determinant; the translation is left alone. Rows
// scaled by 2, 4 and 5 give determinant 40 and a first cross product of (20, 0, 0), hence 0.5.
bool Matrix34::invert3x3()
{
    const Vector3 yz = yAxis.cross(zAxis);
    const float determinant = xAxis.dot(yz);
    if (determinant == 0.0f)
        return false;
    const float inverse = 1.0f / determinant;
    // All cross products must be ready before the first row is overwritten, because each reads the
    // original rows.
    const Vector3 zx = zAxis.cross(xAxis);
    const Vector3 xy = xAxis.cross(yAxis);
    // The inverse's rows are the columns of the adjugate.
    xAxis = {yz.x * inverse, zx.x * inverse, xy.x * inverse, 0.0f};
    yAxis = {yz.y * inverse, zx.y * inverse, xy.y * inverse, 0.0f};
    zAxis = {yz.z * inverse, zx.z * inverse, xy.z * inverse, 0.0f};
    return true;
}

bool Matrix34::isValidTM3x3(float tolerance) const
{
    const Vector3* rows[3] = {&xAxis, &yAxis, &zAxis};
    for (int i = 0; i < 3; ++i)
    {
        float sum = 0.0f;
        // Compares the row's dot products with the identity: 1 with itself, 0 with the others. The
        // tolerance bounds the sum of the three errors, not each one.
        for (int j = 0; j < 3; ++j)
            sum += std::fabs(rows[i]->dot(*rows[j]) - (i == j ? 1.0f : 0.0f));
        if (sum > tolerance)
            return false;
    }
    // Mirrored axes pass the loop but have determinant -1, which is 2 away from 1 and is rejected
    // here for any tolerance below 2.
    return std::fabs(xAxis.dot(yAxis.cross(zAxis)) - 1.0f) <= tolerance;
}

// Keeps the direction of x, removes from y its part along x, and rebuilds z from their cross
// product, so the old z has no influence. Rows x = (2, 0, 0) and y = (1, 3, 0) become (1, 0, 0)
// and (0, 1, 0).
void Matrix34::orthonormalise()
{
    const float xLength = xAxis.magnitude();
    if (xLength == 0.0f)
        xAxis = {1.0f, 0.0f, 0.0f, 0.0f};
    else
        xAxis = xAxis * (1.0f / xLength);
    Vector3 y = yAxis - xAxis * xAxis.dot(yAxis);
    const float yLength = y.magnitude();
    if (yLength == 0.0f)
        yAxis = {0.0f, 1.0f, 0.0f, 0.0f};
    else
        yAxis = y * (1.0f / yLength);
    const Vector3 z = xAxis.cross(yAxis);
    zAxis.x = z.x;
    zAxis.y = z.y;
    zAxis.z = z.z;
}

void Matrix34::transformVector(Vector3& p) const
{
    const Vector3 r = combine(p, *this);
    p.x = r.x + translation.x;
    p.y = r.y + translation.y;
    p.z = r.z + translation.z;
}

void Matrix34::rotateVector(Vector3& p) const
{
    const Vector3 r = combine(p, *this);
    p.x = r.x;
    p.y = r.y;
    p.z = r.z;
}

// Dotting with the rows multiplies by the transpose, which undoes transformVector only while the
// rows are orthonormal. The translation has to come off first, as it was added last.
void Matrix34::inverseTransformVector(Vector3& p) const
{
    const Vector3 d = p - translation;
    p.x = d.dot(xAxis);
    p.y = d.dot(yAxis);
    p.z = d.dot(zAxis);
}

} // namespace QMP
