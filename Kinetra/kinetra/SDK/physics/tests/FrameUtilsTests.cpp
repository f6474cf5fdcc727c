#include "QMRU/GeomUtils.h"

#include "QMP/Matrix34.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using QMP::Matrix34;
using QMP::Vector3;
namespace GU = QMRU::GeomUtils;

void expectVector(const Vector3& v, float x, float y, float z, const char* what)
{
    EXPECT_NEAR(v.x, x, 1e-6f) << what;
    EXPECT_NEAR(v.y, y, 1e-6f) << what;
    EXPECT_NEAR(v.z, z, 1e-6f) << what;
}

TEST(FrameUtils, IdentityFrames)
{
    Matrix34 m;
    GU::setTMFromXAxis(m, {1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {1.0f, 2.0f, 3.0f});
    expectVector(m.xAxis, 1.0f, 0.0f, 0.0f, "x");
    expectVector(m.yAxis, 0.0f, 1.0f, 0.0f, "y");
    expectVector(m.zAxis, 0.0f, 0.0f, 1.0f, "z");
    expectVector(m.translation, 1.0f, 2.0f, 3.0f, "t");

    Matrix34 n;
    GU::calcTMFromYAxisNegZ(n, {0.0f, 1.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, {});
    expectVector(n.xAxis, 1.0f, 0.0f, 0.0f, "x");
    expectVector(n.yAxis, 0.0f, 1.0f, 0.0f, "y");
    expectVector(n.zAxis, 0.0f, 0.0f, 1.0f, "z");
}

TEST(FrameUtils, ParallelHintGivesTheXAxisFallback)
{
    Vector3 first;
    Vector3 second;
    GU::calculateOrthonormalVectors(first, second, {0.0f, 2.0f, 0.0f}, {0.0f, -3.0f, 0.0f});
    expectVector(first, 1.0f, 0.0f, 0.0f, "first");
    expectVector(second, 1.0f, 0.0f, 0.0f, "second");
    EXPECT_EQ(first.w, 0.0f);
}

TEST(FrameUtils, SlantedHintStillGivesAnOrthonormalFrame)
{
    Matrix34 m;
    const Vector3 x{0.0f, 0.0f, 2.0f}; // not unit: kept as given
    GU::calcTMFromXAxis(m, x, {3.0f, 0.0f, 5.0f}, {});
    expectVector(m.xAxis, 0.0f, 0.0f, 2.0f, "x kept");
    // Only the hint's part across x counts: y = (1, 0, 0); z = x x hint
    // normalised = (0, 1, 0).
    expectVector(m.yAxis, 1.0f, 0.0f, 0.0f, "y");
    expectVector(m.zAxis, 0.0f, 1.0f, 0.0f, "z");

    Matrix34 n;
    GU::calcTMFromYAxisNegZ(n, {0.0f, 0.0f, 1.0f}, {1.0f, 1.0f, 1.0f}, {});
    // x = the hint across y, normalised; z = -(y x hint) normalised.
    const float r = 1.0f / std::sqrt(2.0f);
    expectVector(n.xAxis, r, r, 0.0f, "x");
    expectVector(n.zAxis, r, -r, 0.0f, "z");
    // Right-handed: x x y = z.
    const Vector3 cross = n.xAxis.cross(n.yAxis);
    expectVector(cross, n.zAxis.x, n.zAxis.y, n.zAxis.z, "handedness");
}

TEST(FrameUtils, TurningFramesToADirection)
{
    Matrix34 m = Matrix34::createFromQuat(QMP::Quat::identity(), {4.0f, 5.0f, 6.0f});
    GU::rotateTMToDirection(m, {0.0f, 3.0f, 0.0f});
    // x onto y: a quarter turn about z.
    expectVector(m.xAxis, 0.0f, 1.0f, 0.0f, "x");
    expectVector(m.yAxis, -1.0f, 0.0f, 0.0f, "y");
    expectVector(m.zAxis, 0.0f, 0.0f, 1.0f, "z");
    expectVector(m.translation, 4.0f, 5.0f, 6.0f, "t");

    Matrix34 f;
    GU::rotateFrameToDirection(f, {0.0f, 0.0f, 1.0f});
    // y onto z: a quarter turn about x.
    expectVector(f.yAxis, 0.0f, 0.0f, 1.0f, "y");
    expectVector(f.zAxis, 0.0f, -1.0f, 0.0f, "z");

    // Already pointing that way: unchanged.
    Matrix34 same;
    GU::rotateTMToDirection(same, {2.0f, 0.0f, 0.0f});
    expectVector(same.xAxis, 1.0f, 0.0f, 0.0f, "x");
    expectVector(same.yAxis, 0.0f, 1.0f, 0.0f, "y");
}

} // namespace
