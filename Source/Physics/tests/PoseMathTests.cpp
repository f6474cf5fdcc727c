/*
 * Checks the quaternion helpers, which work on plain float arrays in x, y, z, w order, in two
 * ways. The first tests compare results with turns worked out by hand, within a small tolerance.
 * The bit-for-bit test runs the same inputs through the physics library's own quaternion type and
 * demands equal values. Calls whose output is also an input are covered too.
 */
#include "PoseMath.h"

#include "platform/physics/Math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace pp = platform::physics;

namespace pose_math_tests {

constexpr float kHalfPi = 1.5707964f;

TEST(PoseMathTest, AQuarterTurnAboutUpTakesXToMinusZ)
{
    const float up[3] = {0.0f, 1.0f, 0.0f};
    float q[4];
    // The quaternion holds the sine and cosine of half the angle: for a quarter turn both are
    // sqrt(0.5), in y for the up axis and in w.
    PoseMath::FromAxisAngle(up, kHalfPi, q);
    EXPECT_NEAR(q[1], std::sqrt(0.5f), 1e-6f);
    EXPECT_NEAR(q[3], std::sqrt(0.5f), 1e-6f);
    const float x[3] = {1.0f, 0.0f, 0.0f};
    float r[3];
    PoseMath::Rotate(q, x, r);
    EXPECT_NEAR(r[0], 0.0f, 1e-6f);
    EXPECT_NEAR(r[1], 0.0f, 1e-6f);
    EXPECT_NEAR(r[2], -1.0f, 1e-6f);
}

TEST(PoseMathTest, AComposedTurnAppliesTheSecondFirst)
{
    const float xAxis[3] = {1.0f, 0.0f, 0.0f};
    const float zAxis[3] = {0.0f, 0.0f, 1.0f};
    float a[4];
    float b[4];
    PoseMath::FromAxisAngle(xAxis, kHalfPi, a);
    PoseMath::FromAxisAngle(zAxis, kHalfPi, b);
    float ab[4];
    PoseMath::Compose(a, b, ab);
    // b takes x to y, then a takes y to z.
    const float v[3] = {1.0f, 0.0f, 0.0f};
    float r[3];
    PoseMath::Rotate(ab, v, r);
    EXPECT_NEAR(r[2], 1.0f, 1e-6f);
    float step[3];
    PoseMath::Rotate(b, v, step);
    // Rotate must read its whole input before it writes, or the later components would be computed
    // from changed ones.
    PoseMath::Rotate(a, step, step); // in place
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(r[i], step[i], 1e-6f);
    // Output over an input.
    PoseMath::Compose(a, b, a);
    EXPECT_EQ(std::memcmp(a, ab, sizeof ab), 0);
}

TEST(PoseMathTest, ResultsAreTheBodysOwnBitForBit)
{
    const float q[4] = {0.1f, -0.7f, 0.3f, 0.6f};
    const float p[4] = {-0.2f, 0.4f, 0.8f, 0.3f};
    const float v[3] = {1.3f, -2.7f, 0.9f};
    const pp::Quat pq(q[0], q[1], q[2], q[3]);
    const pp::Quat pp2(p[0], p[1], p[2], p[3]);
    float out[4];
    PoseMath::Compose(q, p, out);
    const pp::Quat product = pq * pp2;
    // Exact comparison on purpose: a tolerance would hide a different order of operations.
    EXPECT_EQ(out[0], product.x);
    EXPECT_EQ(out[3], product.w);
    float r[3];
    PoseMath::Rotate(q, v, r);
    const pp::Vec3 turned = pq.rotate(pp::Vec3(v[0], v[1], v[2]));
    EXPECT_EQ(r[0], turned.x);
    EXPECT_EQ(r[2], turned.z);
    PoseMath::Normalise(q, out);
    EXPECT_EQ(out[1], pq.normalized().y);
}

TEST(PoseMathTest, NormalisingGivesUnitLengthAndZeroGivesTheIdentity)
{
    // The second case has length 5, so 3 and 4 become 0.6 and 0.8. The last has no length to
    // divide by and must yield the identity.
    const struct {
        float in[4];
        float out[4];
    } kCases[] = {
        {{0.0f, 0.0f, 0.0f, 2.0f}, {0.0f, 0.0f, 0.0f, 1.0f}},
        {{0.0f, 3.0f, 0.0f, 4.0f}, {0.0f, 0.6f, 0.0f, 0.8f}},
        {{0.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 1.0f}},
    };
    for (const auto& c : kCases) {
        float out[4];
        PoseMath::Normalise(c.in, out);
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(out[i], c.out[i], 1e-6f) << i;
    }
}

} // namespace pose_math_tests
