#pragma once

// The limit-aware chain IK of the physical behaviour layer: cyclic per-joint
// updates that turn each joint of a chain so that its end effector moves to a
// target position and, optionally, so that an axis fixed in the end effector
// points along a target axis and its orientation matches the target's. Each
// joint's new rotation is weighted against its old one and kept within its
// limits. Passes alternate between the tip-to-root and root-to-tip order for
// a fixed number of iterations; there is no convergence test, so every call
// costs the same. Works in place on the caller's joint transforms; owns and
// allocates nothing.
//
// How the records of IKRecords.h drive it.
// Header (Params):
//   iterationCount   iterations (plus one when optionA and optionB are both 0)
//   effectorPointingAxis, targetPointingDirection, flagByte (the pointing
//                    step may run when not 0): the pointing goal
//   orientationWeight, pointingWeight, positionWeight, scalarD: global weights
//                    of the orientation, pointing, position and bias steps
//   controlFlags     which step runs in which sub-step (the kStep* bits)
//   optionA          passes start at the root
//   optionB          only the starting direction runs
//   scalarC          overshoot: extrapolation when the target is out of reach
//   scalarE, scalarF, weightB, scalarD of a joint: carried, not read
// Joint records (params.joints, indexed by joint index, not chain position):
//   hingeAxis, isHinge   rotations turn about the hinge axis (parent frame)
//   weight           share of the new rotation against the old; 0 skips it
//   byteH            the joint takes part (0: never changed, frames still move)
//   limitsEnabled, useLimits (hard clamp), byteC (soft limits), scalarE (the
//                    soft limits' violation budget), limits
//   referenceOrientation  the rotation the bias step pulls towards
//   limitCentre      preferred rotation the position step leans towards when
//                    the target is within reach; w above 1 means none
//   jointScalars     factors of the position, pointing, orientation and bias
//                    steps
//   byteM            limit-aware position step (not for the last two joints)
//   indexN           partner joint index (-1 none), adjusted after the
//                    joint's position step
//   isEndEffector    only sub-step 0 runs for the joint

#include "QMRU/GeomUtils.h"

#include <cstdint>

namespace QMRU {
struct IKJointParams;
namespace GeomUtils {
struct DebugDraw;
}
} // namespace QMRU

namespace QMRU::HybridIK {

struct Params;
using GeomUtils::DebugDraw;
using GeomUtils::PosQuat;

// The bits of Params::controlFlags. Every joint update runs sub-step 0, then
// sub-step 1; each step runs in the sub-steps whose bit is set. Bits 4 and 7
// are not read.
inline constexpr uint32_t kStepPositionSub1 = 0x001;
inline constexpr uint32_t kStepPositionSub0 = 0x002;
inline constexpr uint32_t kStepPointingSub1 = 0x004;
inline constexpr uint32_t kStepPointingSub0 = 0x008;
inline constexpr uint32_t kStepOrientationSub1 = 0x020;
inline constexpr uint32_t kStepOrientationSub0 = 0x040;
inline constexpr uint32_t kStepBiasSub1 = 0x100;
inline constexpr uint32_t kStepBiasSub0 = 0x200;

// weightAndClamp's result bits.
inline constexpr uint32_t kClampedTwist = 1;
inline constexpr uint32_t kClampedSwing = 2;
inline constexpr uint32_t kClampedHalfTurn = 4; // the half-turn guard pulled the rotation back
inline constexpr uint32_t kClampedSoft = 8;     // the soft limits stopped the rotation short

// The working record of one joint update.
struct IKSolverData
{
    PosQuat endEffector;      // relative to the joint's own frame (after its rotation)
    PosQuat target;           // in the base frame
    PosQuat base;             // the joint's parent frame placed at its pivot, in the target's space
    QMP::Quat initialRotation; // the joint's rotation when its update began
    uint32_t chainPosition;
    const uint32_t* indices;
    uint32_t jointCount;
    DebugDraw* debugDraw;
};

// Solves the chain joints[indices[0]], ..., joints[indices[jointCount - 1]]
// (root first; each transform relative to its parent, the previous entry)
// towards `target`. The end effector is the last entry's frame. rootTransform
// (optional) places the first entry's parent in the target's space; without
// it that parent is the target's space itself. Only the rotations of the
// chain's joints are written. outEndEffector receives the end effector's
// final transform in the target's space (position w 0). params.joints must
// hold a record for every joint index used.
void solve(const Params& params, PosQuat* joints, const uint32_t* indices, uint32_t jointCount, const PosQuat& target,
           PosQuat& outEndEffector, const PosQuat* rootTransform, DebugDraw* debugDraw);

// The shortest turn of the joint (rotation q) that brings its end effector's
// direction onto the target's direction, about the hinge axis for a hinge
// joint and softened when the two directions are nearly opposite: outQ = the
// turn * q. Answers false, outQ not written, when the end effector or the
// target lies at the pivot (squared distance 1e-8 or less).
bool forRotationToTarget(const IKJointParams& joint, const QMP::Quat& q, QMP::Quat& outQ, const IKSolverData& data);

// The same, then blended: with the target out of reach the result is pushed
// beyond the turn by `overshoot` (away from data.initialRotation); within
// reach it leans towards the joint's preferred rotation by
// (1 - reach ratio)^2 cos^2(angle between end effector and target). Both only
// for a joint that has a preferred rotation.
bool forRotationToTarget(const IKJointParams& joint, const QMP::Quat& q, QMP::Quat& outQ, float overshoot,
                         const IKSolverData& data);

// Interpolates from q0 towards q by the joint's weight (when applyWeight),
// then keeps the result within the joint's enabled limits: the soft limits
// stop it where the accumulated violation along the way from q0 exceeds the
// budget; the hard limits clamp it, guarded first against turns near a half
// turn (unless the soft limits ran). A joint whose swing limits are both 0 is
// a hinge and loses any swing. q is written (normalised) whenever the joint
// weight interpolation or a limit changed it. Answers the kClamped* bits.
uint32_t weightAndClamp(const IKJointParams& joint, const QMP::Quat& q0, QMP::Quat& q, bool applyWeight);

} // namespace QMRU::HybridIK
