/*
 * Checks the geometry that plants a foot on sloping ground and works out how far the hips must
 * move for a leg to reach it. The foot tests take one flat pose, align it to a slope, recompute
 * the contact point from the moved ankle and compare the result with trigonometry done in the
 * test. The reach test calls two free functions and shares no state with the foot tests.
 */
#include "KR/TerrainLegIK.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using QMP::Matrix34;
using QMP::Quat;
using QMP::Vector3;

constexpr float kDeg = 3.14159265f / 180.0f;
const Vector3 kUp(0.0f, 1.0f, 0.0f);

// An ankle 0.15 above the root plane with its contact point 0.1 ahead and
// 0.1 below it (0.05 above the plane).
KR::TerrainFootChain flatFoot()
{
    KR::TerrainFootChain foot;
    foot.ankle() = Matrix34::identity();
    foot.ankle().translation = Vector3(0.0f, 0.15f, 0.0f);
    foot.setContactPoint(Vector3(0.1f, 0.05f, 0.0f));
    return foot;
}

TEST(TerrainLegIKTest, FootAlignmentFollowsClampsOrIgnoresTheSlope)
{
    struct Case
    {
        float slope;
        float tilt; // expected, degrees
    };
    const Case cases[] = {{20.0f, 20.0f}, {40.0f, 30.0f}, {50.0f, 0.0f}};
    const float height = 0.05f;
    const Vector3 projected(0.1f, 0.0f, 0.0f);
    const Vector3 target(0.1f, 0.3f, 0.0f);
    for (const Case& c : cases)
    {
        KR::TerrainFootChain foot = flatFoot();
        // Up tilted about z, so the ground rises towards -x or +x with the sign of the slope; at
        // 20 degrees the normal is about (-0.342, 0.940, 0).
        const Vector3 normal(-std::sin(c.slope * kDeg), std::cos(c.slope * kDeg), 0.0f);
        // The last two arguments are cosines of 30 and 45 degrees. A slope of 20 is followed, 40
        // is past the first limit and is held at 30, and 50 is past the second, so the foot stays
        // level.
        foot.alignToGround(kUp, Quat::identity(), target, normal, projected, std::cos(30.0f * kDeg),
                           std::cos(45.0f * kDeg));
        const float tilt = std::atan2(foot.ankle().xAxis.y, foot.ankle().xAxis.x) / kDeg;
        EXPECT_NEAR(tilt, c.tilt, 0.01f) << c.slope;
        foot.updateContactPoint();
        // The foot's height of 0.05 is kept along the tilted normal, so measured along up it
        // grows: 0.05 / cos(20 degrees) is about 0.0532.
        const Vector3 expected = target + kUp * (height / std::cos(c.tilt * kDeg));
        EXPECT_NEAR(foot.m_contactPoint.x, expected.x, 1e-5f) << c.slope;
        EXPECT_NEAR(foot.m_contactPoint.y, expected.y, 1e-5f) << c.slope;
        EXPECT_NEAR(foot.m_contactPoint.z, expected.z, 1e-5f) << c.slope;
        EXPECT_EQ(foot.ankle().translation.w, 0.0f);
    }
}

TEST(TerrainLegIKTest, ProjectOntoGroundFollowsTheFootTilt)
{
    KR::TerrainFootChain foot = flatFoot();
    const float slope = 20.0f * kDeg;
    // Cosines of 0.5 and 0 put the limits at 60 and 90 degrees, so the slope of 20 is followed
    // unclamped.
    foot.alignToGround(kUp, Quat::identity(), Vector3(0.1f, 0.0f, 0.0f), Vector3(-std::sin(slope), std::cos(slope), 0),
                       Vector3(0.1f, 0.0f, 0.0f), 0.5f, 0.0f);
    foot.updateContactPoint();
    Vector3 point;
    Vector3 normal;
    // The projection has to take off the 0.05 / cos(20 degrees) that the alignment put between
    // contact point and ground, which brings the point back to y = 0.
    foot.projectOntoGround(kUp, flatFoot().ankle(), 0.05f, point, normal);
    EXPECT_NEAR(normal.x, -std::sin(slope), 1e-5f);
    EXPECT_NEAR(normal.y, std::cos(slope), 1e-5f);
    EXPECT_NEAR(point.x, 0.1f, 1e-5f);
    EXPECT_NEAR(point.y, 0.0f, 1e-5f);
}

TEST(TerrainLegIKTest, DistanceToReachAndHipDrop)
{
    struct Case
    {
        Vector3 d; // hip - ankle
        float reach;
        float toReach;
        float drop;
    };
    // In the last row 0.6 sideways leaves sqrt(1 - 0.36) = 0.8 of the reach along up, and 0.8 -
    // 1.0 gives -0.2.
    const Case cases[] = {
        {Vector3(0.0f, 0.8f, 0.0f), 1.0f, 0.0f, 0.0f},    // within reach
        {Vector3(0.0f, 1.3f, 0.0f), 1.0f, -0.3f, -0.3f},  // ground below reach: the hips drop
        {Vector3(0.0f, 2.0f, 0.0f), 1.0f, -1.0f, -0.5f},  // never more than half the reach
        {Vector3(0.0f, -2.5f, 0.0f), 1.0f, 1.5f, 0.5f},   // a rise keeps its sign
        {Vector3(3.0f, 0.0f, 0.0f), 1.0f, 0.0f, 0.0f},    // no point along up within reach
        {Vector3(0.6f, 1.0f, 0.0f), 1.0f, -0.2f, -0.2f},  // |(0.6, 0.8)| = 1
    };
    for (const Case& c : cases)
    {
        EXPECT_NEAR(KR::terrainDistanceToReach(c.d, kUp, c.reach), c.toReach, 1e-5f) << c.d.x << "," << c.d.y;
        EXPECT_NEAR(KR::terrainHipDrop(c.d, kUp, c.reach), c.drop, 1e-5f) << c.d.x << "," << c.d.y;
    }
}

} // namespace
