#include "QMBipedBehaviours/Network/Blocks.h"
#include "QMBipedBehaviours/Balance/SupportPolygon.h"
#include "BipedTestHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

namespace {

using namespace QMBipedBehaviours;
using QMP::Vector3;
using somatratest::expectNear;

const Vector3 kUp{0.0f, 1.0f, 0.0f};

SupportPolygonShape build(const std::vector<Vector3>& points, const Vector3& up = kUp, bool fully = false)
{
    SupportPolygonShape polygon;
    buildSupportPolygon(polygon, points.data(), uint32_t(points.size()), up, fully);
    return polygon;
}

// The square of side 2 centred on the origin in the ground plane, its
// corners in an order that is not the hull's.
std::vector<Vector3> square() { return {{1, 0, 1}, {-1, 0, -1}, {1, 0, -1}, {-1, 0, 1}}; }

TEST(SupportPolygon, SquareCentreIsMinusHalfTheSide)
{
    const SupportPolygonShape polygon = build(square());
    ASSERT_EQ(polygon.numPoints, 4u);
    Vector3 nearest{9, 9, 9};
    EXPECT_NEAR(getDistanceToPolygon(polygon, {0, 0, 0}, kUp, 0.0f, &nearest), -1.0f, 1e-6f);
    expectNear(nearest, {0, 0, 0}, 0.0f);
    // The margin grows the polygon.
    EXPECT_NEAR(getDistanceToPolygon(polygon, {0, 0, 0}, kUp, 0.25f, nullptr), -1.25f, 1e-6f);
}

TEST(SupportPolygon, OutsideAnEdgeMeasuresToTheEdgeWhateverTheHeight)
{
    const SupportPolygonShape polygon = build(square());
    struct Case
    {
        Vector3 query;
        float margin;
        float distance;
        Vector3 nearest;
    } cases[] = {
        {{2, 0, 0}, 0.0f, 1.0f, {1, 0, 0}},          // 1 outside the middle of the +x edge
        {{2, 3, 0}, 0.0f, 1.0f, {1, 3, 0}},          // the same, high above the ground
        {{0, 0, -3}, 0.5f, 1.5f, {0, 0, -1.5f}},     // outside the -z edge, margin 0.5
        {{4, 0, 5}, 0.0f, 5.0f, {1, 0, 1}},          // nearest to a corner (3, 4 away)
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.query.x * 100 + c.query.z);
        Vector3 nearest;
        EXPECT_NEAR(getDistanceToPolygon(polygon, c.query, kUp, c.margin, &nearest), c.distance, 1e-5f);
        expectNear(nearest, c.nearest);
    }
}

TEST(SupportPolygon, EmptyAndFullySupportedPolygons)
{
    const SupportPolygonShape empty = build({});
    EXPECT_EQ(empty.numPoints, 0u);
    Vector3 nearest;
    EXPECT_EQ(getDistanceToPolygon(empty, {3, 1, 2}, kUp, 0.0f, &nearest), 999999.0f);
    expectNear(nearest, {3, 1, 2}, 0.0f);

    const SupportPolygonShape fully = build(square(), kUp, true);
    EXPECT_TRUE(fully.fullySupported);
    EXPECT_EQ(getDistanceToPolygon(fully, {30, 0, 0}, kUp, 0.0f, &nearest), 0.0f);
    expectNear(nearest, {30, 0, 0}, 0.0f);
    EXPECT_EQ(getDistanceToPolygon(fully, {30, 0, 0}, kUp, 0.0f, nullptr), 0.0f);
}

TEST(SupportPolygon, OnePointMeasuresHorizontally)
{
    const SupportPolygonShape polygon = build({{1, 0, 1}});
    ASSERT_EQ(polygon.numPoints, 1u);
    Vector3 nearest;
    EXPECT_NEAR(getDistanceToPolygon(polygon, {1.5f, 2.0f, 1.0f}, kUp, 0.0f, &nearest), 0.5f, 1e-6f);
    expectNear(nearest, {1, 2, 1});
}

