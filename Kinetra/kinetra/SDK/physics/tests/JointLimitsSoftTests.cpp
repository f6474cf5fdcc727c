// The soft limit tests, the accumulated-violation limit, the IK joint's
// scaled limit test and the four-lane clamp.

#include "QMRU/IKRecords.h"
#include "QMRU/JointLimits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

using QMP::Quat;
using QMRU::JointLimits::Params;
using QMRU::JointLimits::TwistSwing;
namespace JL = QMRU::JointLimits;

Quat axisAngleJointLimitsSoft(float ax, float ay, float az, float angle)
{
    const float s = std::sin(angle * 0.5f);
    return {ax * s, ay * s, az * s, std::cos(angle * 0.5f)};
}

// Sets the four limits and leaves frame and offset as Params constructs them, so a test that needs
// a joint frame assigns those afterwards. The limits are twist and swing parameters, not angles in
// radians.
Params limits(float lowerTwist, float upperTwist, float swing1, float swing2)
{
    Params p;
    p.lowerTwist = lowerTwist;
    p.upperTwist = upperTwist;
    p.swingLimit1 = swing1;
    p.swingLimit2 = swing2;
    return p;
}

// Bitwise equality is stricter than comparing values: 0.0 and -0.0 differ, and so do q and -q,
// although they are the same rotation. This lets a test show that a clamp left its input unwritten
// or that two code paths agree exactly.
bool sameBits(const Quat& a, const Quat& b)
{
    return std::memcmp(&a, &b, sizeof(Quat)) == 0;
}

TEST(JointLimitsSoft, QuarterTurnTwistAgainstTwoRanges)
{
    const Quat q = axisAngleJointLimitsSoft(1.0f, 0.0f, 0.0f, 1.5707964f);
    // The twist parameter is -tan(angle / 4), so a positive quarter turn gives -tan(0.3927) =
    // -0.41421. That fits in [-0.5, 0.5] but lies below a lower limit of 0, hence the results 0
    // and 1.
    EXPECT_NEAR(JL::decompose(q).twist, -0.41421357f, 1e-6f);
    EXPECT_EQ(JL::isViolatedSimple(limits(-0.5f, 0.5f, 0.5f, 0.5f), q), 0u);
    EXPECT_EQ(JL::isViolatedSimple(limits(0.0f, 0.5f, 0.5f, 0.5f), q), 1u);
}

