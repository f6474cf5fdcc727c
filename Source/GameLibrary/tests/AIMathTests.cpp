#include "AI/AIMath.h"
#include "AI/NavPathQueryResult.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace aimath_tests {

using QMP::Quat;
using QMP::Vector3;

TEST(AIMath, ClassifiesAroundForwardByTheGroundPlaneSide)
{
    const Vector3 a(0, 0, 1);
    // The limit is how far sideways b may point before it counts as a side. With 0.5, a sideways
    // part of 0.3 stays ahead or behind by the sign of z, while 0.6 becomes left. At limit 0 a
    // sideways part of exactly 0 is still no side, and a straight-up vector, neither forward nor
    // back, counts as ahead. NaN must land on left.
    const struct {
        Vector3 b;
        float limit;
        uint8_t expected;
    } cases[] = {
        {{1, 0, 0}, 0.0f, AIMath::kLeft},
        {{-1, 0, 0}, 0.0f, AIMath::kRight},
        {{0, 0, 1}, 0.0f, AIMath::kAhead},
        {{0, 0, -1}, 0.0f, AIMath::kBehind},
        {{0.3f, 0, 0.95f}, 0.5f, AIMath::kAhead},
        {{0.3f, 0, -0.95f}, 0.5f, AIMath::kBehind},
        {{0.6f, 0, 0.8f}, 0.5f, AIMath::kLeft},
        // Height does not count towards the side, only towards ahead/behind.
        {{0, 5, 0}, 0.0f, AIMath::kAhead},
        {{std::numeric_limits<float>::quiet_NaN(), 0, 0}, 0.0f, AIMath::kLeft},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AIMath::ClassifyDirection(a, c.b, c.limit), c.expected) << c.b.x << "," << c.b.z;
}

TEST(AIMath, ClassifiesOrientationsByTheirForwardAxes)
{
    const Quat identity;
    // The sine of 45 degrees, about 0.7071, equals its cosine, so h serves as both y and w of a
    // quarter turn about the vertical axis.
    const float h = std::sin(std::numbers::pi_v<float> / 4.0f);
    const Quat quarterLeft(0, h, 0, h);   // +Z turned towards +X
    const Quat quarterRight(0, -h, 0, h); // towards -X
    const Quat half(0, 1, 0, 0);
    EXPECT_EQ(AIMath::ClassifyOrientation(identity, identity, 0.0f), AIMath::kAhead);
    EXPECT_EQ(AIMath::ClassifyOrientation(identity, quarterLeft, 0.0f), AIMath::kLeft);
    EXPECT_EQ(AIMath::ClassifyOrientation(identity, quarterRight, 0.0f), AIMath::kRight);
    EXPECT_EQ(AIMath::ClassifyOrientation(identity, half, 0.0f), AIMath::kBehind);
    // Two equally turned orientations are ahead of each other: the answer is relative to the
    // first, not to the world.
    EXPECT_EQ(AIMath::ClassifyOrientation(quarterLeft, quarterLeft, 0.0f), AIMath::kAhead);
}

TEST(AIMath, SignedAngleIsNegativeTowardsPlusXAndNeverNaN)
{
    const float pi = std::numbers::pi_v<float>;
    EXPECT_NEAR(AIMath::SignedAngle({0, 0, 1}, {1, 0, 0}), -pi / 2, 1e-6f);
    EXPECT_NEAR(AIMath::SignedAngle({0, 0, 1}, {-1, 0, 0}), pi / 2, 1e-6f);
    EXPECT_EQ(AIMath::SignedAngle({0, 0, 1}, {0, 0, 1}), 0.0f);
    // A dot product just above 1 from rounding.
    const Vector3 a(0.6f, 0.0f, 0.8f);
    // The dot product is about 0.36000006 + 0.64000008 = 1.00000014. An arc cosine of that is NaN,
    // so the value has to be limited to 1 first.
    const Vector3 b(0.6000001f, 0.0f, 0.8000001f);
    const float angle = AIMath::SignedAngle(a, b);
    EXPECT_FALSE(std::isnan(angle));
    EXPECT_EQ(angle, 0.0f);
}

TEST(AIMath, ReadsAPathPointWithWZero)
{
    NavPathQueryResult result;
    result.pointCount = 3;
    result.points[2][0] = 1.5f;
    result.points[2][1] = -2.0f;
    result.points[2][2] = 3.25f;
    // Filled with 9 beforehand, so the zero in w shows that the call writes it.
    Vector3 p(9, 9, 9, 9);
    AIMath::GetPathPoint(result, 2, p);
    EXPECT_EQ(p.x, 1.5f);
    EXPECT_EQ(p.y, -2.0f);
    EXPECT_EQ(p.z, 3.25f);
    EXPECT_EQ(p.w, 0.0f);
}

// A mesh that covers x, z in [-1, 1] at height 0.
class SquareMesh final : public AIMath::NearestWalkablePoint {
public:
    // Refuses positions more than 6 away in x or z and leaves outPoint untouched; otherwise it
    // clamps onto the square. For example (3, 2, 0.5) gives (1, 0, 0.5).
    bool FindNearestPoint(const float position[3], float outPoint[3]) const override
    {
        asked[0] = position[0];
        asked[1] = position[1];
        asked[2] = position[2];
        if (std::fabs(position[0]) > 6.0f || std::fabs(position[2]) > 6.0f)
            return false;
        outPoint[0] = std::clamp(position[0], -1.0f, 1.0f);
        outPoint[1] = 0.0f;
        outPoint[2] = std::clamp(position[2], -1.0f, 1.0f);
        return true;
    }
    // Mutable because the query is const; holds the last position asked, even for a refused one.
    mutable float asked[3] = {};
};

TEST(AIMath, CameraFacingPositionProbesInFrontOfTheFrameTarget)
{
    SquareMesh mesh;
    Vector3 out(7, 7, 7, 7);
    // The probe keeps x and y of the first vector and takes z as 2.0 - 1.5 = 0.5; the vector's own
    // z of 9 plays no part.
    ASSERT_EQ(AIMath::GetCameraFacingPosition({0.5f, 3.0f, 9.0f, 1.0f}, 2.0f, 1.5f, mesh, out), 1);
    EXPECT_EQ(mesh.asked[0], 0.5f);
    EXPECT_EQ(mesh.asked[1], 3.0f);
    EXPECT_EQ(mesh.asked[2], 0.5f);
    EXPECT_EQ(out.x, 0.5f);
    EXPECT_EQ(out.z, 0.5f);
    EXPECT_EQ(out.w, 0.0f);
    // Over a part of the level without mesh within reach.
    EXPECT_EQ(AIMath::GetCameraFacingPosition({20.0f, 3.0f, 9.0f, 1.0f}, 2.0f, 1.5f, mesh, out), 0);
}

} // namespace aimath_tests