TEST(SupportPolygon, SmallInputsAndDegenerateHulls)
{
    struct Case
    {
        const char* name;
        std::vector<Vector3> points;
        std::vector<Vector3> hull;
    } cases[] = {
        {"two identical points stay two", {{1, 0, 1, 7}, {1, 0, 1, 7}}, {{1, 0, 1}, {1, 0, 1}}},
        {"collinear middle dropped", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, {{0, 0, 0}, {2, 0, 0}}},
        {"coincident corner dropped", {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {1, 0, 0}}, {{0, 0, 0}, {0, 0, 1}, {1, 0, 0}}},
        {"interior point dropped", {{0, 0, 0}, {0.3f, 0, 0.3f}, {1, 0, 0}, {0, 0, 1}}, {{0, 0, 0}, {0, 0, 1}, {1, 0, 0}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const SupportPolygonShape polygon = build(c.points);
        ASSERT_EQ(polygon.numPoints, c.hull.size());
        for (size_t i = 0; i < c.hull.size(); ++i)
            expectNear(polygon.points[i], c.hull[i], 0.0f);
    }
    // Two points or fewer are copied whole, fourth components too.
    EXPECT_EQ(build({{1, 0, 1, 7}}).points[0].w, 7.0f);
}

// Up along x: the reference direction comes from z, and the hull turns
// counter-clockwise about x, so points inside measure negative.
TEST(SupportPolygon, UpAlongXBuildsFromTheZAxis)
{
    const Vector3 up{1, 0, 0};
    const SupportPolygonShape polygon = build({{0, 1, 1}, {0, -1, -1}, {0, 1, -1}, {0, -1, 1}}, up);
    ASSERT_EQ(polygon.numPoints, 4u);
    expectNear(polygon.points[0], {0, -1, -1}, 0.0f); // the first of the smallest z
    for (uint32_t i = 0; i < 4; ++i)
    {
        const Vector3& a = polygon.points[i];
        const Vector3& b = polygon.points[(i + 1) % 4];
        const Vector3& c = polygon.points[(i + 2) % 4];
        EXPECT_GT(up.dot((b - a).cross(c - b)), 0.0f) << i;
    }
    EXPECT_NEAR(getDistanceToPolygon(polygon, {5, 0, 0}, up, 0.0f, nullptr), -1.0f, 1e-6f);
}

// Random points: the hull holds only input points, turns left at every
// corner, contains every input, and each corner is needed (it lies outside
// the hull of the other corners).
TEST(SupportPolygon, ConvexHullOfRandomPointsKeepsOnlyHullCorners)
{
    for (uint32_t seed : {1u, 2u, 3u, 4u, 5u})
    {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        std::uniform_real_distribution<float> coordinate(-1.0f, 1.0f);
        std::vector<Vector3> points;
        for (int i = 0; i < 32; ++i)
            points.push_back({coordinate(random), coordinate(random) * 0.1f, coordinate(random)});
        const SupportPolygonShape polygon = build(points);
        ASSERT_GE(polygon.numPoints, 3u);
        const uint32_t n = polygon.numPoints;
        for (uint32_t i = 0; i < n; ++i)
        {
            // An input point, to the rounding of its offset from the start.
            float closest = 1e9f;
            for (const Vector3& p : points)
                closest = std::min(closest, (p - polygon.points[i]).magnitude());
            EXPECT_LT(closest, 1e-6f) << i;
            const Vector3& a = polygon.points[i];
            const Vector3& b = polygon.points[(i + 1) % n];
            const Vector3& c = polygon.points[(i + 2) % n];
            EXPECT_GT(kUp.dot((b - a).cross(c - b)), 0.0f) << i;
        }
        for (const Vector3& p : points)
            EXPECT_LE(getDistanceToPolygon(polygon, p, kUp, 0.0f, nullptr), 1e-5f);
        for (uint32_t skip = 0; skip < n; ++skip)
        {
            std::vector<Vector3> others;
            for (uint32_t i = 0; i < n; ++i)
                if (i != skip)
                    others.push_back(polygon.points[i]);
            EXPECT_GT(getDistanceToPolygon(build(others), polygon.points[skip], kUp, 0.0f, nullptr), 0.0f) << skip;
        }
    }
}

TEST(SupportPolygon, WidthAlongADirection)
{
    EXPECT_NEAR(getPolygonWidth(build(square()), {1, 0, 0}), 2.0f, 1e-6f);
    EXPECT_NEAR(getPolygonWidth(build(square()), Vector3{1, 0, 1} * 0.70710678f), 2.828427f, 1e-5f);
    EXPECT_EQ(getPolygonWidth(build({{1, 0, 1}}), {1, 0, 0}), 0.0f);
}

// A polygon read back from a state buffer with a count beyond its 32 slots
// is measured over the slots it has.
TEST(SupportPolygon, CountBeyondTheSlotsReadsOnlyTheSlots)
{
    SupportPolygonShape polygon = build(square());
    for (uint32_t i = 4; i < kMaxSupportPolygonPoints; ++i)
        polygon.points[i] = polygon.points[3];
    polygon.numPoints = 1000;
    EXPECT_NEAR(getDistanceToPolygon(polygon, {0, 0, 0}, kUp, 0.0f, nullptr), -1.0f, 1e-6f);
    EXPECT_NEAR(getPolygonWidth(polygon, {1, 0, 0}), 2.0f, 1e-6f);
}

TEST(SupportPolygon, CombinerTakesPointsOnlyWithImportance)
{
    SupportPolygonInputs inputs;
    inputs.supportPoints[2] = {5, 5, 5};
    combineSupportPoint(inputs, 2, {1, 2, 3}, 0.0f);
    expectNear(inputs.supportPoints[2], {5, 5, 5}, 0.0f);
    EXPECT_EQ(inputs.supportAmounts[2], 0.0f);
    combineSupportPoint(inputs, 2, {1, 2, 3}, 0.4f);
    expectNear(inputs.supportPoints[2], {1, 2, 3}, 0.0f);
    EXPECT_EQ(inputs.supportAmounts[2], 0.4f);
}

DynamicState massAt(const Vector3& position)
{
    DynamicState state(2.0f);
    state.setPosition(position);
    return state;
}

TEST(SupportPolygonFeedback, NoSupportWritesNothing)
{
    SupportPolygonInputs inputs;
    inputs.supportPoints[0] = {1, 0, 0};
    inputs.fullySupportedInput = 0.999f;
    SupportPolygonData data;
    data.polygon.numPoints = 3;
    SupportPolygonFeedbackOutputs outputs;
    outputs.offsetFromPolygon = {7, 7, 7};
    supportPolygonFeedback(inputs, massAt({0, 1, 0}), 1.0f, kUp, data, outputs);
    EXPECT_EQ(data.polygon.numPoints, 3u);
    EXPECT_EQ(outputs.polygonImportance, 0.0f);
    expectNear(outputs.offsetFromPolygon, {7, 7, 7}, 0.0f);
}

// Four full supports at the square's corners, the centre of mass 1 beyond
// the +x edge and 0.8 above the support centroid.
TEST(SupportPolygonFeedback, OffsetRunsFromTheEdgeToTheCentreOfMass)
{
    SupportPolygonInputs inputs;
    const std::vector<Vector3> corners = square();
    for (uint32_t i = 0; i < 4; ++i)
        combineSupportPoint(inputs, i, corners[i] + Vector3{0, 0.2f, 0}, 1.0f);
    SupportPolygonData data;
    SupportPolygonFeedbackOutputs outputs;
    supportPolygonFeedback(inputs, massAt({2, 1, 0}), 1.0f, kUp, data, outputs);
    EXPECT_EQ(data.polygon.numPoints, 4u);
    EXPECT_EQ(outputs.polygon.numPoints, 4u);
    // The output is a copy of the polygon, member by member (the record's
    // padding bytes are not part of it).
    EXPECT_EQ(std::memcmp(outputs.polygon.points, data.polygon.points, sizeof(data.polygon.points)), 0);
    EXPECT_EQ(outputs.polygon.fullySupported, data.polygon.fullySupported);
    EXPECT_EQ(outputs.polygonImportance, 1.0f);
    expectNear(outputs.offsetFromPolygon, {1, 0.8f, 0});
    EXPECT_EQ(outputs.offsetFromPolygonImportance, 1.0f);

    // Over the polygon the offset is vertical only; without a centre of mass
    // it is left as it was.
    supportPolygonFeedback(inputs, massAt({0.5f, 1, 0}), 1.0f, kUp, data, outputs);
    expectNear(outputs.offsetFromPolygon, {0, 0.8f, 0});
    outputs.offsetFromPolygon = {7, 7, 7};
    supportPolygonFeedback(inputs, massAt({2, 1, 0}), 0.0f, kUp, data, outputs);
    expectNear(outputs.offsetFromPolygon, {7, 7, 7}, 0.0f);
}

// Fully supported with one limb at 0.3: the amounts sum to 1, the centroid
// is 0.3·p, the limb's point 0.51·p, and the flag leaves no horizontal
// offset.
TEST(SupportPolygonFeedback, FullySupportedWithOnePartialLimb)
{
    SupportPolygonInputs inputs;
    const Vector3 p{2, 0, 4};
    combineSupportPoint(inputs, 1, p, 0.3f);
    inputs.fullySupportedInput = 1.0f;
    SupportPolygonData data;
    SupportPolygonFeedbackOutputs outputs;
    supportPolygonFeedback(inputs, massAt({5, 1, 5}), 1.0f, kUp, data, outputs);
    ASSERT_EQ(data.polygon.numPoints, 1u);
    EXPECT_TRUE(data.polygon.fullySupported);
    expectNear(data.polygon.points[0], p * 0.51f);
    expectNear(outputs.offsetFromPolygon, {0, 1, 0});
}

} // namespace
