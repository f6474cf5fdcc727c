/*
 * Checks how physics joint limits clamp a rotation, how they widen to admit one, and that
 * splitting a rotation into twist and swing loses nothing. Rotations are built from an axis and an
 * angle, passed through the limits together with a joint record that supplies the two joint
 * frames, and compared with a rotation or limit worked out by hand. Most tests use identity
 * frames, so the numbers can be read directly as joint angles; one turns the frames to show that
 * they are applied. Twist is about the joint's X axis and swing about Y and Z, with angles in
 * radians.
 */
#include "PhysicsLayer/PhysicsJointLimits.h"
#include "PhysicsLayer/PhysicsRigDef.h"
#include "TestMaths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>

using tavtest::kPi;

namespace {

// The axis must already have unit length, as it is not normalised here. The half angle goes into
// the quaternion: 1.0 about X gives x = sin 0.5 = 0.479 and w = cos 0.5 = 0.878.
QMP::Quat axisAnglePhysicsJointLimits(float x, float y, float z, float angle)
{
    const float s = std::sin(angle * 0.5f);
    return {x * s, y * s, z * s, std::cos(angle * 0.5f)};
}

// A joint whose frames in both parts are the identity, so joint space is the
// parts' relative rotation.
struct IdentityJoint
{
    IdentityJoint()
    {
        // Zeroing first leaves both translations and every other field at zero. Elements 0, 5 and
        // 10 are then the diagonal of a matrix stored with four floats to the row.
        std::memset(static_cast<void*>(&record), 0, sizeof(record));
        for (float* frame : {record.m_parentFrame, record.m_childFrame})
            frame[0] = frame[5] = frame[10] = 1.0f;
    }
    KR::PhysicsRigJointRecord record;
};

// The order is swing about Y, swing about Z, lower twist, upper twist. In the cases below a swing
// limit of 0 means that the swing is free, not locked.
KR::PhysicsJointLimits limitsPhysicsJointLimits(float l0, float l1, float l2, float l3)
{
    KR::PhysicsJointLimits l;
    l.m_swing1 = l0;
    l.m_swing2 = l1;
    l.m_twistLow = l2;
    l.m_twistHigh = l3;
    return l;
}

void expectRotation(const QMP::Quat& actual, const QMP::Quat& expected, float tolerance = 2e-5f)
{
    // A quaternion and its negative are the same rotation, so the actual value is flipped to the
    // expected one's side before the components are compared.
    const float sign = actual.dot(expected) < 0.0f ? -1.0f : 1.0f;
    EXPECT_NEAR(actual.x * sign, expected.x, tolerance);
    EXPECT_NEAR(actual.y * sign, expected.y, tolerance);
    EXPECT_NEAR(actual.z * sign, expected.z, tolerance);
    EXPECT_NEAR(actual.w * sign, expected.w, tolerance);
}

// The reference is used only when hasReference is set; otherwise clamp is given a null pointer,
// which differs from passing an identity reference.
struct ClampCase
{
    const char* name;
    KR::PhysicsJointLimits limits;
    QMP::Quat input;
    bool hasReference;
    QMP::Quat reference;
    float weight;
    QMP::Quat expected;
};

TEST(PhysicsJointLimits, ClampTable)
{
    const QMP::Quat none = QMP::Quat::identity();
    // Weight acts on the tangent of a quarter of the angle. In the half weight row the reference
    // widens the lower limit from -0.5 to -0.8, and 4 atan(0.5 tan(-0.2)) brings that to about
    // -0.404. In the last two rows the reference swing of 0.7 takes the place of the 0.5
    // semi-axis: 0.6 stays as it is and 1.0 stops at 0.7.
    const ClampCase cases[] = {
        {"twist past the upper limit stops at it", limitsPhysicsJointLimits(0.5f, 0.3f, -0.5f, 0.5f), axisAnglePhysicsJointLimits(1, 0, 0, 1.0f), false,
         none, 1.0f, axisAnglePhysicsJointLimits(1, 0, 0, 0.5f)},
        {"swing about Y to the first semi-axis", limitsPhysicsJointLimits(0.5f, 0.3f, -0.5f, 0.5f), axisAnglePhysicsJointLimits(0, 1, 0, 1.0f), false,
         none, 1.0f, axisAnglePhysicsJointLimits(0, 1, 0, 0.5f)},
        {"swing about Z to the second semi-axis", limitsPhysicsJointLimits(0.5f, 0.3f, -0.5f, 0.5f), axisAnglePhysicsJointLimits(0, 0, 1, 1.0f), false,
         none, 1.0f, axisAnglePhysicsJointLimits(0, 0, 1, 0.3f)},
        {"no second limit: swing about Z is free", limitsPhysicsJointLimits(0.5f, 0.0f, -0.5f, 0.5f), axisAnglePhysicsJointLimits(0, 0, 1, 1.0f), false,
         none, 1.0f, axisAnglePhysicsJointLimits(0, 0, 1, 1.0f)},
        {"no second limit: swing about Y still limited", limitsPhysicsJointLimits(0.5f, 0.0f, -0.5f, 0.5f), axisAnglePhysicsJointLimits(0, 1, 0, 1.0f),
         false, none, 1.0f, axisAnglePhysicsJointLimits(0, 1, 0, 0.5f)},
        {"inside every limit: unchanged", limitsPhysicsJointLimits(0.5f, 0.3f, -0.5f, 0.5f), axisAnglePhysicsJointLimits(0.6f, 0.8f, 0, 0.2f), false,
         none, 1.0f, axisAnglePhysicsJointLimits(0.6f, 0.8f, 0, 0.2f)},
        {"reference twist widens the range", limitsPhysicsJointLimits(0, 0, -0.5f, 0.5f), axisAnglePhysicsJointLimits(1, 0, 0, -1.0f), true,
         axisAnglePhysicsJointLimits(1, 0, 0, -0.8f), 1.0f, axisAnglePhysicsJointLimits(1, 0, 0, -0.8f)},
        {"identity reference keeps the range", limitsPhysicsJointLimits(0, 0, -0.5f, 0.5f), axisAnglePhysicsJointLimits(1, 0, 0, -1.0f), true, none,
         1.0f, axisAnglePhysicsJointLimits(1, 0, 0, -0.5f)},
        {"half weight scales the reference too", limitsPhysicsJointLimits(0, 0, -0.5f, 0.5f), axisAnglePhysicsJointLimits(1, 0, 0, -1.0f), true,
         axisAnglePhysicsJointLimits(1, 0, 0, -0.8f), 0.5f, axisAnglePhysicsJointLimits(1, 0, 0, 4.0f * std::atan(0.5f * std::tan(-0.2f)))},
        {"reference swing grows the ellipse: inside stays", limitsPhysicsJointLimits(0.5f, 0.3f, -0.5f, 0.5f),
         axisAnglePhysicsJointLimits(0, 1, 0, 0.6f), true, axisAnglePhysicsJointLimits(0, 1, 0, 0.7f), 1.0f, axisAnglePhysicsJointLimits(0, 1, 0, 0.6f)},
        {"reference swing grows the ellipse: outside to its edge", limitsPhysicsJointLimits(0.5f, 0.3f, -0.5f, 0.5f),
         axisAnglePhysicsJointLimits(0, 1, 0, 1.0f), true, axisAnglePhysicsJointLimits(0, 1, 0, 0.7f), 1.0f, axisAnglePhysicsJointLimits(0, 1, 0, 0.7f)},
    };
    const IdentityJoint identity;
    const KR::PhysicsRigJointRecord& joint = identity.record;
    for (const ClampCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // clamp changes the rotation in place, so it works on a copy and the table stays const.
        QMP::Quat q = c.input;
        c.limits.clamp(q, c.weight, joint, c.hasReference ? &c.reference : nullptr);
        expectRotation(q, c.expected);
    }
}

TEST(PhysicsJointLimits, HalfWeightReferenceIsAbout0404Rad)
{
    const IdentityJoint identity;
    const KR::PhysicsRigJointRecord& joint = identity.record;
    QMP::Quat q = axisAnglePhysicsJointLimits(1, 0, 0, -1.0f);
    const QMP::Quat reference = axisAnglePhysicsJointLimits(1, 0, 0, -0.8f);
    limitsPhysicsJointLimits(0, 0, -0.5f, 0.5f).clamp(q, 0.5f, joint, &reference);
    // Twice atan2 of x and w gives back the signed twist angle, provided w is positive. The closed
    // form is about -0.40404, which the tolerance of 5e-4 just takes in.
    EXPECT_NEAR(2.0f * std::atan2(q.x, q.w), -0.4045f, 5e-4f);
}

TEST(PhysicsJointLimits, ClampWorksInTheJointFrames)
{
    // The parent frame turns the joint's X axis onto the parts' Y axis: a
    // twist about the parts' Y is the joint's twist.
    IdentityJoint identity;
    KR::PhysicsRigJointRecord& joint = identity.record;
    const QMP::Matrix34 frame = QMP::Matrix34::createFromQuat(axisAnglePhysicsJointLimits(0, 0, 1, kPi * 0.5f));
    // The matrix is copied byte for byte, so the record's frame must have the same size and layout
    // as Matrix34. Both frames get the same turn, which keeps an unrotated pair of parts at zero
    // in joint space.
    std::memcpy(joint.m_parentFrame, static_cast<const void*>(&frame), sizeof(frame));
    std::memcpy(joint.m_childFrame, static_cast<const void*>(&frame), sizeof(frame));
    QMP::Quat q = axisAnglePhysicsJointLimits(0, 1, 0, 1.0f);
    // The swing limits are tighter than the twist limits on purpose: if the frames were ignored,
    // the turn about Y would count as swing and stop at 0.2 instead of 0.5.
    limitsPhysicsJointLimits(0.2f, 0.2f, -0.5f, 0.5f).clamp(q, 1.0f, joint);
    expectRotation(q, axisAnglePhysicsJointLimits(0, 1, 0, 0.5f));
}

TEST(PhysicsJointLimits, WidenTwistTakesTheNewAngle)
{
    KR::PhysicsJointLimits l = limitsPhysicsJointLimits(0.5f, 0.3f, -0.5f, 0.5f);
    // Only the bound that the angle passes may move: -0.8 lies below -0.5, so the lower twist
    // changes and the other three values stay.
    l.expand(axisAnglePhysicsJointLimits(1, 0, 0, -0.8f), IdentityJoint().record);
    EXPECT_NEAR(l.m_twistLow, -0.8f, 1e-5f);
    EXPECT_FLOAT_EQ(l.m_twistHigh, 0.5f);
    EXPECT_FLOAT_EQ(l.m_swing1, 0.5f);
    EXPECT_FLOAT_EQ(l.m_swing2, 0.3f);
}

TEST(PhysicsJointLimits, WidenSwingKeepsAspectWithMargin)
{
    KR::PhysicsJointLimits l = limitsPhysicsJointLimits(0.5f, 0.3f, -0.5f, 0.5f);
    l.expand(axisAnglePhysicsJointLimits(0, 1, 0, 1.0f), IdentityJoint().record);
    // Both semi-axes are multiplied by one factor in the tangent of a quarter angle. Here it is
    // 2.032 + 0.01 = 2.042, which takes 0.5 to about 1.005 and 0.3 to about 0.609. The 0.01 leaves
    // the new rotation slightly inside the edge instead of on it.
    const float scale = 0.01f + std::tan(0.25f) / std::tan(0.125f);
    EXPECT_NEAR(l.m_swing1, 4.0f * std::atan(std::tan(0.125f) * scale), 1e-5f);
    EXPECT_NEAR(l.m_swing2, 4.0f * std::atan(std::tan(0.075f) * scale), 1e-5f);
    // The widened limitsPhysicsJointLimits now contain the rotation.
    QMP::Quat q = axisAnglePhysicsJointLimits(0, 1, 0, 1.0f);
    l.clamp(q, 1.0f, IdentityJoint().record);
    expectRotation(q, axisAnglePhysicsJointLimits(0, 1, 0, 1.0f));
}

TEST(PhysicsJointLimits, WidenNeverGoesAbovePi)
{
    KR::PhysicsJointLimits l = limitsPhysicsJointLimits(3.0f, 3.0f, -0.5f, 0.5f);
    // By the formula of the test above, 3.0 would grow to about 3.16, so the result has to be cut
    // to exactly pi.
    l.expand(QMP::Quat{0.0f, 1.0f, 0.0f, 0.0f}, IdentityJoint().record); // a half turn about Y
    EXPECT_EQ(l.m_swing1, kPi);
    EXPECT_EQ(l.m_swing2, kPi);
}

TEST(PhysicsJointLimits, WidenLeavesAnUnlimitedSwingAlone)
{
    KR::PhysicsJointLimits l = limitsPhysicsJointLimits(0.5f, 0.0f, -0.5f, 0.5f);
    // The swing of 1.5 is well past the 0.5 limit, yet with one swing free neither value is
    // widened, although clamp still enforces the first one in that state.
    l.expand(axisAnglePhysicsJointLimits(0, 1, 0, 1.5f), IdentityJoint().record);
    EXPECT_FLOAT_EQ(l.m_swing1, 0.5f);
    EXPECT_FLOAT_EQ(l.m_swing2, 0.0f);
}

TEST(PhysicsJointLimits, TwistSwingRoundTrip)
{
    // The last rotation is a half turn with w exactly 0 and no twist, the edge case for splitting
    // off the twist. The third mixes twist and swing with a negative angle.
    const QMP::Quat rotations[] = {axisAnglePhysicsJointLimits(1, 0, 0, 0.7f), axisAnglePhysicsJointLimits(0, 0.6f, 0.8f, 1.1f),
                                   axisAnglePhysicsJointLimits(0.48f, 0.6f, 0.64f, -2.0f), QMP::Quat{0.0f, 0.6f, 0.8f, 0.0f}};
    for (const QMP::Quat& q : rotations)
        expectRotation(KR::fromTwistSwing(KR::toTwistSwing(q)), q);
}

} // namespace
