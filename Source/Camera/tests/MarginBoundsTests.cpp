/*
 * Checks the boxes computed around a tracked point and the window computed around such a box,
 * against numbers worked out by hand. The fixture publishes its own camera as the active one, and
 * the bounds take position, heading and lens from there. A screen box is computed first; an object
 * window then reads it through its source pointer. The lens spans 1.0 rad across and 1.0 / 1.5 rad
 * up, so the half angles are 1/2 and 1/3.
 */
#include "MarginBounds.h"

#include "Camera/Camera.h"
#include "CameraManager.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr float kS45 = 0.70710678f;

// Compares x, y and z only, not w. A tolerance of 0 demands exact values.
void ExpectBox(const Aabb& box, float x0, float y0, float z0, float x1, float y1, float z1, float tolerance = 1e-3f)
{
    EXPECT_NEAR(box.min.x, x0, tolerance);
    EXPECT_NEAR(box.min.y, y0, tolerance);
    EXPECT_NEAR(box.min.z, z0, tolerance);
    EXPECT_NEAR(box.max.x, x1, tolerance);
    EXPECT_NEAR(box.max.y, y1, tolerance);
    EXPECT_NEAR(box.max.z, z1, tolerance);
}

// A camera with the lens (1.0 rad, aspect 1.5) published as active.
class MarginBoundsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        camera.projection.Set(1.0f, 1.5f, 1.0f, 100.0f);
        CameraManager::GetRegistry().activeCamera = &camera;
    }
    // The registry holds a pointer to the fixture's camera, so it is reset before that camera goes
    // away.
    void TearDown() override { CameraManager::GetRegistry() = CameraManager::Registry(); }

    Camera camera{"Main Camera"};
};

TEST_F(MarginBoundsTest, ScreenBoundsSpanTheirShareOfTheViewWhateverTheRotation)
{
    ScreenMarginBounds bounds;
    bounds.trackedPoint = Vector4(3, 4, 10, 1);
    bounds.widthFraction = 0.125f;
    bounds.heightFraction = 0.125f;
    for (const Quaternion& q : {Quaternion(), Quaternion(0, kS45, 0, kS45), Quaternion(kS45, 0, 0, kS45)}) {
        camera.orientation = q;
        bounds.Compute();
        // The size follows from the distance to the point, not its depth along the view, so
        // turning the camera changes nothing. The distance is sqrt(9 + 16 + 100) = 11.18; half the
        // width is 11.18 * tan(0.125 * 0.5) = 0.6997 and half the height 11.18 * tan(0.125 / 3) =
        // 0.4661.
        ExpectBox(bounds.bounds, 2.3003f, 3.5339f, 10, 3.6997f, 4.4661f, 10, 1e-4f);
        EXPECT_EQ(bounds.bounds.min.w, 1.0f);
    }
    // The constructor's fractions give a point box.
    ScreenMarginBounds point;
    point.trackedPoint = Vector4(3, 4, 10, 0);
    point.Compute();
    ExpectBox(point.bounds, 3, 4, 10, 3, 4, 10, 0.0f);
}

TEST_F(MarginBoundsTest, MarginsWidenTheBoxAndComputeIntoLeavesBoundsAlone)
{
    ScreenMarginBounds bounds;
    bounds.trackedPoint = Vector4(1, 2, 3, 0);
    // Margins are signed offsets added to the corners, so the lower ones are negative: (1, 2, 3)
    // becomes (0, 1, 2) and (2, 3, 4).
    bounds.margins.min = Vector4(-1, -1, -1, 0);
    bounds.margins.max = Vector4(1, 1, 1, 0);
    bounds.Compute();
    ExpectBox(bounds.bounds, 0, 1, 2, 2, 3, 4, 0.0f);
    Aabb mine;
    bounds.trackedPoint = Vector4(10, 10, 10, 0);
    bounds.ComputeInto(&mine);
    ExpectBox(mine, 9, 9, 9, 11, 11, 11, 0.0f);
    ExpectBox(bounds.bounds, 0, 1, 2, 2, 3, 4, 0.0f);
}

