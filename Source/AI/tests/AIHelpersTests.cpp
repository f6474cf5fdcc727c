/*
 * Checks the AIHelpers functions that stand on their own: the names for routine kinds and fight
 * moves, and the distance and facing tests. The cases sit on or just beside each limit, where a
 * strict comparison differs from an inclusive one.
 */
#include "AIHelpers.h"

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
    // Turned into strings to compare the text and not the pointers. Kinds outside the table, -1
    // and 34, give an empty name, never null.
    for (const auto& c : cases)
        EXPECT_EQ(std::string(AIHelpers::GetRoutineKindName(c.kind)), c.name) << c.kind;
    EXPECT_EQ(std::string(AIHelpers::GetFightMoveName(0)), "ShuffleSlide");
    EXPECT_EQ(std::string(AIHelpers::GetFightMoveName(5)), "RehitFraction");
    EXPECT_EQ(std::string(AIHelpers::GetFightMoveName(6)), "");
}

TEST(AIHelpers, WithinDistanceXZIsStrictAndIgnoresHeight)
{
    float squared = -1.0f;
    // 3² + 4² = 25 equals 5², and the test is strict, so this fails. The squared distance is still
    // written on failure.
    EXPECT_FALSE(AIHelpers::IsWithinDistanceXZ(QMP::Vector3(0, 0, 0), QMP::Vector3(3, 50, 4), 5.0f, &squared));
    EXPECT_FLOAT_EQ(squared, 25.0f);
    // 5.001² is just above 25, so the same offset now passes.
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

} // namespace
