/*
 * Feeds hand-made poses to a joint tracker and checks the position, orientation and velocity it
 * reports. Each update with a positive time step puts one velocity into a ten-slot history, and
 * the reported velocity is the sum of the slots over ten. It therefore ramps up while the history
 * fills, and a single jump lingers for ten updates. The last test takes the bone-bound path with
 * null arguments.
 */
#include "JointTracker.h"

#include <gtest/gtest.h>

namespace {

constexpr float kTrackerStep = 0.5f;

TEST(JointTracker, FirstUpdateMeasuresTheJumpFromTheOriginAndKeepsItForTenUpdates)
{
    JointTracker tracker;
    EXPECT_FALSE(tracker.IsBound());
    // One metre up in the first half second: 2 m/s in the first slot, the
    // other nine empty.
    tracker.UpdateFromPose(QMP::Vector3(0.0f, 1.0f, 0.0f), QMP::Quat::identity(), kTrackerStep);
    // 2 / 10 = 0.2: the divisor is ten even when only one slot is filled.
    EXPECT_FLOAT_EQ(tracker.GetVelocity().y, 0.2f);
    EXPECT_FLOAT_EQ(tracker.GetPosition().w, 1.0f);
    // Standing still for nine more updates: the jump stays in the history.
    for (int i = 0; i < 9; ++i) {
        tracker.UpdateFromPose(QMP::Vector3(0.0f, 1.0f, 0.0f), QMP::Quat::identity(), kTrackerStep);
        EXPECT_FLOAT_EQ(tracker.GetVelocity().y, 0.2f) << "update " << i + 2;
    }
    // The eleventh update overwrites it.
    tracker.UpdateFromPose(QMP::Vector3(0.0f, 1.0f, 0.0f), QMP::Quat::identity(), kTrackerStep);
    EXPECT_FLOAT_EQ(tracker.GetVelocity().y, 0.0f);
}

TEST(JointTracker, VelocityIsTheSumOverTenBeforeTheHistoryFills)
{
    JointTracker tracker;
    // Moving 0.5 m in x every half second (1 m/s) from x = 0.
    for (int i = 1; i <= 4; ++i) {
        tracker.UpdateFromPose(QMP::Vector3(0.5f * static_cast<float>(i), 0.0f, 0.0f), QMP::Quat::identity(), kTrackerStep);
        EXPECT_FLOAT_EQ(tracker.GetVelocity().x, static_cast<float>(i) / 10.0f) << "after " << i << " updates";
    }
    for (int i = 5; i <= 12; ++i)
        tracker.UpdateFromPose(QMP::Vector3(0.5f * static_cast<float>(i), 0.0f, 0.0f), QMP::Quat::identity(), kTrackerStep);
    // Twelve updates have wrapped round the ten slots, each now holding 1 m/s, so the reading is
    // at last the true speed.
    EXPECT_FLOAT_EQ(tracker.GetVelocity().x, 1.0f);
}

TEST(JointTracker, WithoutTimePassingPositionAndOrientationMoveButNotTheVelocity)
{
    const QMP::Quat turned(0.0f, 0.70710677f, 0.0f, 0.70710677f);
    // Zero would divide by zero and a negative step would turn the velocity round, so neither may
    // enter the history.
    for (const float dt : {0.0f, -0.1f}) {
        JointTracker tracker;
        tracker.UpdateFromPose(QMP::Vector3(1.0f, 0.0f, 0.0f), QMP::Quat::identity(), kTrackerStep);
        const float before = tracker.GetVelocity().x;
        tracker.UpdateFromPose(QMP::Vector3(3.0f, 2.0f, 1.0f), turned, dt);
        EXPECT_FLOAT_EQ(tracker.GetPosition().x, 3.0f) << "dt " << dt;
        EXPECT_FLOAT_EQ(tracker.GetPosition().z, 1.0f) << "dt " << dt;
        EXPECT_FLOAT_EQ(tracker.GetOrientation().y, turned.y) << "dt " << dt;
        EXPECT_FLOAT_EQ(tracker.GetVelocity().x, before) << "dt " << dt;
        EXPECT_TRUE(std::isfinite(tracker.GetVelocity().y)) << "dt " << dt;
        // The next real step measures from the refreshed position.
        tracker.UpdateFromPose(QMP::Vector3(3.5f, 2.0f, 1.0f), turned, kTrackerStep);
        // From x = 3.0 to 3.5 in half a second is 1 m/s, which adds 0.1. Measured from the older x
        // = 1.0 it would be 5 m/s and add 0.5.
        EXPECT_FLOAT_EQ(tracker.GetVelocity().x, before + 0.1f) << "dt " << dt;
    }
}

TEST(JointTracker, AnUnboundTrackerReadsNothing)
{
    JointTracker tracker;
    EXPECT_FALSE(tracker.Bind(nullptr, "Hip"));
    tracker.Update(nullptr, kTrackerStep);
    // The failed Bind leaves no bone, and the null Update leaves the pose at the origin with the
    // identity rotation.
    EXPECT_EQ(tracker.GetBoneIndex(), JointTracker::kNoBone);
    EXPECT_FLOAT_EQ(tracker.GetPosition().x, 0.0f);
    EXPECT_FLOAT_EQ(tracker.GetOrientation().w, 1.0f);
}

} // namespace
