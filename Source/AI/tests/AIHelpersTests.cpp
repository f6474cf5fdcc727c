#include "AIHelpers.h"
#include "NavPath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

TEST(AIHelpers, KindNamesIncludeTheKindsWithoutARoutine)
{
    const struct {
        int32_t kind;
        const char* name;
    } cases[] = {{0, "RECOVERY"},  {1, "PROTECT"},  {2, "REACT"},   {6, "IDLE"},
                 {29, "HIGH PLACE"}, {32, "SKATING"}, {33, "CUSTOM_BEHAVIOUR"}, {34, ""}, {-1, ""}};
    for (const auto& c : cases)
        EXPECT_EQ(std::string(AIHelpers::GetRoutineKindName(c.kind)), c.name) << c.kind;
    EXPECT_EQ(std::string(AIHelpers::GetFightMoveName(0)), "ShuffleSlide");
    EXPECT_EQ(std::string(AIHelpers::GetFightMoveName(5)), "RehitFraction");
    EXPECT_EQ(std::string(AIHelpers::GetFightMoveName(6)), "");
}

TEST(AIHelpers, WithinDistanceXZIsStrictAndIgnoresHeight)
{
    float squared = -1.0f;
    EXPECT_FALSE(AIHelpers::IsWithinDistanceXZ(QMP::Vector3(0, 0, 0), QMP::Vector3(3, 50, 4), 5.0f, &squared));
    EXPECT_FLOAT_EQ(squared, 25.0f);
    EXPECT_TRUE(AIHelpers::IsWithinDistanceXZ(QMP::Vector3(0, 0, 0), QMP::Vector3(3, -50, 4), 5.001f));
}

TEST(AIHelpers, FacingComparesTheUnnormalisedDotWithTheAngle)
{
    const QMP::Vector3 root(0, 0, 0);
    const QMP::Vector3 forward(0, 0, 1);
    const QMP::Vector3 point(0, 0, 1);
    // 180 degrees: anything above -1.
    EXPECT_TRUE(AIHelpers::IsWithinDistanceAndFacing(root, forward, point, QMP::Vector3(0, 0, -0.99f), 2.0f, 180.0f));
    EXPECT_FALSE(AIHelpers::IsWithinDistanceAndFacing(root, forward, point, QMP::Vector3(0, 0, -1.0f), 2.0f, 180.0f));
    // 0 degrees: only a dot product above 1 (an unnormalised direction).
    EXPECT_FALSE(AIHelpers::IsWithinDistanceAndFacing(root, forward, point, QMP::Vector3(0, 0, 1.0f), 2.0f, 0.0f));
    EXPECT_TRUE(AIHelpers::IsWithinDistanceAndFacing(root, forward, point, QMP::Vector3(0, 0, 1.5f), 2.0f, 0.0f));
    // Too far.
    EXPECT_FALSE(AIHelpers::IsWithinDistanceAndFacing(root, forward, QMP::Vector3(0, 0, 3), QMP::Vector3(0, 0, 1),
                                                      2.0f, 90.0f));
}

TEST(NavPath, BuildDirectWithOnePointGivesTwoPointsAndTheirHorizontalLength)
{
    NavPath path;
    const QMP::Vector3 point(3.0f, 7.0f, 4.0f);
    path.BuildDirect(QMP::Vector3(0, 0, 0), &point, 1, QMP::Vector3(0, 0, 1), 4u, 2u);
    EXPECT_EQ(path.pointCount, 2);
    EXPECT_FLOAT_EQ(path.length, 5.0f);
    EXPECT_FLOAT_EQ(path.squaredLength, 25.0f);
    EXPECT_EQ(path.pointFlags[0], NavPath::kFlagStart);
    EXPECT_EQ(path.pointFlags[1], NavPath::kFlagEnd);
    EXPECT_EQ(path.polygonFlags[1], 0xFFFF);
    EXPECT_EQ(path.complete, 1);
    EXPECT_EQ(path.IsHideMove(), 1);
    EXPECT_FLOAT_EQ(path.end.z, 4.0f);

    path.BuildDirect(QMP::Vector3(1, 2, 3), nullptr, 0, QMP::Vector3(0, 0, 1), 0u, 0u);
    EXPECT_EQ(path.pointCount, 0);
    EXPECT_FLOAT_EQ(path.length, 0.0f);
    EXPECT_FLOAT_EQ(path.end.y, 2.0f);
    EXPECT_EQ(path.IsNotHideMove(), 1);
}

TEST(NavPath, AdvancePastStartOnlyBelowFiveCentimetresAndOnce)
{
    NavPath path;
    const QMP::Vector3 points[2] = {QMP::Vector3(1, 0, 0), QMP::Vector3(2, 0, 0)};
    path.BuildDirect(QMP::Vector3(0, 0, 0), points, 2, QMP::Vector3(), 0u, 0u);
    path.AdvancePastStart(QMP::Vector3(0.05f, 0, 0));
    EXPECT_EQ(path.nextPoint, 0);
    path.AdvancePastStart(QMP::Vector3(0.049f, 9.0f, 0));
    EXPECT_EQ(path.nextPoint, 1);
    // Compares with point 0 only: still near it, one more step per call.
    path.AdvancePastStart(QMP::Vector3(0.0f, 0, 0));
    EXPECT_EQ(path.nextPoint, 2);
    path.UpdateSquaredLength(QMP::Vector3(2, 0, 0));
    EXPECT_FLOAT_EQ(path.squaredLength, 0.0f);
}

TEST(NavPath, ALongQueryKeepsThirtyTwoPointsEndsAtTheLastAndIsIncomplete)
{
    NavPathQuery query;
    query.pointCount = 40;
    for (int32_t i = 0; i < 40; ++i) {
        query.points[i] = QMP::Vector3(static_cast<float>(i), 0, 0, 7.0f);
        query.polygonFlags[i] = static_cast<uint16_t>(i);
    }
    query.end = QMP::Vector3(39, 0, 0);
    NavPath path;
    EXPECT_FALSE(path.CopyFromQuery(query, 1u, 2u));
    EXPECT_EQ(path.pointCount, NavPath::kMaxPoints);
    EXPECT_EQ(path.complete, 0);
    EXPECT_FLOAT_EQ(path.end.x, 31.0f);
    EXPECT_EQ(path.pointFlags[31], NavPath::kFlagEnd);
    EXPECT_EQ(path.polygonFlags[31], 31);
    EXPECT_FLOAT_EQ(path.points[5].w, 0.0f);

    query.pointCount = 3;
    query.status = NavPathQuery::kStatusPartial;
    EXPECT_TRUE(path.CopyFromQuery(query, 1u, 2u));
    EXPECT_EQ(path.pointCount, 3);
    EXPECT_EQ(path.complete, 0);
    query.status = 0;
    path.CopyFromQuery(query, 1u, 2u);
    EXPECT_EQ(path.complete, 1);
    EXPECT_FLOAT_EQ(path.end.x, 39.0f);
}

} // namespace
