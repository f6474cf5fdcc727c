/*
 * Records lines into a DebugDraw buffer and reads back its arrays of starts, ends, colours and
 * tags. The tests cover the fixed capacity, the tag filter, the transform applied to points, the
 * cutting of dashes and the axes of a frame. Each buffer comes from makeBuffer with a neutral
 * transform, so recorded points equal the given ones unless a test sets its own.
 */
#include "QMRU/DebugDraw.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

using QMP::Vector3;
using QMRU::GeomUtils::DebugDraw;

const Vector3 kRed{1.0f, 0.0f, 0.0f};

// Sets the offset and rotation explicitly, since the expected coordinates in the tests depend on
// both.
std::unique_ptr<DebugDraw> makeBuffer()
{
    auto draw = std::make_unique<DebugDraw>();
    draw->offset = {};
    draw->rotation = QMP::Quat::identity();
    return draw;
}

TEST(DebugDraw, CapacityIsSixHundredFortyLines)
{
    auto draw = makeBuffer();
    for (int i = 0; i < 639; ++i)
        draw->drawLine({}, {1.0f, 0.0f, 0.0f}, kRed);
    // A cross begun with 639 lines recorded keeps its first line only.
    draw->drawPoint({5.0f, 0.0f, 0.0f}, 0.5f, kRed);
    ASSERT_EQ(draw->numLines, 640u);
    // The line that still fits is the cross's x arm: 5 - 0.5 to 5 + 0.5.
    EXPECT_FLOAT_EQ(draw->lineStarts[639].x, 4.5f);
    EXPECT_FLOAT_EQ(draw->lineEnds[639].x, 5.5f);
    // The 641st is dropped silently.
    draw->drawLine({}, {0.0f, 9.0f, 0.0f}, kRed);
    EXPECT_EQ(draw->numLines, 640u);
}

TEST(DebugDraw, TagsFilterLines)
{
    struct Case
    {
        // A line is dropped only when both tags are set and differ, as with 2 against 3; -1 on
        // either side lets it through.
        int current, filter;
        unsigned expected;
    } cases[] = {{2, 3, 0}, {3, 3, 1}, {-1, 3, 1}, {2, -1, 1}};
    for (const Case& c : cases)
    {
        auto draw = makeBuffer();
        draw->currentTag = c.current;
        draw->filterTag = c.filter;
        draw->drawLine({}, {1.0f, 0.0f, 0.0f}, kRed);
        EXPECT_EQ(draw->numLines, c.expected) << c.current << " " << c.filter;
        if (c.expected)
        {
            EXPECT_EQ(draw->lineTags[0], c.current);
        }
    }
}

TEST(DebugDraw, PointsAreMappedIntoTheViewerFrame)
{
    auto draw = makeBuffer();
    draw->offset = {10.0f, 0.0f, 0.0f};
    const float h = std::sqrt(0.5f);
    draw->rotation = {0.0f, 0.0f, h, h}; // a quarter turn about z
    draw->drawLine({1.0f, 0.0f, 0.0f}, {0.0f, 2.0f, 0.0f}, {0.2f, 0.4f, 0.6f, 7.0f});
    // Rotation comes before the offset: (1, 0, 0) turns to (0, 1, 0) and moves to (10, 1, 0),
    // while (0, 2, 0) turns to (-2, 0, 0) and ends at (8, 0, 0).
    EXPECT_NEAR(draw->lineStarts[0].x, 10.0f, 1e-6f);
    EXPECT_NEAR(draw->lineStarts[0].y, 1.0f, 1e-6f);
    EXPECT_NEAR(draw->lineEnds[0].x, 8.0f, 1e-6f);
    EXPECT_NEAR(draw->lineEnds[0].y, 0.0f, 1e-6f);
    // The colour's fourth component is not kept: 7 goes in and 0 is stored.
    EXPECT_EQ(draw->lineColours[0].w, 0.0f);
    EXPECT_FLOAT_EQ(draw->lineColours[0].z, 0.6f);
}

TEST(DebugDraw, DashPatterns)
{
    struct Case
    {
        float dash;
        // Gaps are as long as dashes, and the last dash is clipped to the line's end: with 0.4 the
        // second starts at 0.8 and stops at 1.0, not 1.2.
        float expected[2][2];
    } cases[] = {{0.3f, {{0.0f, 0.3f}, {0.6f, 0.9f}}}, {0.4f, {{0.0f, 0.4f}, {0.8f, 1.0f}}}};
    for (const Case& c : cases)
    {
        auto draw = makeBuffer();
        draw->drawDashedLine({0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, c.dash, kRed);
        // Must stop the test on a mismatch, because the loop below reads two entries.
        ASSERT_EQ(draw->numLines, 2u) << c.dash;
        for (int i = 0; i < 2; ++i)
        {
            EXPECT_NEAR(draw->lineStarts[i].y, c.expected[i][0], 1e-6f) << c.dash;
            EXPECT_NEAR(draw->lineEnds[i].y, c.expected[i][1], 1e-6f) << c.dash;
        }
    }
}

TEST(DebugDraw, FrameAxesInRedGreenBlue)
{
    auto draw = makeBuffer();
    QMRU::GeomUtils::PosQuat frame{{1.0f, 1.0f, 1.0f}, QMP::Quat::identity()};
    draw->drawFrame(frame, 0.5f);
    ASSERT_EQ(draw->numLines, 3u);
    EXPECT_FLOAT_EQ(draw->lineEnds[0].x, 1.5f);
    EXPECT_FLOAT_EQ(draw->lineColours[0].x, 1.0f);
    EXPECT_FLOAT_EQ(draw->lineEnds[1].y, 1.5f);
    EXPECT_FLOAT_EQ(draw->lineColours[1].y, 1.0f);
    EXPECT_FLOAT_EQ(draw->lineEnds[2].z, 1.5f);
    EXPECT_FLOAT_EQ(draw->lineColours[2].z, 1.0f);
}

} // namespace
