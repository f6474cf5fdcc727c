/*
 * Computes the retargeted trajectory delta in two steps, first moving the source delta into the
 * source offset's frame, then carrying that result through the target offset.
 */
#include "Nodes/RetargetTrajectory.h"

#include "Nodes/WorldTransforms.h"

namespace KR {

namespace {

QMP::Vector3 sub(const QMP::Vector3& a, const QMP::Vector3& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z, 0.0f};
}

QMP::Vector3 add(const QMP::Vector3& a, const QMP::Vector3& b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z, 0.0f};
}

} // namespace

// The conjugates serve as inverses, so both offset rotations must be unit quaternions. With no
// source rotation the offset positions cancel out: a source position of (4, 0, 0), rig scale 2,
// identity offset rotations and scale 3 give (6, 0, 0).
void subTaskRetargetTrajectoryDeltaTransform(const QMP::Vector3& sourcePosition, const QMP::Quat& sourceRotation,
                                             QMP::Vector3* outPosition, QMP::Quat* outRotation,
                                             bool* outFilteredOut, const RetargetOffset& sourceOffset,
                                             const RetargetOffset& targetOffset, float sourceRigScale, float scale)
{
    const float e = sourceRigScale != 0.0f ? sourceRigScale : 1.0f;
    const QMP::Quat& qs = sourceOffset.rotation;
    const QMP::Quat& qd = targetOffset.rotation;
    const QMP::Vector3& ps = sourceOffset.position;
    const QMP::Vector3& pd = targetOffset.position;
    const QMP::Quat qsInv = qs.conjugate();
    const QMP::Quat qdInv = qd.conjugate();

    // Only the delta is divided by the rig scale; the offset positions are used as given.
    const QMP::Vector3 p{sourcePosition.x / e, sourcePosition.y / e, sourcePosition.z / e, 0.0f};
    // (P, M2) = Ts^-1 * D * Ts.
    const QMP::Vector3 bigP = add(rotateByQuat(qsInv, sub(p, ps)), rotateByQuat(qsInv * sourceRotation, ps));
    // Shared by the position and rotation below.
    const QMP::Quat m2 = qsInv * sourceRotation * qs;
    // Td * (P, M2) * Td^-1.
    const QMP::Vector3 position = add(pd, rotateByQuat(qd, sub(bigP, rotateByQuat(m2 * qdInv, pd))));
    *outRotation = qd * m2 * qdInv;
    *outPosition = {position.x * scale, position.y * scale, position.z * scale, 0.0f};
    *outFilteredOut = false;
}

} // namespace KR
