/*
 * Feeds a move-to camera controller hand-picked time steps and checks what it writes to the
 * camera. The fixture attaches one controller to a plain camera; each test starts a blend with
 * MoveTo or RotateTo, advances it with Apply, then reads the camera's pose and the controller's
 * active flags. Time passes only through the argument of Apply, so every expected value can be
 * worked out by hand.
 */
#include "Controllers/CameraControllerMoveTo.h"

#include "Camera/Camera.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

class CameraControllerMoveToTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // No test deletes this object: once it is added, teardown leaves it to the camera's
        // DestroyControllers.
        mover = new CameraControllerMoveTo("MoveTo");
        camera.AddController(mover);
        mover->Enable();
    }
    void TearDown() override { camera.DestroyControllers(); }

    Camera camera{"Cam"};
    CameraControllerMoveTo* mover = nullptr;
};

TEST_F(CameraControllerMoveToTest, PlainBlendReachesTheTargetAtItsDuration)
{
    mover->MoveTo(Vector4(0, 0, 0, 1), Vector4(10, 0, 0, 1), 1.0f, 0.1f);
    for (int frame = 1; frame <= 10; ++frame) {
        mover->Apply(0.1f);
        if (frame == 5) {
            EXPECT_NEAR(camera.position.x, 5.0f, 1e-5f);
        }
        // After nine steps x is about 9, still 1 from the target and outside the arrival distance
        // of 0.1, so the blend must still be running.
        if (frame == 9) {
            EXPECT_TRUE(mover->positionActive);
        }
    }
    EXPECT_NEAR(camera.position.x, 10.0f, 1e-5f);
    EXPECT_EQ(camera.position.w, 1.0f);
    EXPECT_FALSE(mover->positionActive);
    mover->Apply(0.1f); // ended: the camera is no longer written
    camera.position.x = 3.0f;
    mover->Apply(0.1f);
    EXPECT_EQ(camera.position.x, 3.0f);
}

TEST_F(CameraControllerMoveToTest, FollowingTheCurrentPositionCoversAGrowingShareOfWhatRemains)
{
    mover->positionFollowsCurrent = 1;
    // The start of 99 must have no effect, because each step blends from where the camera is now:
    // x goes 0, 1, 2.8, 4.96, and the last step has t = 1 and lands on 10.
    mover->MoveTo(Vector4(99, 99, 99, 1), Vector4(10, 0, 0, 1), 1.0f, 0.0f);
    float expected = 0.0f;
    for (int frame = 1; frame <= 10; ++frame) {
        mover->Apply(0.1f);
        const float t = std::min(1.0f, 0.1f * static_cast<float>(frame));
        expected += (10.0f - expected) * t;
        EXPECT_NEAR(camera.position.x, expected, 1e-4f) << frame;
    }
    EXPECT_NEAR(camera.position.x, 10.0f, 1e-4f);
}

TEST_F(CameraControllerMoveToTest, ZeroDurationLandsAtOnce)
{
    mover->MoveTo(Vector4(0, 0, 0, 1), Vector4(4, 5, 6, 1), 0.0f, 0.0f);
    mover->Apply(0.0f); // no time yet: t = 0
    EXPECT_EQ(camera.position.x, 0.0f);
    EXPECT_TRUE(mover->positionActive);
    mover->Apply(0.016f);
    EXPECT_EQ(camera.position.x, 4.0f);
    EXPECT_EQ(camera.position.z, 6.0f);
    EXPECT_FALSE(mover->positionActive); // arrival distance 0: exactly on target
}

TEST_F(CameraControllerMoveToTest, OrientationTakesTheShorterArcAndMayNeverArrive)
{
    const Quaternion target(0, -0.70710678f, 0, -0.70710678f); // the same turn as (0, s, 0, c)
    mover->RotateTo(Quaternion(), target, 1.0f, 0.01f);
    // Twelve steps run past the one-second duration, so a flag still set afterwards cannot be a
    // blend that merely needs more time.
    for (int frame = 0; frame < 12; ++frame)
        mover->Apply(0.1f);
    EXPECT_NEAR(camera.orientation.y, 0.70710678f, 1e-4f);
    EXPECT_NEAR(camera.orientation.w, 0.70710678f, 1e-4f);
    EXPECT_TRUE(mover->orientationActive); // four-component distance stays 2

    // The same turn with the signs the blend ends on: the distance now falls below 0.01 and the
    // flag clears.
    mover->RotateTo(Quaternion(), Quaternion(0, 0.70710678f, 0, 0.70710678f), 1.0f, 0.01f);
    for (int frame = 0; frame < 10; ++frame)
        mover->Apply(0.1f);
    EXPECT_FALSE(mover->orientationActive);
}

TEST_F(CameraControllerMoveToTest, UnattachedControllerDoesNotAdvance)
{
    // Never added to a camera, so Apply must leave both the elapsed time and the active flag
    // untouched.
    CameraControllerMoveTo loose("Loose");
    loose.MoveTo(Vector4(0, 0, 0, 1), Vector4(1, 0, 0, 1), 1.0f, 0.0f);
    loose.Apply(0.5f);
    EXPECT_EQ(loose.positionElapsed, 0.0f);
    EXPECT_TRUE(loose.positionActive);
}

TEST_F(CameraControllerMoveToTest, BlendFactor)
{
    // The ratio is held within 0 to 1. A zero duration gives 0 until time has passed and 1 after,
    // never the NaN of 0 / 0.
    struct Case {
        float elapsed, duration, expected;
    } cases[] = {{0.5f, 1.0f, 0.5f}, {2.0f, 1.0f, 1.0f}, {-1.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {0.1f, 0.0f, 1.0f}};
    for (const Case& c : cases)
        EXPECT_EQ(CameraControllerMoveTo::BlendFactor(c.elapsed, c.duration), c.expected)
            << c.elapsed << " / " << c.duration;
}

} // namespace
