#pragma once

// Turns the joints of a chain so that a pointing line fixed to the chain's end
// joint (a held gun's barrel, a head's line of sight) passes through a target
// point: a weighted cyclic coordinate descent in two passes, each joint in
// turn taking its share of the remaining correction, first from the root
// towards the end, then back. Owns and allocates nothing.

#include "QMRU/GeomUtils.h"

#include <cstdint>

namespace QMRU {
struct IKJointParams;
namespace GeomUtils {
struct DebugDraw;
}
} // namespace QMRU

namespace QMRU::PointIK {

using GeomUtils::DebugDraw;
using GeomUtils::PosQuat;

struct Params
{
    QMP::Vector3 pointingVector; // in the end joint's frame; zero aims the end joint's position itself
    QMP::Vector3 upVector{0.0f, 1.0f, 0.0f}; // unit, in the target's frame (with useUpVector)
    bool keepRotationMinimal = false;        // each joint takes the plain shortest turn
    bool useUpVector = false;                // each turn keeps the end's side vector level about upVector
    // Indexed by joint index: the weight (share of the correction), byte H
    // (takes part), the hinge (axis in the joint's own frame) and the limits.
    const IKJointParams* jointParams = nullptr;
};

// The solve state carried from joint to joint.
struct State
{
    float remaining = 1.0f; // fraction of the initial error still to correct
    float carry = 0.0f;     // weight not yet spent, handed on
};

// joints: local transforms indexed by joint index (only rotations written);
// chain: joint indices from the chain root to the end joint. rootParent (may
// be null) is the world transform of the root's parent, in the target's
// frame; null means the target is in the chain frame.
void solve(const Params& params, PosQuat* joints, const uint32_t* chain, uint32_t chainLength,
           const QMP::Vector3& target, const PosQuat* rootParent, DebugDraw* debugDraw);

// The inputs of one joint step, besides the chain itself.
struct StepContext
{
    const Params* params;
    PosQuat* joints;
    const uint32_t* chain;
    uint32_t chainLength;
    QMP::Vector3 target;
    QMP::Vector3 side; // the end's side vector, in the end joint's frame
    PosQuat pivot;     // the joint's position and its parent's rotation, target frame
    DebugDraw* debugDraw;
};

// The bookkeeping of the joint at chain position `position`: its share, the
// weight handed on and the remaining correction. Answers 1 when less than
// 1e-4 of the correction remains (the solve is complete).
int stepJoint(const StepContext& context, uint32_t position, State& state);

// Turns the joint at chain position `position` by the fraction `fraction` of
// its correction (hinge and limits applied); answers the fraction achieved,
// 0 when the joint is disabled or has weight 0.
float rotateJoint(const StepContext& context, uint32_t position, float fraction);

} // namespace QMRU::PointIK
