#pragma once

// The stored records of the IK utilities: the per-joint IK record that the
// hybrid IK, the point IK and the chain attributes of the head-look and
// gun-aim nodes embed, the hybrid IK's header, and the per-joint retarget
// record of a rig's retarget mapping. Their byte layouts are part of the asset
// format and are pinned here, once.

#include "QMRU/JointLimits.h"

#include <cstddef>
#include <cstdint>

namespace QMRU {

// One joint of an IK chain (192 bytes, in an array one per chain entry). The
// letter-named fields belong to the solvers; they are carried with their
// defaults. Their meaning for the hybrid IK is listed in HybridIK.h.
struct IKJointParams
{
    // Rotation axis of a hinge joint (spare float 0). The hybrid IK and the
    // two-bone solver read it in the joint's parent frame (as
    // setHingeParametersFromLimits writes it); the point IK in the joint's own
    // frame.
    QMP::Vector3 hingeAxis;
    uint8_t isHinge;
    float weight;  // the joint's share of the solve
    float weightB;
    uint8_t limitsEnabled; // bit 0: the joint has limits
    uint8_t useLimits;     // the solver applies them (hard clamp)
    uint8_t byteC;         // hybrid IK: soft limits
    float scalarD;
    float scalarE;         // hybrid IK: the soft limits' violation budget
    JointLimits::Params limits; // quarter-angle tangents
    float scalarG;              // copied into the limit record's spare float by the point IK
    uint8_t byteH;              // the joint takes part (point IK and hybrid IK)
    QMP::Quat referenceOrientation; // preferred rotation of the joint (the hybrid IK's bias orientation)
    // The rotation at the middle of the twist range: the rotation the hybrid
    // IK's position step leans towards within reach; w above 1 means none.
    float limitCentre[4];
    float jointScalars[4]; // I, J, K, L: hybrid IK position, pointing, orientation and bias factors
    uint8_t byteM;         // hybrid IK: limit-aware position step
    int32_t indexN;        // hybrid IK: partner joint index, -1 none
    uint8_t isEndEffector; // hybrid IK: only sub-step 0 runs for the joint

    // The defaults of a newly initialised joint (the hinge axis is not set).
    void setDefaults();

    // Points the hinge axis (1, 0, 0) of the limit frame the way the twist
    // limits allow the joint to bend, then writes it in the parent frame.
    // `before` is this joint's offset from the previous chain entry, `after`
    // the next entry's offset from this joint. Reads only the limit record's
    // frame, offset, lowerTwist and upperTwist.
    void setHingeParametersFromLimits(const QMP::Vector3& before, const QMP::Vector3& after);
};

static_assert(sizeof(IKJointParams) == 192 && alignof(IKJointParams) == 16);
static_assert(offsetof(IKJointParams, isHinge) == 16 && offsetof(IKJointParams, weight) == 20 &&
              offsetof(IKJointParams, weightB) == 24 && offsetof(IKJointParams, limitsEnabled) == 28 &&
              offsetof(IKJointParams, useLimits) == 29 && offsetof(IKJointParams, byteC) == 30 &&
              offsetof(IKJointParams, scalarD) == 32 && offsetof(IKJointParams, scalarE) == 36 &&
              offsetof(IKJointParams, limits) == 48 && offsetof(IKJointParams, scalarG) == 112 &&
              offsetof(IKJointParams, byteH) == 116 && offsetof(IKJointParams, referenceOrientation) == 128 &&
              offsetof(IKJointParams, limitCentre) == 144 && offsetof(IKJointParams, jointScalars) == 160 &&
              offsetof(IKJointParams, byteM) == 176 && offsetof(IKJointParams, indexN) == 180 &&
              offsetof(IKJointParams, isEndEffector) == 184);

// Which limits the joint rotation q breaks, with the limits scaled by `scale`
// about their centres (the twist range about its middle, the swing semi-axes
// about 0; a negative result collapses to 0): the flags of isViolatedSimple in
// the limit frame, or 0 when the joint's limits are not enabled.
uint32_t isViolated(const IKJointParams& joint, const QMP::Quat& q, float scale);

namespace HybridIK {

// The hybrid IK's header for one chain.
struct Params
{
    int32_t iterationCount; // the solver adds one when both option bytes are clear
    QMP::Vector3 effectorPointingAxis;     // in the end effector's frame
    QMP::Vector3 targetPointingDirection;  // in the target orientation's frame
    uint8_t flagByte;                      // not 0: the pointing step may run
    float orientationWeight;
    // Bits 0-1 position control, 2-4 pointing control, 5-7 orientation
    // control, 8-9 bias (HybridIK::kStep* give each bit's sub-step). The limb
    // controllers set bit 2 (pointing in the position's sub-step too) whenever
    // the position weight is below the pointing weight.
    uint32_t controlFlags;
    uint8_t optionA; // passes start at the root
    uint8_t optionB; // only the starting direction runs
    float scalarC;   // overshoot beyond an out-of-reach target
    float positionWeight;
    float pointingWeight;
    float scalarD;   // bias weight
    float scalarE;
    float scalarF;
    IKJointParams* joints; // one per chain entry; set by whoever lays the block out

