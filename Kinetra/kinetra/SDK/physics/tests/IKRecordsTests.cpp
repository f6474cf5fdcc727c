/*
 * Checks the defaults that the joint records and the solver header start with, how a hinge axis is
 * derived from twist limits, and the byte layout of the stored structs. The initialisation tests
 * fill raw memory with a known byte pattern before calling init, so a skipped field or a write
 * past the requested count shows up as a mismatch. The hinge test starts from default records and
 * varies the limits, the two directions and finally the limit frame. No solve runs here; each test
 * builds its own data and shares nothing with the others.
 */
#include "QMRU/FKRetarget.h"
#include "QMRU/IKRecords.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstring>

namespace {

using QMP::Quat;
using QMP::Vector3;
using QMRU::IKJointParams;

// The axis must have unit length, because nothing normalises the result. A quarter turn about z
// gives (0, 0, 0.7071, 0.7071).
Quat axisAngleIKRecords(float ax, float ay, float az, float angle)
{
    const float s = std::sin(angle * 0.5f);
    return {ax * s, ay * s, az * s, std::cos(angle * 0.5f)};
}

// Exact comparison is right here, since the defaults are stored constants and not computed values.
// The hinge axis is left out because initialisation does not write it.
void expectDefaults(const IKJointParams& j)
{
    EXPECT_EQ(j.isHinge, 0);
    EXPECT_EQ(j.weight, 1.0f);
    EXPECT_EQ(j.weightB, 1.0f);
    EXPECT_EQ(j.limitsEnabled, 0);
    EXPECT_EQ(j.useLimits, 1);
    EXPECT_EQ(j.byteC, 0);
    EXPECT_EQ(j.scalarD, 0.0f);
    EXPECT_EQ(j.scalarE, 5.0f);
    EXPECT_EQ(j.limits.frame.w, 1.0f);
    EXPECT_EQ(j.limits.frame.x, 0.0f);
    EXPECT_EQ(j.limits.offset.w, 1.0f);
    EXPECT_EQ(j.limits.lowerTwist, -1.0f);
    EXPECT_EQ(j.limits.lowerSwing1, 0.0f);
    EXPECT_EQ(j.limits.lowerSwing2, 0.0f);
    EXPECT_EQ(j.limits.spare, 0.0f);
    EXPECT_EQ(j.limits.upperTwist, 1.0f);
    EXPECT_EQ(j.limits.swingLimit1, 1.0f);
    EXPECT_EQ(j.limits.swingLimit2, 1.0f);
    EXPECT_EQ(j.limits.reserved, 0.0f);
    EXPECT_EQ(j.scalarG, 0.0f);
    EXPECT_EQ(j.byteH, 1);
    EXPECT_EQ(j.referenceOrientation.w, 1.0f);
    EXPECT_EQ(j.referenceOrientation.z, 0.0f);
    EXPECT_EQ(j.limitCentre[0], 0.0f);
    // A unit quaternion cannot have w = 2, so this value marks that no preferred rotation is set.
    EXPECT_EQ(j.limitCentre[3], 2.0f);
    EXPECT_EQ(j.jointScalars[0], 1.0f);
    EXPECT_EQ(j.jointScalars[1], 1.0f);
    EXPECT_EQ(j.jointScalars[2], 1.0f);
    EXPECT_EQ(j.jointScalars[3], 0.0f);
    EXPECT_EQ(j.byteM, 0);
    // An index of -1 means the joint has no partner.
    EXPECT_EQ(j.indexN, -1);
    EXPECT_EQ(j.isEndEffector, 0);
}

TEST(IKRecords, InitSetsTheHeaderAndEveryJoint)
{
    // Room for three records while init is asked for two; the third acts as a guard. The 16-byte
    // alignment matters because the bytes are used as records through a cast.
    alignas(16) unsigned char storage[3 * sizeof(IKJointParams)];
    std::memset(storage, 0xAB, sizeof(storage));
    QMRU::HybridIK::Params params;
    std::memset(static_cast<void*>(&params), 0xCD, sizeof(params));
    // Must come after the fill above, which overwrites the pointer too, and before init, which
    // writes the records through it.
    params.joints = reinterpret_cast<IKJointParams*>(storage);

    QMRU::HybridIK::Params& answered = params.init(2);
    EXPECT_EQ(&answered, &params);
    EXPECT_EQ(params.iterationCount, 10);
    EXPECT_EQ(params.orientationWeight, 1.0f);
    EXPECT_EQ(params.controlFlags, 1u);
    EXPECT_EQ(params.optionA, 0);
    EXPECT_EQ(params.optionB, 0);
    EXPECT_EQ(params.scalarC, 0.0f);
    EXPECT_EQ(params.positionWeight, 1.0f);
    EXPECT_EQ(params.pointingWeight, 1.0f);
    EXPECT_EQ(params.scalarD, 0.0f);
    EXPECT_EQ(params.scalarE, 1e-5f);
    EXPECT_EQ(params.scalarF, 0.1f);
    EXPECT_EQ(params.flagByte, 0xCD); // not set by init
    expectDefaults(params.joints[0]);
    expectDefaults(params.joints[1]);
    // The hinge axis is not set, and the third record is beyond the count.
    unsigned char untouched[sizeof(IKJointParams)];
    std::memset(untouched, 0xAB, sizeof(untouched));
    EXPECT_EQ(std::memcmp(&params.joints[0].hingeAxis, untouched, sizeof(Vector3)), 0);
    EXPECT_EQ(std::memcmp(&params.joints[2], untouched, sizeof(IKJointParams)), 0);
}

TEST(IKRecords, InitZeroTouchesOnlyTheHeader)
{
    alignas(16) unsigned char storage[sizeof(IKJointParams)];
    std::memset(storage, 0x5A, sizeof(storage));
    QMRU::HybridIK::Params params{};
    params.joints = reinterpret_cast<IKJointParams*>(storage);
    params.init(0);
    EXPECT_EQ(params.iterationCount, 10);
    unsigned char expected[sizeof(IKJointParams)];
    std::memset(expected, 0x5A, sizeof(expected));
    EXPECT_EQ(std::memcmp(storage, expected, sizeof(storage)), 0);

    // No joint array is needed for no joints.
    QMRU::HybridIK::Params bare{};
    bare.init(0);
    EXPECT_EQ(bare.scalarF, 0.1f);
}

TEST(IKRecords, HingeSignFollowsTheTwistLimits)
{
    struct Case
    {
        const char* name;
        float lower, upper;
        Vector3 before, after;
        float expectedX; // the axis before the frame turns it
    } cases[] = {
        // before and after share their direction across x: the measures
        // |1 - t^2| / (1 + t^2) alone decide; the nearer-to-0 lower limit
        // gives the larger measure (0.98 against 0.22).
        {"parallel, lower near 0", -0.1f, 0.8f, {0.0f, 1.0f, 0.0f}, {0.0f, 2.0f, 0.0f}, -1.0f},
        {"parallel, upper near 0", -0.8f, 0.1f, {0.0f, 1.0f, 0.0f}, {0.0f, 2.0f, 0.0f}, 1.0f},
        {"equal measures keep +x", -0.5f, 0.5f, {0.0f, 1.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, 1.0f},
        {"no part across x", -0.1f, 0.8f, {1.0f, 0.0f, 0.0f}, {2.0f, 0.0f, 0.0f}, -1.0f},
        // before along y, after along z: r = (-1, 0, 0, 1) / sqrt 2 (a quarter
        // turn); m(-0.2) = |0.923 - 0.385| / sqrt 2 = 0.381 < m(1) = 0.707,
        // where the parallel case would give -x.
        {"quarter turn apart", -0.2f, 1.0f, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, 1.0f},
        {"quarter turn, parallel reference", -0.2f, 1.0f, {0.0f, 1.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, -1.0f},
    };
    // The axis is -x only when the lower limit's measure is strictly larger. Limits of -0.5 and
    // 0.5 both give 0.75 / 1.25 = 0.6, so +x stays. In the last case the directions are parallel:
    // m(-0.2) = 0.923 beats m(1) = 0, hence -x.
    for (const Case& c : cases)
    {
        IKJointParams joint;
        joint.setDefaults();
        joint.limits.lowerTwist = c.lower;
        joint.limits.upperTwist = c.upper;
        joint.setHingeParametersFromLimits(c.before, c.after);
        EXPECT_NEAR(joint.hingeAxis.x, c.expectedX, 1e-6f) << c.name;
        EXPECT_NEAR(joint.hingeAxis.y, 0.0f, 1e-6f) << c.name;
        EXPECT_NEAR(joint.hingeAxis.z, 0.0f, 1e-6f) << c.name;
        EXPECT_EQ(joint.hingeAxis.w, 0.0f) << c.name;
    }

    // The axis is written in the parent frame: the limit frame turns it.
    IKJointParams joint;
    joint.setDefaults();
    joint.limits.lowerTwist = -0.1f;
    joint.limits.upperTwist = 0.8f;
    joint.limits.frame = axisAngleIKRecords(0.0f, 0.0f, 1.0f, 1.5707964f);
    // before across x in the limit frame: the frame's y is the parent's -x.
    joint.setHingeParametersFromLimits({-1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f});
    // The lower limit wins again (0.98 against 0.22), giving -x in the limit frame; the frame's
    // quarter turn about z carries that to -y in the parent.
    EXPECT_NEAR(joint.hingeAxis.x, 0.0f, 1e-6f);
    EXPECT_NEAR(joint.hingeAxis.y, -1.0f, 1e-6f);
}

TEST(IKRecords, StoredLayouts)
{
    using QMRU::FKRetarget::JointInfo;
    // The offsets and sizes are literal numbers, so adding, removing or reordering a field fails
    // here before code that relies on the byte layout can misread a record.
    EXPECT_EQ(offsetof(JointInfo, offsetPosition), 32u);
    EXPECT_EQ(offsetof(JointInfo, offsetRotation), 48u);
    EXPECT_EQ(sizeof(JointInfo), 208u);
    EXPECT_EQ(sizeof(IKJointParams), 192u);
    EXPECT_EQ(offsetof(IKJointParams, limits), 48u);

    const JointInfo neutral = JointInfo::neutral();
    EXPECT_EQ(neutral.offsetRotation.w, 1.0f);
    EXPECT_EQ(neutral.scaleA, 1.0f);
    EXPECT_EQ(neutral.scaleB, 1.0f);
    EXPECT_EQ(neutral.flags, 0);
    EXPECT_EQ(neutral.hasLimits, 0);
}

} // namespace