TEST(JointLimitsSoft, IsViolatedScalesTheLimitsAboutTheirCentres)
{
    QMRU::IKJointParams joint;
    joint.setDefaults();
    joint.limits = limits(-0.2f, 0.4f, 0.3f, 0.3f);
    joint.limits.frame = axisAngleJointLimitsSoft(0.0f, 0.0f, 1.0f, 0.7f);
    joint.limits.offset = axisAngleJointLimitsSoft(0.0f, 1.0f, 0.0f, -0.3f);
    // Takes a local twist and swing out of the limit frame. isViolated has to undo both factors
    // before it compares, so the two non-identity frames expose a swapped or forgotten one.
    auto jointRotation = [&](const TwistSwing& local) {
        return joint.limits.frame * JL::compose(local) * joint.limits.offset.conjugate();
    };

    // Expected 1 reports the twist and 2 the swing. The swing is measured against an ellipse, not
    // per component: (0.25, 0.2) stays under 0.3 on both axes, yet (0.25 / 0.3)^2 + (0.2 / 0.3)^2
    // = 1.14 is outside. At half scale the twist range [-0.2, 0.4] keeps its centre 0.1 and halves
    // its half-width to 0.15, so 0.3 is now beyond it.
    struct Case
    {
        const char* name;
        TwistSwing local;
        float scale;
        uint32_t expected;
    } cases[] = {
        {"inside", {0.3f, 0.1f, 0.0f}, 1.0f, 0},
        {"twist beyond", {0.45f, 0.0f, 0.0f}, 1.0f, 1},
        {"swing beyond", {0.1f, 0.25f, 0.2f}, 1.0f, 2},
        {"half: twist range [-0.05, 0.25]", {0.3f, 0.0f, 0.0f}, 0.5f, 1},
        {"half: swing semi-axes 0.15", {0.1f, 0.1f, 0.12f}, 0.5f, 2},
    };
    joint.limitsEnabled = 1;
    for (const Case& c : cases)
        EXPECT_EQ(QMRU::isViolated(joint, jointRotation(c.local), c.scale), c.expected) << c.name;

    // Scale 0: the twist range collapses to its centre and the swing
    // semi-axes to 0 (a swing is then not reported). Identity frames keep the
    // centre exact.
    QMRU::IKJointParams collapsed;
    collapsed.setDefaults();
    collapsed.limitsEnabled = 1;
    collapsed.limits = limits(-0.3f, 0.3f, 0.3f, 0.3f);
    // The limits are symmetric, so their centre is 0 and a twist of 0.01 already leaves the
    // collapsed range. A scale of -1 is expected to act like 0 rather than swap the two ends.
    const Case zeroCases[] = {
        {"zero: at the centre", {0.0f, 0.0f, 0.0f}, 0.0f, 0},
        {"zero: off the centre", {0.01f, 0.0f, 0.0f}, 0.0f, 1},
        {"zero: swing", {0.0f, 0.2f, 0.2f}, 0.0f, 0},
        {"negative scale collapses too", {0.01f, 0.0f, 0.0f}, -1.0f, 1},
    };
    for (const Case& c : zeroCases)
        EXPECT_EQ(QMRU::isViolated(collapsed, JL::compose(c.local), c.scale), c.expected) << c.name;

    joint.limitsEnabled = 0;
    // This rotation exceeds both the twist and the swing limits at scale 1, so the 0 can come only
    // from limitsEnabled.
    EXPECT_EQ(QMRU::isViolated(joint, jointRotation({0.9f, 0.5f, 0.5f}), 1.0f), 0u) << "limits off";
}