TEST_F(MarginBoundsTest, WithoutACameraNothingGrowsFrameAfterFrame)
{
    CameraManager::GetRegistry().activeCamera = nullptr;
    ObjectFramingBounds framing;
    framing.screenBounds.trackedPoint = Vector4(1, 2, 3, 0);
    framing.screenBounds.margins.max = Vector4(1, 1, 1, 0);
    framing.objectBounds.margins.min = Vector4(-1, -1, -1, 0);
    framing.objectBounds.bounds.min = Vector4(5, 5, 5, 0); // a previous result
    // Repeating the update shows that margins start from the tracked point each time. Were they
    // added to the last result, the upper x would go 2, 3, 4.
    for (int frame = 0; frame < 3; ++frame) {
        framing.Update();
        // The screen box collapses to the tracked point plus its margins.
        ExpectBox(framing.screenBounds.bounds, 1, 2, 3, 2, 3, 4, 0.0f);
        // The object box keeps its last result as it is.
        ExpectBox(framing.objectBounds.bounds, 5, 5, 5, 0, 0, 0, 0.0f);
    }
    Aabb mine;
    mine.min = Vector4(7, 7, 7, 0);
    framing.objectBounds.ComputeInto(&mine);
    // Without a camera the caller's box is left as it was, so it must hold something usable
    // beforehand.
    EXPECT_EQ(mine.min.x, 7.0f);
}

TEST_F(MarginBoundsTest, ObjectWindowWorkedExample)
{
    camera.position = Vector4(1, 2, 5, 1);
    camera.orientation = Quaternion(0, 1, 0, 0); // facing -z
    ScreenMarginBounds source;
    source.trackedPoint = Vector4(2, 3, -10, 0);
    source.Compute(); // fractions 0: the single point
    ObjectMarginBounds window;
    window.source = &source;
    window.widthFraction = 0.85f;
    window.heightFraction = 0.85f;
    window.Compute();
    // The window is centred on the view axis at (1, 2), not on the point. The depth is 5 + 10 =
    // 15, so half the width is 15 * tan(0.85 * 0.5) = 6.789 and half the height 15 * tan(0.85 / 3)
    // = 4.368.
    ExpectBox(window.bounds, -5.789f, -2.368f, -10, 7.789f, 6.368f, -10);

    source.bounds.min = Vector4(-20, 3, -10, 0);
    source.bounds.max = Vector4(-19, 4, -9, 0);
    window.Compute();
    // The source now lies left of the window, which slides until its edge meets x -20 but keeps
    // its width. Depth is taken to the middle of the box, 14.5, giving a width of 2 * 6.5625 =
    // 13.125 and so a right edge at -6.875. In y the source already fits, so the window stays
    // centred on 2.
    ExpectBox(window.bounds, -20, -2.222f, -10, -6.875f, 6.222f, -9);
}

TEST_F(MarginBoundsTest, ObjectWindowIsWellFormedForEveryHeading)
{
    // Facing +z the camera's right is -x, and turned about y the window's
    // corners differ in z: each axis is still min <= max.
    ScreenMarginBounds source;
    source.trackedPoint = Vector4(0, 0, 10, 0);
    source.Compute();
    ObjectMarginBounds window;
    window.source = &source;
    for (const Quaternion& q : {Quaternion(), Quaternion(0, 0.38268343f, 0, 0.92387953f), Quaternion(0, 1, 0, 0)}) {
        camera.orientation = q;
        window.Compute();
        EXPECT_LE(window.bounds.min.x, window.bounds.max.x);
        EXPECT_LE(window.bounds.min.y, window.bounds.max.y);
        EXPECT_LE(window.bounds.min.z, window.bounds.max.z);
    }
    // Facing +z with the source inside: centred on the view axis.
    camera.orientation = Quaternion();
    window.Compute();
    const float half = 10.0f * std::tan(0.5f);
    // The fractions were left as constructed, which gives the full view: 5.463 across and 3.463 up
    // from the axis at depth 10.
    ExpectBox(window.bounds, -half, -10.0f * std::tan(1.0f / 3.0f), 10, half, 10.0f * std::tan(1.0f / 3.0f), 10);
}

TEST_F(MarginBoundsTest, FramingBoundsPairTheirMembers)
{
    ObjectFramingBounds framing;
    EXPECT_EQ(framing.screenBounds.widthFraction, 0.125f);
    EXPECT_EQ(framing.objectBounds.heightFraction, 0.85f);
    EXPECT_EQ(framing.objectBounds.source, &framing.screenBounds);
    camera.position = Vector4(0, 0, 0, 1);
    framing.screenBounds.trackedPoint = Vector4(0, 0, 10, 0);
    // At depth 10 the window reaches 10 * tan(0.425) = 4.53 to each side and the screen box 10 *
    // tan(0.0625) = 0.63.
    framing.Update();
    // The window at the point's depth encloses the screen box.
    EXPECT_LE(framing.objectBounds.bounds.min.x, framing.screenBounds.bounds.min.x);
    EXPECT_GE(framing.objectBounds.bounds.max.x, framing.screenBounds.bounds.max.x);
}

} // namespace
