#include "QMBipedBehaviours/Network/Blocks.h"
#include "QMBipedBehaviours/Network/NumericHelpers.h"
#include "BipedTestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace QMBipedBehaviours;
using QMP::Vector3;
using somatratest::expectNear;

// Limit 20 (length scale 1, time scale 1), along (0.6, 0, 0.8).
TEST(NumericHelpers, FoldExcessAcceleration)
{
    const struct
    {
        float length;
        bool folded;
        float result;
    } cases[] = {{10, false, 10}, {20, false, 20}, {30, true, 10}, {40, true, 0}, {50, true, 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.length);
        Vector3 v = Vector3{0.6f, 0.0f, 0.8f} * c.length;
        EXPECT_EQ(foldExcessAcceleration(1.0f, 1.0f, v), c.folded);
        expectNear(v, Vector3{0.6f, 0.0f, 0.8f} * c.result, 1e-4f);
    }
    // The limit scales with length over time squared: 20 · 2 / 0.5² = 160.
    Vector3 v{0, 200, 0};
    EXPECT_TRUE(foldExcessAcceleration(2.0f, 0.5f, v));
    expectNear(v, {0, 120, 0}, 1e-3f);
}

TEST(NumericHelpers, FilterAgainstGravity)
{
    const Vector3 down{0, -1, 0};
    // No time passes: the target itself.
    expectNear(filterAgainstGravity(down, 9.81f, 1.0f, {1, 2, 3}, {4, -5, 6}, 0.0f), {1, 2, 3});
    // Hand-computed: v = (2, -9.81, 0) holds all of gravity, s = 1, w = 5,
    // dt = 0.1: Y = 1.625, Z = 1 + 0.2 + 0.02 = 1.22; V = (0, -9.81, 0).
    const Vector3 u{0, 0, 1}, v{2, -9.81f, 0};
    const float y = 1.625f, z = 1.22f;
    const Vector3 vertical{0, -9.81f, 0};
    const Vector3 expected = vertical + (v + (u - v) * (1.0f / z) - vertical) * (1.0f / y);
    expectNear(filterAgainstGravity(down, 9.81f, 1.0f, u, v, 0.1f), expected);
    // A value against gravity counts as the smallest share (s = 1e-6).
    const Vector3 up{1, 5, 0};
    const Vector3 vUp{0, 5, 0};
    const float yUp = 1.0f + 0.1f * 5e-6f + 0.5f * (0.1f * 5e-6f) * (0.1f * 5e-6f);
    const Vector3 expectedUp = vUp + (up + (u - up) * (1.0f / z) - vUp) * (1.0f / yUp);
    expectNear(filterAgainstGravity(down, 9.81f, 1.0f, u, up, 0.1f), expectedUp);
}

TEST(NumericHelpers, ResponseParametersBelowTheThresholdAnswerZero)
{
    Vector3 triple{9, 9, 9};
    EXPECT_EQ(computeResponseParameters(triple, 0.3f, 0.0f, 0.5f, 2.0f, 0.0f, 1.0f), 0.0f);
    expectNear(triple, {0.0f, 0.3f, 1.0f}, 0.0f);
    // e/t below 1 caps the third value.
    EXPECT_EQ(computeResponseParameters(triple, 0.3f, 0.0f, 2.0f, 2.0f, 0.5f, 1.0f), 0.0f);
    EXPECT_FLOAT_EQ(triple.z, 0.5f);
}

TEST(NumericHelpers, ResponseParametersAboveTheThreshold)
{
    // b = 0.1, t = 0.5: R = √6·0.4 ≈ 0.9798, R·t/2 ≈ 0.245 > 0.1; a = 0.5
    // gives J = 1; m = R.
    Vector3 triple;
    const float r = 2.4494898f * 0.1f / 0.25f;
    const float answer = computeResponseParameters(triple, 0.5f, 0.1f, 0.5f, 2.0f, 0.1f, 4.0f);
    EXPECT_NEAR(answer, r * r / (1.0f + r), 1e-5f);
    EXPECT_FLOAT_EQ(triple.x, 0.1f);
    EXPECT_NEAR(triple.y, 2.0f / (r + 2.0f * 2.0f), 1e-5f);
    EXPECT_FLOAT_EQ(triple.z, 1.0f);
}

TEST(NumericHelpers, SpineFrameTurnsTheRootOntoTheSpine)
{
    QMP::Matrix34 root = QMP::Matrix34::identity();
    root.translation = {1, 1, 0};
    QMP::Matrix34 end = QMP::Matrix34::identity();
    end.translation = {1, 1, 2};
    QMP::Matrix34 frame;
    float height = 0.0f;
    computeSpineFrame(frame, height, 0.5f, root, end);
    EXPECT_NEAR(height, 2.5f, 1e-6f);
    expectNear(frame.yAxis, {0, 0, 1});
    expectNear(frame.translation, {1, 1, 0}, 0.0f);

    // Coincident ends: the x direction and the offset alone.
    computeSpineFrame(frame, height, 0.5f, root, root);
    EXPECT_EQ(height, 0.5f);
    expectNear(frame.yAxis, {1, 0, 0});
}

QMP::Matrix34 aboutY(float angle, const Vector3& translation)
{
    const float s = std::sin(angle * 0.5f), c = std::cos(angle * 0.5f);
    return QMP::Matrix34::createFromQuat(QMP::Quat(0, s, 0, c), translation);
}

void expectRotation(const QMP::Matrix34& m)
{
    EXPECT_NEAR(m.xAxis.magnitude(), 1.0f, 1e-5f);
    EXPECT_NEAR(m.yAxis.magnitude(), 1.0f, 1e-5f);
    EXPECT_NEAR(m.xAxis.dot(m.yAxis), 0.0f, 1e-5f);
    expectNear(m.xAxis.cross(m.yAxis), m.zAxis);
}

TEST(NumericHelpers, AverageTransform)
{
    // No limbs of the kind: the identity with a zero translation.
    QMP::Matrix34 mean;
    mean.translation = {5, 5, 5};
    averageTransform(mean, nullptr, 0);
    expectNear(mean.xAxis, {1, 0, 0}, 0.0f);
    expectNear(mean.yAxis, {0, 1, 0}, 0.0f);
    expectNear(mean.zAxis, {0, 0, 1}, 0.0f);
    expectNear(mean.translation, {0, 0, 0}, 0.0f);

    // Two turns of +-0.4 about y: the unturned frame, the mean translation.
    const QMP::Matrix34 pair[2] = {aboutY(0.4f, {1, 0, 0}), aboutY(-0.4f, {0, 2, 4})};
    averageTransform(mean, pair, 2);
    expectRotation(mean);
    expectNear(mean.xAxis, {1, 0, 0});
    expectNear(mean.translation, {0.5f, 1, 2});

    // Half a turn apart: the axes cancel, the rotation is the identity.
    const QMP::Matrix34 opposite[2] = {aboutY(0.0f, {0, 0, 0}), aboutY(3.14159265f, {2, 0, 0})};
    averageTransform(mean, opposite, 2);
    expectRotation(mean);
    for (float v : {mean.xAxis.x, mean.xAxis.y, mean.xAxis.z, mean.yAxis.x, mean.yAxis.y, mean.zAxis.z})
        EXPECT_TRUE(std::isfinite(v));
    expectNear(mean.translation, {1, 0, 0});
}

} // namespace
