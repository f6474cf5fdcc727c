#pragma once

// The trajectory delta of a retargeted pose, in closed form: the source rig's
// frame delta seen through the two rigs' trajectory-bone offsets and scaled to
// the target character.

#include "QMP/Quat.h"
#include "QMP/Vector3.h"

namespace KR {

// A rig's retarget offset of its trajectory bone.
struct RetargetOffset
{
    QMP::Vector3 position{0.0f, 0.0f, 0.0f, 0.0f};
    QMP::Quat rotation = QMP::Quat::identity();
};

// With the delta D = (sourcePosition / sourceRigScale, sourceRotation), Ts the
// source and Td the target offset, the result is Td * Ts^-1 * D * Ts * Td^-1
// ((p1, q1) * (p2, q2) = (p1 + q1 p2, q1 q2)); its position is then multiplied
// by `scale` and has w 0, and it is never filtered out. A source rig scale of
// 0 would divide by zero and is taken as 1.
void subTaskRetargetTrajectoryDeltaTransform(const QMP::Vector3& sourcePosition, const QMP::Quat& sourceRotation,
                                             QMP::Vector3* outPosition, QMP::Quat* outRotation,
                                             bool* outFilteredOut, const RetargetOffset& sourceOffset,
                                             const RetargetOffset& targetOffset, float sourceRigScale, float scale);

} // namespace KR
