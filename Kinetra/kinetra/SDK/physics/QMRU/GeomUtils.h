#pragma once

// Small geometric helpers of the IK utilities.

#include "QMP/Quat.h"
#include "QMP/Vpu.h"

namespace QMP {
struct Matrix34;
}

namespace QMRU::GeomUtils {

// One joint transform: the translation (x, y, z, pad) and the rotation of a
// child relative to its parent. Parent then child compose as
// position = parent.t + parent.q * child.t, rotation = parent.q * child.q.
struct PosQuat
{
    QMP::Vector3 t;
    QMP::Quat q;
};
static_assert(sizeof(PosQuat) == 32);

// a then b: the transform of b's frame seen from a's parent.
inline PosQuat compose(const PosQuat& a, const PosQuat& b)
{
    return {a.t + a.q.rotateVector(b.t), a.q * b.q};
}

// The inverse transform (rotation assumed unit).
inline PosQuat inverse(const PosQuat& a)
{
    const QMP::Quat c = a.q.conjugate();
    return {c.rotateVector(-a.t), c};
}

// Replaces (ioX, ioY) by the nearest point of the ellipse
// x^2 / radiusX^2 + y^2 / radiusY^2 = 1 (both radii > 0), from inside or
// outside. The search runs in the first quadrant on the half-angle tangent of
// the ellipse's parameter angle (Newton steps, at most 100, until a step is at
// most 1e-7); the input's signs are put back (0 counts as positive).
void closestPointOnEllipse(float& ioX, float& ioY, float radiusX, float radiusY);

// The same for four lanes; each lane gets the point closestPointOnEllipse
// gives. Answers the pass in which every lane had converged, or 101 when some
// lane had not after 100 passes.
int closestPointOnEllipse4(QMP::vpu::vector4_t& ioX, QMP::vpu::vector4_t& ioY, const QMP::vpu::vector4_t& radiusX,
                           const QMP::vpu::vector4_t& radiusY);

// Rotations about a fixed axis -----------------------------------------------

// The rotation about the unit `axis` that turns the part of v1 across the axis
// onto the direction of v2's part across it. Neither vector needs unit length.
// When either part vanishes (a vector along the axis) the answer is exactly
// the identity; when the two parts already point the same way it is the
// identity rotation written with w = -1.
QMP::Quat forRotationAroundAxis(const QMP::Vector3& v1, const QMP::Vector3& v2, const QMP::Vector3& axis);

// forRotationAroundAxis faded towards the identity where its answer is
// ill-conditioned: by min(1, (1 - |v1 . axis|)(1 - |v2 . axis|) / axisSoftness)
// as either unit vector nears the axis, and by
// min(1, |1 + u1 . u2| / oppositeSoftness) as the unit parts u1, u2 across the
// axis near opposite directions (a half turn of undefined sense). A softness of
// 0 or below disables its fade. v1 and v2 are unit vectors.
QMP::Quat forRotationAroundAxisSoft(const QMP::Vector3& v1, const QMP::Vector3& v2, const QMP::Vector3& axis,
                                    float axisSoftness, float oppositeSoftness);

// Frames ------------------------------------------------------------------
// Normalising here: a vector whose length is below the smallest
// normal float becomes (1, 0, 0); every result axis has w = 0.

// outFirst = normalised a x b; outSecond = the normalised part of b
// perpendicular to a. a is neither normalised nor changed. A b parallel to a
// makes both (1, 0, 0).
void calculateOrthonormalVectors(QMP::Vector3& outFirst, QMP::Vector3& outSecond, const QMP::Vector3& a,
                                 const QMP::Vector3& b);

// The frame whose x axis is `xAxis` (copied as given, not normalised), with z
// along x x hint and y the part of the hint perpendicular to x; translation
// `translation`. calcTMFromXAxis is the same operation.
void setTMFromXAxis(QMP::Matrix34& outMatrix, const QMP::Vector3& xAxis, const QMP::Vector3& hint,
                    const QMP::Vector3& translation);
void calcTMFromXAxis(QMP::Matrix34& outMatrix, const QMP::Vector3& xAxis, const QMP::Vector3& hint,
                     const QMP::Vector3& translation);

// The frame whose y axis is `yAxis` (as given), with x the part of the hint
// perpendicular to y and z = x x y (right-handed).
void calcTMFromYAxisNegZ(QMP::Matrix34& outMatrix, const QMP::Vector3& yAxis, const QMP::Vector3& hint,
                         const QMP::Vector3& translation);

// Turns the three axis rows by the shortest rotation that takes the x axis
// (rotateTMToDirection) or the y axis (rotateFrameToDirection) onto
// `direction`; the translation row is kept.
void rotateTMToDirection(QMP::Matrix34& ioMatrix, const QMP::Vector3& direction);
void rotateFrameToDirection(QMP::Matrix34& ioMatrix, const QMP::Vector3& direction);

} // namespace QMRU::GeomUtils
