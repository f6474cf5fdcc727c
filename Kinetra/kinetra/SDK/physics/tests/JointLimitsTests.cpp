#include "QMRU/JointLimits.h"

#include "QMRU/GeomUtils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

using QMP::Quat;
using QMRU::JointLimits::Params;
using QMRU::JointLimits::TwistSwing;
namespace JL = QMRU::JointLimits;

bool sameBitsJointLimits(const Quat& a, const Quat& b)
{
    return std::memcmp(&a, &b, sizeof(Quat)) == 0;
}

void expectQuatNear(const Quat& a, const Quat& b, float tolerance, const char* what)
{
    EXPECT_NEAR(a.x, b.x, tolerance) << what;
    EXPECT_NEAR(a.y, b.y, tolerance) << what;
    EXPECT_NEAR(a.z, b.z, tolerance) << what;
    EXPECT_NEAR(a.w, b.w, tolerance) << what;
}

Quat axisAngleJointLimits(float ax, float ay, float az, float angle)
{
    const float s = std::sin(angle * 0.5f);
    return {ax * s, ay * s, az * s, std::cos(angle * 0.5f)};
}

Params limitsJointLimits(float lowerTwist, float upperTwist, float swing1, float swing2)
{
    Params p;
    p.lowerTwist = lowerTwist;
    p.upperTwist = upperTwist;
    p.swingLimit1 = swing1;
    p.swingLimit2 = swing2;
    return p;
}