    // The header's defaults, and those of joints[0 .. jointCount - 1] (the
    // array must be set when jointCount is not 0). The pointing axes and the
    // flag byte are not set. Answers *this.
    Params& init(uint32_t jointCount);
};

static_assert(offsetof(Params, effectorPointingAxis) == 16 && offsetof(Params, targetPointingDirection) == 32 &&
              offsetof(Params, flagByte) == 48 && offsetof(Params, orientationWeight) == 52 &&
              offsetof(Params, controlFlags) == 56 && offsetof(Params, optionA) == 60 &&
              offsetof(Params, scalarC) == 64 && offsetof(Params, scalarF) == 84 && offsetof(Params, joints) == 88);

} // namespace HybridIK

namespace FKRetarget {

// Bit 0 of JointInfo::flags: on a chain's end joint it forbids one-to-one
// mapping; on any joint it passes the rotation its limit clamp removes along
// its chain.
inline constexpr uint8_t kJointFlagChainLimit = 1;

// One joint's retarget record (208 bytes, in the retarget mapping attribute).
// Identity rotations, zero positions, scales of 1 and clear flags leave a
// joint unchanged.
struct JointInfo
{
    float reserved[8];           // not read by the solver
    QMP::Vector3 offsetPosition; // byte 32
    QMP::Quat offsetRotation;    // byte 48
    QMP::Vector3 referencePosition;
    QMP::Quat referenceRotation;
    uint8_t rotationOnly; // the retargeted position is not written
    float scaleA;         // rotation scale
    float scaleB;         // position scale
    float chainBias;      // quadratic bias of the joint's place along its chain
    uint32_t negateFlags; // bits 0-2 negate rotation x, y, z; bits 3-5 position x, y, z
    uint8_t hasLimits;
    QMP::Quat limitFrame;
    QMP::Quat limitOffset;
    QMP::Vector3 limitLower; // twist, swing 1, swing 2
    QMP::Vector3 limitUpper; // twist, swing 1 and swing 2 semi-axes
    uint8_t flags;           // kJointFlagChainLimit

    // A neutral record: the defaults above.
    static JointInfo neutral();
};

static_assert(sizeof(JointInfo) == 208 && alignof(JointInfo) == 16);
static_assert(offsetof(JointInfo, offsetPosition) == 32 && offsetof(JointInfo, offsetRotation) == 48 &&
              offsetof(JointInfo, referencePosition) == 64 && offsetof(JointInfo, referenceRotation) == 80 &&
              offsetof(JointInfo, rotationOnly) == 96 && offsetof(JointInfo, scaleA) == 100 &&
              offsetof(JointInfo, scaleB) == 104 && offsetof(JointInfo, chainBias) == 108 &&
              offsetof(JointInfo, negateFlags) == 112 && offsetof(JointInfo, hasLimits) == 116 &&
              offsetof(JointInfo, limitFrame) == 128 && offsetof(JointInfo, limitOffset) == 144 &&
              offsetof(JointInfo, limitLower) == 160 && offsetof(JointInfo, limitUpper) == 176 &&
              offsetof(JointInfo, flags) == 192);

} // namespace FKRetarget

} // namespace QMRU