TEST(JointLimitsSoft, DegreeOfViolation)
{
    const Params p = limits(-0.5f, 0.5f, 0.5f, 0.25f);
    // The degree is a squared ratio to the limit, so it is 1 on a limit whatever the smoothness.
    // The swing adds one square per semi-axis: (0.5 / 0.5)^2 + (0.5 / 0.25)^2 = 5. Inside, the
    // smoothness remaps the ratio before squaring: half way to the twist limit gives 0.25^2 =
    // 0.0625, where the plain square would be 0.25.
    struct Case
    {
        const char* name;
        TwistSwing in;
        float smoothness;
        float expected;
    } cases[] = {
        {"centre", {0.0f, 0.0f, 0.0f}, 0.5f, 0.0f},
        {"on the twist limit", {0.5f, 0.0f, 0.0f}, 0.5f, 1.0f},
        {"on the other twist limit", {-0.5f, 0.0f, 0.0f}, 0.1f, 1.0f},
        {"twist outside: t = 2", {1.0f, 0.0f, 0.0f}, 0.5f, 4.0f},
        // t = 0.5, v = 0.5: A = 2, t' = 1.5 (-1 / (2 (-0.5) - 1) - 1) + 1 = 0.25.
        {"inside, remapped", {0.25f, 0.0f, 0.0f}, 0.5f, 0.0625f},
        {"swing on semi-axis 1", {0.0f, 0.5f, 0.0f}, 0.5f, 1.0f},
        {"swing outside both", {0.0f, 0.5f, 0.5f}, 0.5f, 5.0f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(JL::degreeOfViolationSimple(p, JL::compose(c.in), c.smoothness), c.expected, 2e-5f) << c.name;

    // A small smoothness keeps the degree near 0 until close to the limit.
    const Quat nearLimit = JL::compose({0.4f, 0.0f, 0.0f});
    EXPECT_LT(JL::degreeOfViolationSimple(p, nearLimit, 0.05f), JL::degreeOfViolationSimple(p, nearLimit, 0.9f));
    // Growing outside.
    EXPECT_GT(JL::degreeOfViolationSimple(p, JL::compose({0.7f, 0.0f, 0.0f}), 0.5f),
              JL::degreeOfViolationSimple(p, JL::compose({0.6f, 0.0f, 0.0f}), 0.5f));
}

TEST(JointLimitsSoft, SoftReferenceClampStopsWhereTheDegreeReachesOne)
{
    const Params p = limits(-0.2f, 0.3f, 0.4f, 0.25f);
    const Quat reference = Quat::identity();
    const Quat outside = JL::compose({0.6f, 0.1f, 0.0f});
    Quat q = outside;
    float fraction = -1.0f;
    // Only the twist is past its limit (0.6 against 0.3); the swing is a quarter of its semi-axis.
    // With a smoothness above 0 the result is still 3, because the clamp goes by the combined
    // degree and does not tell the two apart.
    EXPECT_EQ(JL::clampByInterpolationSimple(p, reference, q, 0.1f, &fraction), 3u);
    EXPECT_GT(fraction, 0.0f);
    EXPECT_LT(fraction, 1.0f);
    // The fraction comes from ten halvings of [0, 1], so it is a whole multiple of 1/1024 and the
    // remainder is exactly 0.
    EXPECT_EQ(std::fmod(fraction * 1024.0f, 1.0f), 0.0f);
    EXPECT_LE(JL::degreeOfViolationSimple(p, q, 0.1f), 1.0f);
    Quat beyond;
    // One grid step further along the same path must exceed 1. This shows that the search stopped
    // at the boundary and not merely somewhere inside it.
    beyond.quickSlerp(reference, outside, fraction + 1.0f / 1024.0f);
    EXPECT_GT(JL::degreeOfViolationSimple(p, beyond, 0.1f), 1.0f);

    // Inside the soft limits: fraction 1, untouched.
    const Quat inside = JL::compose({0.05f, 0.05f, 0.0f});
    q = inside;
    EXPECT_EQ(JL::clampByInterpolationSimple(p, reference, q, 0.1f, &fraction), 0u);
    EXPECT_EQ(fraction, 1.0f);
    EXPECT_TRUE(sameBits(q, inside));
}

TEST(JointLimitsSoft, AccumulatedViolationStopsAtTheBudget)
{
    const Params p = limits(-0.3f, 0.3f, 0.4f, 0.4f);
    const Quat reference = Quat::identity();
    const Quat target = JL::compose({0.5f, 0.2f, -0.1f});
    const float smoothness = 0.5f;

    // The same walk by hand: 20 samples u = i / 19 along the quick slerp.
    const float budget = 3.0f;
    float sum = 0.0f;
    float expectedFraction = 1.0f;
    for (int i = 0; i < 20; ++i)
    {
        Quat sample;
        sample.quickSlerp(reference, target, static_cast<float>(i) / 19.0f);
        const float v = std::fabs(JL::degreeOfViolationSimple(p, sample, smoothness));
        // The step that would overrun the budget is taken in part. With sum = 2.6 and v = 0.8 at i
        // = 12, the remaining 0.4 buys half a step: 11 / 19 + 0.5 / 19 = 0.605. The first sample
        // is the reference with degree 0, so the break cannot happen at i = 0 and v is not 0 here.
        if (budget < sum + v)
        {
            expectedFraction = static_cast<float>(i - 1) / 19.0f + (budget - sum) / v / 19.0f;
            break;
        }
        sum += v;
    }
    ASSERT_LT(expectedFraction, 1.0f) << "the fixture must run out of budget";
    ASSERT_GT(expectedFraction, 0.0f);

    Quat q = target;
    float fraction = -1.0f;
    JL::limitByAccumulatedViolationSimple(p, reference, q, budget, smoothness, &fraction);
    EXPECT_NEAR(fraction, expectedFraction, 1e-5f);
    Quat expected;
    expected.quickSlerp(reference, target, expectedFraction);
    EXPECT_NEAR(q.x, expected.x, 1e-4f);
    EXPECT_NEAR(q.y, expected.y, 1e-4f);
    EXPECT_NEAR(q.z, expected.z, 1e-4f);
    EXPECT_NEAR(q.w, expected.w, 1e-4f);

    // A budget never spent: the whole way, fraction 1, the last degree back.
    q = target;
    const float last = JL::limitByAccumulatedViolationSimple(p, reference, q, 1e9f, smoothness, &fraction);
    EXPECT_EQ(fraction, 1.0f);
    // The absolute value accepts either sign of the quaternion, since q and -q are the same
    // rotation.
    EXPECT_NEAR(std::fabs(q.dot(target)), 1.0f, 1e-5f);
    EXPECT_NEAR(last, JL::degreeOfViolationSimple(p, target, smoothness), 1e-4f);

    // A hinge loses its swing first.
    const Params hinge = limits(-0.3f, 0.3f, 0.0f, 0.0f);
    q = target;
    // The fraction output is optional. The twist stays at 0.5 although the limit is 0.3, because
    // this function restricts the summed degree and a budget of 1e9 is never reached; only the
    // swing is removed outright.
    JL::limitByAccumulatedViolationSimple(hinge, reference, q, 1e9f, smoothness, nullptr);
    const TwistSwing left = JL::decompose(q);
    EXPECT_NEAR(left.swing1, 0.0f, 1e-6f);
    EXPECT_NEAR(left.swing2, 0.0f, 1e-6f);
    EXPECT_NEAR(left.twist, 0.5f, 1e-4f);
}

TEST(JointLimitsSoft, FourLaneClampEqualsFourSingleClamps)
{
    // Each lane needs a different path: an ellipse, a semi-axis too narrow for the ellipse, a
    // hinge with no swing, and a range wide enough to leave the rotation alone. Mixing them in one
    // call shows that lanes do not disturb each other.
    Params records[4] = {limits(-0.2f, 0.3f, 0.4f, 0.25f), limits(-0.5f, 0.5f, 0.5f, 0.0005f),
                         limits(-0.1f, 0.1f, 0.0f, 0.0f), limits(-1.0f, 1.0f, 1.0f, 1.0f)};
    records[0].frame = axisAngleJointLimitsSoft(0.0f, 0.0f, 1.0f, 0.4f);
    records[1].offset = axisAngleJointLimitsSoft(1.0f, 0.0f, 0.0f, -0.6f);
    records[2].frame = axisAngleJointLimitsSoft(0.0f, 1.0f, 0.0f, 0.2f);
    const Quat rotations[4] = {JL::compose({0.5f, 0.516f, 0.148f}), JL::compose({0.2f, 0.3f, 0.2f}),
                               JL::compose({0.3f, 0.2f, 0.1f}), JL::compose({0.1f, 0.1f, 0.1f})};
    QMRU::JointLimits::Params4 four;
    for (int i = 0; i < 4; ++i)
        four.setLane(i, records[i]);
    QMP::vpu::QuatMP lanes = QMP::vpu::QuatMP::load(rotations);
    uint32_t flags[4];
    JL::clamp4(flags, four, lanes);
    Quat results[4];
    lanes.store(results);
    for (int i = 0; i < 4; ++i)
    {
        Quat single = rotations[i];
        EXPECT_EQ(flags[i], JL::clamp(records[i], single)) << "lane " << i;
        // Exact bits are required, so the four-lane and single versions must round alike; a change
        // in the order of arithmetic in one of them has to be made in both.
        EXPECT_TRUE(sameBits(results[i], single)) << "lane " << i;
    }
    EXPECT_EQ(flags[3], 0u); // inside: untouched
    EXPECT_NE(flags[0], 0u);
    EXPECT_NE(flags[2] & JL::kSwingLimited, 0u); // the hinge lost its swing
}

} // namespace