TEST(JointLimits, ParametersOfPureTwistsAndSwings)
{
    // A twist by alpha about x: tau = -tan(alpha / 4).
    const TwistSwing twist = JL::decompose(axisAngleJointLimits(1.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_NEAR(twist.twist, -std::tan(0.25f), 1e-6f);
    EXPECT_NEAR(twist.swing1, 0.0f, 1e-7f);
    EXPECT_NEAR(twist.swing2, 0.0f, 1e-7f);
    // A swing by 0.8 about (0, 0.6, 0.8): tan(0.2) * (0.8, -0.6).
    const TwistSwing swing = JL::decompose(axisAngleJointLimits(0.0f, 0.6f, 0.8f, 0.8f));
    EXPECT_NEAR(swing.twist, 0.0f, 1e-7f);
    EXPECT_NEAR(swing.swing1, 0.8f * std::tan(0.2f), 1e-6f);
    EXPECT_NEAR(swing.swing2, -0.6f * std::tan(0.2f), 1e-6f);
    // The negated quaternion has the same parameters.
    const TwistSwing negated = JL::decompose(-axisAngleJointLimits(0.0f, 0.6f, 0.8f, 0.8f));
    EXPECT_NEAR(negated.swing1, swing.swing1, 1e-6f);
    EXPECT_NEAR(negated.swing2, swing.swing2, 1e-6f);
    // A half-turn swing about y.
    const TwistSwing half = JL::decompose({0.0f, 1.0f, 0.0f, 0.0f});
    EXPECT_EQ(half.twist, 0.0f);
    EXPECT_EQ(half.swing1, 0.0f);
    EXPECT_EQ(half.swing2, -1.0f);
}

TEST(JointLimits, ComposeUndoesDecompose)
{
    const Quat cases[] = {axisAngleJointLimits(1.0f, 0.0f, 0.0f, 0.7f), axisAngleJointLimits(0.0f, 0.0f, 1.0f, -1.2f),
                          axisAngleJointLimits(0.0f, 0.6f, 0.8f, 0.5f) * axisAngleJointLimits(1.0f, 0.0f, 0.0f, 0.3f),
                          axisAngleJointLimits(0.48f, 0.6f, 0.64f, 2.0f), Quat::identity()};
    for (const Quat& q : cases)
        expectQuatNear(JL::compose(JL::decompose(q)), q, 2e-6f, "round trip");
}

TEST(JointLimits, ClampSimpleTable)
{
    struct Case
    {
        const char* name;
        Params params;
        TwistSwing in;
        uint32_t flags;
        TwistSwing out; // expected parameters of the result
    } cases[] = {
        {"inside", limitsJointLimits(-0.2f, 0.3f, 0.4f, 0.25f), {0.1f, 0.2f, -0.1f}, 0, {0.1f, 0.2f, -0.1f}},
        {"twist below", limitsJointLimits(-0.2f, 0.3f, 0.4f, 0.25f), {-0.27f, 0.0f, 0.0f}, 1, {-0.2f, 0.0f, 0.0f}},
        {"twist below, swing kept", limitsJointLimits(-0.2f, 0.3f, 0.4f, 0.25f), {-0.27f, 0.1f, 0.05f}, 1, {-0.2f, 0.1f, 0.05f}},
        {"twist above", limitsJointLimits(-0.2f, 0.3f, 0.4f, 0.25f), {0.5f, 0.0f, 0.0f}, 1, {0.3f, 0.0f, 0.0f}},
        // The nearest point of the ellipse, not the radial one.
        {"swing outside", limitsJointLimits(-0.2f, 0.3f, 0.4f, 0.25f), {0.0f, 0.516f, 0.148f}, 2, {0.0f, 0.3804f, 0.0774f}},
        {"both", limitsJointLimits(-0.2f, 0.3f, 0.4f, 0.25f), {0.4f, -0.516f, -0.148f}, 3, {0.3f, -0.3804f, -0.0774f}},
        // A semi-axis below 0.001: each component clamped on its own.
        {"narrow axis", limitsJointLimits(-1.0f, 1.0f, 0.5f, 0.0005f), {0.0f, 0.3f, 0.2f}, 2, {0.0f, 0.3f, 0.0005f}},
        {"narrow axis, both beyond", limitsJointLimits(-1.0f, 1.0f, 0.0005f, 0.2f), {0.0f, -0.3f, -0.4f}, 2,
         {0.0f, -0.0005f, -0.2f}},
        {"narrow axis, tiny component", limitsJointLimits(-1.0f, 1.0f, 0.5f, 0.0f), {0.0f, 0.3f, 5e-7f}, 0, {0.0f, 0.3f, 5e-7f}},
        // Both semi-axes 0: a hinge; its swing is always removed (flag 2).
        {"hinge, twist inside", limitsJointLimits(-0.2f, 0.3f, 0.0f, 0.0f), {0.1f, 0.3f, 0.2f}, 2, {0.1f, 0.0f, 0.0f}},
        {"hinge, twist beyond", limitsJointLimits(-0.2f, 0.3f, 0.0f, 0.0f), {0.6f, 0.3f, 0.2f}, 3, {0.3f, 0.0f, 0.0f}},
        {"hinge, pure twist", limitsJointLimits(-0.2f, 0.3f, 0.0f, 0.0f), {0.1f, 0.0f, 0.0f}, 0, {0.1f, 0.0f, 0.0f}},
    };
    for (const Case& c : cases)
    {
        const Quat original = JL::compose(c.in);
        Quat q = original;
        const uint32_t flags = JL::clampSimple(c.params, q);
        EXPECT_EQ(flags, c.flags) << c.name;
        if (flags == 0)
        {
            EXPECT_TRUE(sameBitsJointLimits(q, original)) << c.name;
            continue;
        }
        const TwistSwing out = JL::decompose(q);
        EXPECT_NEAR(out.twist, c.out.twist, 2e-6f) << c.name;
        EXPECT_NEAR(out.swing1, c.out.swing1, 1e-4f) << c.name;
        EXPECT_NEAR(out.swing2, c.out.swing2, 1e-4f) << c.name;
        EXPECT_NEAR(q.magnitudeSquared(), 1.0f, 1e-5f) << c.name;
        // Read back, a clamped twist lies on its limit within rounding.
        EXPECT_GE(out.twist, c.params.lowerTwist - 1e-6f) << c.name;
        EXPECT_LE(out.twist, c.params.upperTwist + 1e-6f) << c.name;
    }
}

TEST(JointLimits, HandComputedTwistClamps)
{
    // tau = -0.2: A = 2 / 1.04, x = -tau * A = 0.384615, w = A - 1 = 0.923077.
    Params p = limitsJointLimits(-0.2f, 0.3f, 0.4f, 0.25f);
    Quat q = JL::compose({-0.27f, 0.0f, 0.0f});
    EXPECT_EQ(JL::clampSimple(p, q), 1u);
    expectQuatNear(q, {0.4f / 1.04f, 0.0f, 0.0f, 0.96f / 1.04f}, 1e-6f, "low");
    // tau = 0.3: A = 2 / 1.09, x = -0.3 * A = -0.550459, w = 0.834862.
    q = axisAngleJointLimits(-1.0f, 0.0f, 0.0f, 2.0f); // tau = tan(0.5) = 0.546
    EXPECT_EQ(JL::clampSimple(p, q), 1u);
    expectQuatNear(q, {-0.6f / 1.09f, 0.0f, 0.0f, 0.91f / 1.09f}, 1e-6f, "high");
}

TEST(JointLimits, SwingProjectedOntoTheEllipse)
{
    Params p = limitsJointLimits(-1.0f, 1.0f, 0.4f, 0.25f);
    Quat q = JL::compose({0.0f, 0.516f, 0.148f});
    ASSERT_EQ(JL::clampSimple(p, q), 2u);
    const TwistSwing out = JL::decompose(q);
    float ex = 0.516f;
    float ey = 0.148f;
    QMRU::GeomUtils::closestPointOnEllipse(ex, ey, 0.4f, 0.25f);
    EXPECT_NEAR(out.swing1, ex, 2e-6f);
    EXPECT_NEAR(out.swing2, ey, 2e-6f);
    EXPECT_NEAR((out.swing1 / 0.4f) * (out.swing1 / 0.4f) + (out.swing2 / 0.25f) * (out.swing2 / 0.25f), 1.0f, 1e-4f);
}

TEST(JointLimits, ClampInTheJointFrame)
{
    Params p = limitsJointLimits(-0.2f, 0.3f, 0.4f, 0.25f);
    p.frame = axisAngleJointLimits(0.0f, 0.0f, 1.0f, 0.9f);
    p.offset = axisAngleJointLimits(0.0f, 1.0f, 0.0f, -0.4f);

    // Inside: q is not written at all.
    const Quat inside = p.frame * JL::compose({0.1f, 0.1f, 0.05f}) * p.offset.conjugate();
    Quat q = inside;
    EXPECT_EQ(JL::clamp(p, q), 0u);
    EXPECT_TRUE(sameBitsJointLimits(q, inside));

    // Twist beyond: the result, taken into the limit frame, has the twist at
    // the limit and the swing kept; it equals clampSimple of the local form
    // taken back out.
    const Quat outside = p.frame * JL::compose({0.5f, 0.1f, 0.05f}) * p.offset.conjugate();
    q = outside;
    EXPECT_EQ(JL::clamp(p, q), 1u);
    Quat local = p.frame.conjugate() * outside * p.offset;
    JL::clampSimple(p, local);
    expectQuatNear(q, p.frame * local * p.offset.conjugate(), 1e-6f, "wrapper");
    const TwistSwing back = JL::decompose(p.frame.conjugate() * q * p.offset);
    EXPECT_NEAR(back.twist, 0.3f, 1e-5f);
    EXPECT_NEAR(back.swing1, 0.1f, 1e-5f);
    EXPECT_NEAR(back.swing2, 0.05f, 1e-5f);
}

TEST(JointLimits, IsViolatedSimpleTable)
{
    struct Case
    {
        Params params;
        TwistSwing in;
        uint32_t expected;
    } cases[] = {
        {limitsJointLimits(-0.2f, 0.3f, 0.4f, 0.25f), {0.0f, 0.0f, 0.0f}, 0},
        {limitsJointLimits(-0.2f, 0.3f, 0.4f, 0.25f), {-0.3f, 0.0f, 0.0f}, 1},
        {limitsJointLimits(-0.2f, 0.3f, 0.4f, 0.25f), {0.0f, 0.39f, 0.1f}, 2},
        {limitsJointLimits(-0.2f, 0.3f, 0.4f, 0.25f), {0.35f, 0.39f, 0.1f}, 3},
        {limitsJointLimits(-0.2f, 0.3f, 0.5f, 0.0005f), {0.0f, 0.3f, 0.001f}, 2},
        {limitsJointLimits(-0.2f, 0.3f, 0.0f, 0.0f), {0.0f, 0.9f, 0.9f}, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(JL::isViolatedSimple(c.params, JL::compose(c.in)), c.expected);
}

TEST(JointLimits, ClampByInterpolation)
{
    Params p = limitsJointLimits(-0.2f, 0.3f, 0.4f, 0.25f);
    const Quat reference = Quat::identity();

    // Inside: fraction 1, nothing changed.
    const Quat inside = JL::compose({0.1f, 0.1f, 0.0f});
    Quat q = inside;
    float fraction = -1.0f;
    EXPECT_EQ(JL::clampByInterpolationSimple(p, reference, q, 0.0f, &fraction), 0u);
    EXPECT_EQ(fraction, 1.0f);
    EXPECT_TRUE(sameBitsJointLimits(q, inside));

    // A twist of tau = 0.6 from the identity: the path crosses the limit
    // 0.3; the result is the last inside point of ten halvings.
    const Quat outside = JL::compose({0.6f, 0.0f, 0.0f});
    q = outside;
    EXPECT_EQ(JL::clampByInterpolationSimple(p, reference, q, 0.0f, &fraction), 1u);
    EXPECT_GT(fraction, 0.0f);
    EXPECT_LT(fraction, 1.0f);
    EXPECT_EQ(std::fmod(fraction * 1024.0f, 1.0f), 0.0f); // a multiple of 1/1024
    EXPECT_EQ(JL::isViolatedSimple(p, q), 0u);
    Quat beyond;
    beyond.quickSlerp(reference, outside, fraction + 1.0f / 1024.0f);
    EXPECT_NE(JL::isViolatedSimple(p, beyond), 0u);
    Quat expected;
    expected.quickSlerp(reference, outside, fraction);
    EXPECT_TRUE(sameBitsJointLimits(q, expected));

    // The joint-frame form gives the same rotation when both frames are the
    // identity and leaves an inside rotation unwritten.
    Quat wrapped = outside;
    float wrappedFraction = -1.0f;
    EXPECT_EQ(JL::clampByInterpolation(p, reference, wrapped, 0.0f, &wrappedFraction), 1u);
    EXPECT_EQ(wrappedFraction, fraction);
    expectQuatNear(wrapped, q, 1e-7f, "identity frames");
    wrapped = inside;
    EXPECT_EQ(JL::clampByInterpolation(p, reference, wrapped, 0.0f, nullptr), 0u);
    EXPECT_TRUE(sameBitsJointLimits(wrapped, inside));

    // Both swing limitsJointLimits 0: the plain clamp, fraction untouched.
    Params noSwing = limitsJointLimits(-0.2f, 0.3f, 0.0f, 0.0f);
    q = outside;
    fraction = -1.0f;
    EXPECT_EQ(JL::clampByInterpolationSimple(noSwing, reference, q, 0.0f, &fraction), 1u);
    EXPECT_EQ(fraction, -1.0f);
    EXPECT_NEAR(JL::decompose(q).twist, 0.3f, 1e-6f);
}

TEST(JointLimits, ClampRotationMagnitude)
{
    const Quat reference = Quat::identity();
    const float minCos = std::cos(0.25f); // half angles beyond 0.25 rad are pulled in

    Quat small = axisAngleJointLimits(0.0f, 0.0f, 1.0f, 0.4f);
    const Quat kept = small;
    EXPECT_EQ(JL::clampRotationMagnitude(reference, small, minCos), 0u);
    EXPECT_TRUE(sameBitsJointLimits(small, kept));

    // 90 degrees about z: b = cos(pi/4) / cos(0.25); q = b q + (1 - b) ref,
    // normalised.
    Quat q = axisAngleJointLimits(0.0f, 0.0f, 1.0f, 1.5707964f);
    EXPECT_EQ(JL::clampRotationMagnitude(reference, q, minCos), 1u);
    const double b = std::cos(0.7853982) / std::cos(0.25);
    const double z = b * std::sin(0.7853982);
    const double w = b * std::cos(0.7853982) + (1.0 - b);
    const double length = std::sqrt(z * z + w * w);
    expectQuatNear(q, {0.0f, 0.0f, static_cast<float>(z / length), static_cast<float>(w / length)}, 1e-6f, "pulled");
    EXPECT_GT(std::fabs(q.w), std::cos(0.7853982f)); // it turns less than before

    // The same rotation written with w < 0 is pulled the same way.
    Quat negated = -axisAngleJointLimits(0.0f, 0.0f, 1.0f, 1.5707964f);
    EXPECT_EQ(JL::clampRotationMagnitude(reference, negated, minCos), 1u);
    expectQuatNear(negated, q, 1e-6f, "negated");
}

} // namespace
