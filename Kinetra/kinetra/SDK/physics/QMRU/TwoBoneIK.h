#pragma once

// The analytic solver for a three-joint chain (root, mid, end) whose mid joint
// is a hinge: turns the root and mid joints so that the end joint reaches a
// target, swivels the chain about the root-to-target line, and optionally
// turns the end joint towards the target's orientation. Pure functions: no
// state, no allocation.
//
// The chain is four PosQuat entries: [0] the root in the chain frame (the
// frame of the root's parent, in which the target is given too), [1] the mid
// joint relative to the root, [2] the end joint relative to the mid joint,
// [3] the effector relative to the end joint (identity when the end joint is
// the effector). Only the rotations of entries 0-2 are written.

#include "QMRU/GeomUtils.h"

#include <cstdint>

namespace QMRU::GeomUtils {
struct DebugDraw;
}

namespace QMRU::TwoBoneIK {

using GeomUtils::DebugDraw;
using GeomUtils::PosQuat;

struct Params
{
    QMP::Vector3 hingeAxis{0.0f, 0.0f, 1.0f}; // mid joint's hinge, in the root joint's frame (unit)
    QMP::Vector3 poleAxis;                    // fixed in the root joint's frame
    QMP::Vector3 poleTarget;                  // where poleAxis should swivel to, chain frame
    bool usePoleAlignment = false;
    float poleWeight = 1.0f;
    QMP::Vector3 endEffectorAxis; // fixed in the end joint's frame (solve: the effector's)
    QMP::Vector3 targetAxis;      // in the target's frame; endEffectorAxis should follow it
    bool useEndEffectorAxis = false;
    float endEffectorAxisWeight = 1.0f;
    float endEffectorOrientationWeight = 0.0f; // solve turns the end joint to the target orientation
    float swivelOrientationWeight = 0.0f;      // swivel taking out the end's twist error about the target line
    float swivelAngle = 0.0f;                  // extra swivel about the root-to-target line, radians
    float maxReachFraction = 1.0f;             // of the two bone lengths together
    bool useHingeLimits = false;               // bend only the positive way about the hinge
    float minBendTanHalfAngle = 0.0f;          // tan of half the minimum bend
    float hingeFadeRange = 0.0f;               // above 1e-6: fade the hinge out near the hinge axis
    float hingeAxisOffset = 0.0f;              // replaces the lower bone's hinge-axis component
    bool useHingeAxisOffset = false;
};

// The full solve: position and swivel, then the end joint's axis and
// orientation steps. Writes the rotations of chain[0..2].
void solve(const Params& params, PosQuat chain[4], const PosQuat& target, DebugDraw* debugDraw);

// The position and swivel stage for the end joint's target; writes the
// rotations of chain[0] and chain[1].
void solvePosition(const Params& params, PosQuat chain[4], const PosQuat& endTarget, DebugDraw* debugDraw);

// The reach equation: the hinge rotations (as tangents of half the angle)
// about the unit hinge that put the end of `lower` at distance
// min(targetDistance, (|upper| + |lower|) maxReachFraction) from the root (the
// nearest reachable distance when that is out of reach). Answers 1 with both
// roots, or 0 (nothing written) when the lower bone is 1e-4 or shorter or lies
// along the hinge axis. hingeAxisOffset, when given, replaces the lower bone's
// component along the hinge.
int solveHingeRotation(const QMP::Vector3& hinge, const QMP::Vector3& lower, const QMP::Vector3& upper,
                       float targetDistance, float maxReachFraction, float& outTanHalfAngle1,
                       float& outTanHalfAngle2, const float* hingeAxisOffset);

// The two hinge angles (radians) that bring the end joint to the target's
// distance from the root. hinge is in the root joint's frame; chain holds the
// root (chain frame), mid and end; target is in the chain frame. The angles
// are written only when solveHingeRotation succeeds (answered).
int solveHingeAngles(const QMP::Vector3& hinge, const PosQuat chain[3], const QMP::Vector3& target,
                     float& outAngle1, float& outAngle2, float maxReachFraction, DebugDraw* debugDraw);

} // namespace QMRU::TwoBoneIK
