#pragma once

// KR::PhysicsJointLimits: the four limit angles of one physics rig joint (an
// elliptical swing cone and a twist range), and the two operations the
// animation side needs on them: clamping a rotation into them and widening
// them to contain a rotation.
//
// Angles are radians. A rotation q of the child part relative to the parent
// part is taken into the joint frame as j = conj(qP) q qC (qP, qC the
// rotations of the joint record's frames in the parent and child part) and
// split as j = swing twist: the twist turns about the joint's X axis, the
// swing about an axis in the YZ plane. Both are compared in tangents of
// quarter angles, where the swing cone is an ellipse.

#include "QMP/Quat.h"

namespace KR {

struct PhysicsRigJointRecord;

struct PhysicsJointLimits
{
    float m_swing1 = 0.0f;     // L0: first swing limit (about Y)
    float m_swing2 = 0.0f;     // L1: second swing limit (about Z)
    float m_twistLow = 0.0f;   // L2: lower twist limit
    float m_twistHigh = 0.0f;  // L3: upper twist limit

    void clear();

    // Clamps ioQ (child relative to parent) into the limits scaled by weight.
    // With a reference rotation the limits first grow just enough to contain
    // the reference (weighted the same way), so a pose that already breaks
    // the limits is not snapped back further than where it was.
    void clamp(QMP::Quat& ioQ, float weight, const PhysicsRigJointRecord& joint,
               const QMP::Quat* reference = nullptr) const;

    // Widens the limits so that q lies inside them: the twist range to
    // include its twist, the swing ellipse scaled about its centre (aspect
    // kept, a 0.01 margin) to contain its swing, never beyond pi. A swing
    // ellipse with a non-positive semi-axis is left as it is.
    void expand(const QMP::Quat& q, const PhysicsRigJointRecord& joint);
};

// The twist-swing parameters of a joint-space rotation j (tangents of
// quarter angles), and the way back. j and -j give the same parameters.
struct TwistSwing
{
    float twist;
    float swingY;
    float swingZ;
};
TwistSwing toTwistSwing(const QMP::Quat& j);
QMP::Quat fromTwistSwing(const TwistSwing& p);

} // namespace KR
