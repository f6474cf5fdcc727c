#include "QMP/FastTrig.h"
#include "QMP/Matrix34.h"
#include "QMP/Quat.h"
#include "QMP/SmoothCD.h"
#include "QMP/Vector3.h"
#include "TestMaths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

namespace {

using QMP::Matrix34;
using QMP::Quat;
using QMP::Vector3;
using tavtest::kPi;

void expectQuatMaths(const Quat& q, float x, float y, float z, float w, float tolerance = 1e-5f)
{
    EXPECT_NEAR(q.x, x, tolerance);
    EXPECT_NEAR(q.y, y, tolerance);
    EXPECT_NEAR(q.z, z, tolerance);
    EXPECT_NEAR(q.w, w, tolerance);
}

void expectVector(const Vector3& v, float x, float y, float z, float tolerance = 1e-5f)
{
    EXPECT_NEAR(v.x, x, tolerance);
    EXPECT_NEAR(v.y, y, tolerance);
    EXPECT_NEAR(v.z, z, tolerance);
}

Quat randomUnitQuat(std::mt19937& rng)
{
    std::uniform_real_distribution<float> d(-1.0f, 1.0f);
    Quat q{d(rng), d(rng), d(rng), d(rng)};
    q.normalise();
    return q;
}

TEST(Vector3, SlerpTable)
{
    struct Case
    {
        Vector3 a, b;
        float t;
        Vector3 expected;
    } cases[] = {
        {{1, 0, 0}, {3, 0, 0}, 0.5f, {2, 0, 0}},     // parallel: linear
        {{0, 0, 2}, {0, 0, -1}, 0.5f, {0, 0, 0.5f}}, // opposite: linear
        {{0, 0, 0}, {0, 4, 0}, 0.25f, {0, 1, 0}},    // zero first vector: linear
        {{2, 0, 0}, {0, 4, 0}, 0.5f, {3 * std::sqrt(0.5f), 3 * std::sqrt(0.5f), 0}}, // 45 degrees, length 3
    };
    for (const Case& c : cases)
    {
        Vector3 out{9, 9, 9, 9};
        Vector3::slerp(out, c.a, c.b, c.t);
        expectVector(out, c.expected.x, c.expected.y, c.expected.z);
        EXPECT_EQ(out.w, 0.0f);
    }
}

TEST(Vector3, IsValidRejectsNonFinite)
{
    EXPECT_TRUE((Vector3{1, 2, 3}).isValid());
    EXPECT_FALSE((Vector3{1, NAN, 3}).isValid());
    EXPECT_FALSE((Vector3{INFINITY, 0, 0}).isValid());
}

TEST(Quat, ForRotationTable)
{
    const float h = std::sqrt(0.5f);
    struct Case
    {
        Vector3 from, to;
        Quat expected;
    } cases[] = {
        {{1, 0, 0}, {0, 1, 0}, {0, 0, h, h}},
        {{1, 0, 0}, {-1, 0, 0}, {0, 0, 1, 0}},
        {{0, 0, 1}, {0, 0, -1}, {0, -1, 0, 0}},
        {{0, 0, 0}, {0, 1, 0}, {0, 0, 0, 1}},
        {{2, 0, 0}, {0, 0, 5}, {0, -h, 0, h}},
    };
    for (const Case& c : cases)
    {
        Quat q;
        q.forRotation(c.from, c.to);
        expectQuatMaths(q, c.expected.x, c.expected.y, c.expected.z, c.expected.w);
    }
}

TEST(Quat, RotationsTakeAxesWhereExpected)
{
    struct Case
    {
        Vector3 axis;
        float angle;
        Vector3 in, out;
    } cases[] = {
        {{0, 0, 1}, kPi / 2, {1, 0, 0}, {0, 1, 0}},
        {{0, 1, 0}, kPi / 2, {1, 0, 0}, {0, 0, -1}},
        {{1, 0, 0}, kPi, {0, 1, 0}, {0, -1, 0}},
        {{1, 1, 1}, 2 * kPi / 3, {1, 0, 0}, {0, 1, 0}},
    };
    for (const Case& c : cases)
    {
        Vector3 axis = c.axis;
        axis.normalise();
        const float s = std::sin(c.angle / 2);
        const Quat q{axis.x * s, axis.y * s, axis.z * s, std::cos(c.angle / 2)};
        expectVector(q.rotateVector(c.in), c.out.x, c.out.y, c.out.z);
        Vector3 viaMatrix = c.in;
        Matrix34::createFromQuat(q).rotateVector(viaMatrix);
        expectVector(viaMatrix, c.out.x, c.out.y, c.out.z);
    }
}

TEST(Quat, SlerpTakesTheShorterArc)
{
    Quat q0;
    q0.setZRotation(0.2f);
    Quat q1;
    q1.setZRotation(1.4f);
    const Quat negated = -q1;
    Quat viaNegated;
    viaNegated.slerp(q0, negated, 0.5f);
    Quat direct;
    direct.slerp(q0, q1, 0.5f);
    expectQuatMaths(viaNegated, direct.x, direct.y, direct.z, direct.w);
    expectQuatMaths(direct, 0, 0, std::sin(0.4f), std::cos(0.4f));

    // Without the flip the same pair goes the long way round.
    Quat longArc;
    longArc.slerpNoFlip(q0, negated, 0.5f);
    EXPECT_NEAR(std::fabs(longArc.dot(direct)), 0.0f + std::fabs(std::cos(kPi / 2)), 1e-4f);

    // The given-dot form and the in-place form agree with the exact form.
    Quat givenDot;
    givenDot.slerp(q0, negated, 0.5f, q0.dot(negated));
    expectQuatMaths(givenDot, direct.x, direct.y, direct.z, direct.w);
    Quat inPlace = q0;
    inPlace.slerp(negated, 0.5f);
    expectQuatMaths(inPlace, direct.x, direct.y, direct.z, direct.w);
}

TEST(Quat, QuickSlerpCases)
{
    std::mt19937 rng(7);
    for (int i = 0; i < 200; ++i)
    {
        const Quat q0 = randomUnitQuat(rng);
        Quat q1 = randomUnitQuat(rng);
        if (q0.dot(q1) < 0)
            q1 = -q1;
        const float t = static_cast<float>(i % 11) / 10.0f;
        Quat fast;
        fast.quickSlerp(q0, q1, t);
        Quat exact;
        exact.slerp(q0, q1, t);
        expectQuatMaths(fast, exact.x, exact.y, exact.z, exact.w, 2e-4f);
    }
    // A dot of -0.97: the normalised linear weights.
    const Quat q0{0, 0, 0, 1};
    const Quat q1{0, std::sqrt(1 - 0.97f * 0.97f), 0, -0.97f};
    Quat quick;
    quick.quickSlerp(q0, q1, 0.3f);
    Quat linear{0.3f * q1.x, 0.3f * q1.y, 0.3f * q1.z, 0.7f + 0.3f * q1.w};
    linear.normalise();
    expectQuatMaths(quick, linear.x, linear.y, linear.z, linear.w);
}

TEST(Quat, ToEulerXYZAndHeading)
{
    Quat y;
    y.setYRotation(0.5f);
    expectVector(y.toEulerXYZ(), 0, 0.5f, 0);
    EXPECT_NEAR(y.getHeading(), 0.5f, 1e-6f);
    // 2(xy + wz) / (0.99 n) just above 1: the gimbal case.
    Quat z;
    z.setZRotation(kPi / 2);
    const Vector3 e = z.toEulerXYZ();
    EXPECT_EQ(e.x, 0.0f);
    EXPECT_EQ(e.z, 1.5707964f);
}

TEST(Quat, HeadingOfARotationAboutYIsItsAngle)
{
    for (float a : {-3.1f, -2.0f, -0.7f, 0.0f, 0.25f, 1.5707964f, 2.5f, 3.1f})
    {
        Quat q;
        q.setYRotation(a);
        EXPECT_NEAR(q.getHeading(), a, 2e-6f) << a;
        // Length does not matter.
        const Quat scaled{2 * q.x, 2 * q.y, 2 * q.z, 2 * q.w};
        EXPECT_NEAR(scaled.getHeading(), a, 2e-6f) << a;
    }
    Quat z;
    z.setZRotation(0.6f);
    expectQuatMaths(z, 0, 0, std::sin(0.3f), std::cos(0.3f));
}

TEST(Quat, SlerpOfOppositeQuaternions)
{
    Quat q;
    q.setYRotation(0.8f);
    const Quat opposite = -q;
    for (float t : {0.0f, 0.25f, 0.5f, 0.75f, 1.0f})
    {
        // The shorter arc between q and -q is no arc at all.
        Quat out;
        out.slerp(q, opposite, t);
        expectQuatMaths(out, q.x, q.y, q.z, q.w);
        Quat inPlace = q;
        inPlace.slerp(opposite, t);
        expectQuatMaths(inPlace, q.x, q.y, q.z, q.w);
    }
    // Without the flip, halfway between q and -q the two cancel: the identity.
    Quat half;
    half.slerpNoFlip(q, opposite, 0.5f);
    expectQuatMaths(half, 0, 0, 0, 1);
}

TEST(Quat, SlerpEndsAreTheNormalisedInputs)
{
    const Quat q1{0, 0, 0, 2};
    const Quat q2{0, 3, 0, -3};
    const float r = std::sqrt(0.5f);
    Quat out;
    out.slerp(q1, q2, 0.0f);
    expectQuatMaths(out, 0, 0, 0, 1);
    out.slerp(q1, q2, 1.0f);
    expectQuatMaths(out, 0, -r, 0, r); // the flipped second
    out.slerpNoFlip(q1, q2, 1.0f);
    expectQuatMaths(out, 0, r, 0, -r);
    out.slerpNoFlip(q1, q2, 0.0f);
    expectQuatMaths(out, 0, 0, 0, 1);
}

TEST(Matrix34, ToQuatCases)
{
    expectQuatMaths(Matrix34::identity().toQuat(), 0, 0, 0, 1);
    Matrix34 aboutX;
    aboutX.yAxis = {0, -1, 0};
    aboutX.zAxis = {0, 0, -1};
    expectQuatMaths(aboutX.toQuat(), 1, 0, 0, 0);
    // Quaternion to matrix and back, each branch of the trace test.
    std::mt19937 rng(11);
    for (int i = 0; i < 500; ++i)
    {
        const Quat q = randomUnitQuat(rng);
        Quat back = Matrix34::createFromQuat(q).toQuat();
        if (back.dot(q) < 0)
            back = -back;
        expectQuatMaths(back, q.x, q.y, q.z, q.w, 1e-4f);
    }
}

TEST(Matrix34, MultiplyAppliesTheFirstThenTheSecond)
{
    Quat rz;
    rz.setZRotation(kPi / 2);
    const Matrix34 a = Matrix34::createFromQuat(Quat::identity(), {1, 0, 0});
    const Matrix34 b = Matrix34::createFromQuat(rz, {0, 0, 5});
    Matrix34 ab;
    ab.multiply(a, b);
    Vector3 p{1, 0, 0};
    ab.transformVector(p);
    expectVector(p, 0, 2, 5); // (1,0,0) + (1,0,0) = (2,0,0), rotated to (0,2,0), + (0,0,5)
    ab.inverseTransformVector(p);
    expectVector(p, 1, 0, 0);
}

TEST(Matrix34, InterpolateInvertOrthonormalise)
{
    Quat r;
    r.setYRotation(1.0f);
    const Matrix34 a = Matrix34::identity();
    const Matrix34 b = Matrix34::createFromQuat(r, {2, 4, 6});
    Matrix34 half;
    half.interpolate(a, b, 0.5f);
    Quat expected;
    expected.setYRotation(0.5f);
    const Quat q = half.toQuat();
    expectQuatMaths(q, expected.x, expected.y, expected.z, expected.w, 1e-4f);
    expectVector(half.translation, 1, 2, 3);

    Matrix34 inverse = b;
    ASSERT_TRUE(inverse.invert3x3());
    Matrix34 product;
    product.multiply(b, inverse);
    EXPECT_TRUE(product.isValidTM3x3(1e-5f));
    expectVector(product.xAxis, 1, 0, 0);

    Matrix34 singular;
    singular.zAxis = {0, 0, 0};
    const Matrix34 before = singular;
    EXPECT_FALSE(singular.invert3x3());
    EXPECT_EQ(std::memcmp(&before, &singular, sizeof(Matrix34)), 0);

    Matrix34 skewed;
    skewed.xAxis = {2, 0, 0};
    skewed.yAxis = {1, 1, 0};
    skewed.orthonormalise();
    EXPECT_TRUE(skewed.isValidTM3x3(1e-6f));
    expectVector(skewed.yAxis, 0, 1, 0);
}

TEST(Matrix34, ToEulerXYZ)
{
    Quat r;
    r.setZRotation(0.3f);
    expectVector(Matrix34::createFromQuat(r).toEulerXYZ(), 0, 0, 0.3f);
}

TEST(SmoothCD, CasesBySmoothTime)
{
    Vector3 value{0, 0, 0};
    Vector3 velocity{0, 0, 0};
    QMP::SmoothCD(value, velocity, 0.1f, {1, 0, 0}, 0.0f);
    expectVector(value, 1, 0, 0);
    expectVector(velocity, 10, 0, 0);

    // omega = 2, x = 0.2: e = 1 / (1 + 0.2 + 0.0192 + 0.00188).
    value = {0, 0, 0};
    velocity = {0, 0, 0};
    QMP::SmoothCD(value, velocity, 0.1f, {1, 0, 0}, 1.0f);
    const float e = 1.0f / (1.0f + 0.2f + 0.48f * 0.04f + 0.235f * 0.008f);
    // change = -1, temp = (0 + 2 * -1) * 0.1 = -0.2.
    expectVector(value, 1.0f + (-1.0f - 0.2f) * e, 0, 0);
    expectVector(velocity, (0.0f - 2.0f * -0.2f) * e, 0, 0);
}

TEST(FastTrig, SinWithinItsApproximation)
{
    for (float a = -10.0f; a < 10.0f; a += 0.37f)
    {
        EXPECT_NEAR(QMP::fastSin(a), std::sin(a), 2e-4f) << a;
        float s;
        float c;
        QMP::fastSinCos(a, s, c);
        EXPECT_NEAR(c, std::cos(a), 2e-4f) << a;
    }
}

} // namespace
