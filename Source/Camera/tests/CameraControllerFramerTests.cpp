/*
 * Checks the framer from its bookkeeping up to whole camera updates. The fixture supplies a camera
 * with a known lens, an active framer and a registered level box, and tests add boxes as targets.
 * Some tests call single stages, such as collecting, dropping, solving a position, clamping or
 * gliding, and compare them with values worked out from the lens angles. Others let camera.Update
 * drive the framer and look at where the camera ends up. SideDistances reads the framed set left
 * by the latest solve, so it has to follow a ComputePosition call.
 */
#include "Controllers/CameraControllerFramer.h"

#include "Camera/Camera.h"
#include "CameraManager.h"
#include "CountingNew.h"
#include "MarginBounds.h"
#include "TavGLRecorder.h"
#include "TavGraphicsDevice.h"
#include "TavRenderTarget.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

// A record whose framed box is set directly.
struct Target {
    Target(float x0, float y0, float z0, float x1, float y1, float z1)
    {
        // Written straight into the computed box, without running Compute, so the size is exact
        // and owes nothing to an active camera.
        bounds.bounds.min = Vector4(x0, y0, z0, 0);
        bounds.bounds.max = Vector4(x1, y1, z1, 0);
    }
    ObjectMarginBounds bounds; // fractions 1.0 unless a test sets them
    CameraFrameTargetRecord record;
};

Interaction* FakeInteraction()
{
    // The address of a static int serves as a non-null token, the same one on each call. There is
    // no Interaction behind it, so code run by these tests must not read through the pointer.
    static int token;
    return reinterpret_cast<Interaction*>(&token);
}

// A camera with a 1.0 rad lens rendering into a 1500 x 1000 target, facing
// -z from (0, 0, 40), with an active framer, and a large level box
// registered as the newest frame target.
class CameraControllerFramerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_target = TavRenderTarget::CreateFromExisting(nullptr, 3, 55, 56, 0);
        m_target->width = 1500;
        m_target->height = 1000;
        TavGraphicsDevice::SetRenderTarget(nullptr, m_target);
        // 57.29578 degrees is 1.0 rad. With the target's aspect of 1.5 the vertical angle is 1 /
        // 1.5 rad, so the half angles in the expectations below are 0.5 and 1/3.
        camera.SetPerspective(57.29578f, 1.0f, 100.0f);
        // Updated before the framer is attached, so this call cannot move the camera by framing.
        camera.Update(0.0f);
        camera.position = Vector4(0, 0, 40, 1);
        camera.orientation = Quaternion(0, 1, 0, 0);
        framer = CameraControllerFramer::Create();
        camera.AddController(framer);
        framer->Enable();
        // Far larger than any position the solver tests reach, so the level box stays out of the
        // way until a test shrinks it.
        level.box.min = Vector4(-1000, -1000, -1000, 0);
        level.box.max = Vector4(1000, 1000, 1000, 0);
        levelLink.target = &level;
        CameraFrameTargetLink::Register(&levelLink);
    }
    void TearDown() override
    {
        // The link is a member of the fixture and must leave the registry before it dies. The
        // controllers also go here, while the records still exist: members are destroyed in
        // reverse order, so targets would otherwise be gone before the camera.
        CameraFrameTargetLink::Unregister(&levelLink);
        camera.DestroyControllers();
        TavGraphicsDevice::ForgetRenderTargets();
        TavRenderTarget::Destroy(m_target);
    }

    Target& Add(float x0, float y0, float z0, float x1, float y1, float z1, int primary = 0)
    {
        // Held by pointer so that records and bounds keep their addresses when the vector grows;
        // the framer is given those addresses.
        targets.push_back(std::make_unique<Target>(x0, y0, z0, x1, y1, z1));
        Target& t = *targets.back();
        CameraControllerFramer::AddFrameTarget(framer, &t.record, &t.bounds, primary);
        return t;
    }

    // The smallest distance of the framed set's corners to each of the four
    // side planes of the framer's lens at the position.
    void SideDistances(const Vector4& position, float out[4])
    {
        CameraProjection lens = camera.projection;
        lens.SetFieldOfView(lens.fieldOfView * framer->fieldOfViewFraction);
        Plane planes[6];
        Frustum::Build(lens, TargetPose(position, camera.orientation), planes);
        // The first two planes are the sides and the next two bound the height; the near and far
        // planes are left out. A distance of 0 means a corner touches the plane, and a negative
        // one means it is out of view.
        for (int p = 0; p < 4; ++p) {
            out[p] = 1e30f;
            for (CameraFrameTargetRecord* record : framer->GetFramedSet()) {
                Vector4 corner;
                out[p] = std::min(out[p], CameraControllerFramer::GetNearestCornerDistance(planes[p], record, &corner));
            }
        }
    }

    TavGLRecorder gl;
    TavRenderTarget* m_target = nullptr;
    Camera camera{"Main Camera"};
    CameraControllerFramer* framer = nullptr;
    CameraFrameTarget level;
    CameraFrameTargetLink levelLink;
    std::vector<std::unique_ptr<Target>> targets;
};

TEST_F(CameraControllerFramerTest, RecordsAreLinkedOnceAndUnlinkedOnRemoval)
{
    Target t(0, 0, 0, 1, 1, 1);
    EXPECT_FALSE(CameraControllerFramer::AddFrameTarget(nullptr, &t.record, &t.bounds, 1));
    EXPECT_FALSE(CameraControllerFramer::AddFrameTarget(framer, nullptr, &t.bounds, 1));
    TargetPose pose;
    EXPECT_FALSE(CameraControllerFramer::ComputeFramingPose(framer, &pose));

    EXPECT_TRUE(CameraControllerFramer::AddFrameTarget(framer, &t.record, &t.bounds, 0));
    EXPECT_FALSE(CameraControllerFramer::ComputeFramingPose(framer, &pose)); // no primary yet
    EXPECT_FALSE(pose.HasPosition());
    // Adding a known record again with the primary flag promotes it: the call succeeds and the
    // record still counts once in targets.
    EXPECT_TRUE(CameraControllerFramer::AddFrameTarget(framer, &t.record, &t.bounds, 1));
    EXPECT_EQ(framer->targets.GetCount(), 1u);
    EXPECT_EQ(framer->primaryTargets.GetCount(), 1u);
    EXPECT_TRUE(CameraControllerFramer::ComputeFramingPose(framer, &pose));
    EXPECT_TRUE(pose.HasPosition());

    // Even with a primary target, there is no pose without a registered frame target.
    CameraFrameTargetLink::Unregister(&levelLink); // no frame target: nothing
    TargetPose none;
    EXPECT_FALSE(CameraControllerFramer::ComputeFramingPose(framer, &none));
    CameraFrameTargetLink::Register(&levelLink);

    EXPECT_FALSE(CameraControllerFramer::RemoveFrameTarget(framer, nullptr));
    EXPECT_TRUE(CameraControllerFramer::RemoveFrameTarget(framer, &t.record));
    EXPECT_EQ(t.record.data, nullptr);
    EXPECT_TRUE(framer->targets.IsEmpty());
    EXPECT_TRUE(framer->primaryTargets.IsEmpty());
}

TEST_F(CameraControllerFramerTest, WideTargetIsFramedByTheSidePlanes)
{
    Target& wide = Add(-10, 0, 0, 10, 0.1f, 0, 1);
    Vector4 position = camera.position;
    framer->ComputePosition(camera, nullptr, &wide.record, &position);
    EXPECT_NEAR(position.x, 0.0f, 1e-4f);
    // Half the width over the tangent of the half angle: 10 / tan(0.5) is about 18.3. The height
    // needs just 0.05 / tan(1/3), about 0.14, so the sides decide the depth.
    EXPECT_NEAR(position.z, 10.0f / std::tan(0.5f), 1e-3f);
    EXPECT_NEAR(position.y, 0.05f, 1e-4f); // the vertical solution's height
    EXPECT_EQ(position.w, 1.0f);
    float d[4];
    SideDistances(position, d);
    EXPECT_NEAR(d[0], 0.0f, 1e-3f);
    EXPECT_NEAR(d[1], 0.0f, 1e-3f);
    EXPECT_GT(d[2], 0.0f); // the vertical planes have room
    EXPECT_GT(d[3], 0.0f);
}

TEST_F(CameraControllerFramerTest, TallTargetMovesTheHorizontalSolutionBackToTheVerticalDepth)
{
    Target& tall = Add(2, -10, -5, 2.1f, 10, -5, 1);
    Vector4 position = camera.position;
    framer->ComputePosition(camera, nullptr, &tall.record, &position);
    EXPECT_NEAR(position.x, 2.05f, 1e-4f);
    EXPECT_NEAR(position.y, 0.0f, 1e-4f);
    // The height decides here: 10 / tan(1/3) is about 28.9 in front of the box at z -5, while the
    // width of 0.1 would need less than 0.1. The narrow axis must take over that depth and still
    // be centred, at x 2.05.
    EXPECT_NEAR(position.z, -5.0f + 10.0f / std::tan(1.0f / 3.0f), 1e-3f);
    float d[4];
    SideDistances(position, d);
    EXPECT_NEAR(d[2], 0.0f, 1e-3f);
    EXPECT_NEAR(d[3], 0.0f, 1e-3f);
    EXPECT_GT(d[0], 0.0f);
    EXPECT_GT(d[1], 0.0f);
}

TEST_F(CameraControllerFramerTest, SeveralTargetsAllStayInView)
{
    Target& primary = Add(0, 0, 0, 1, 1, 1, 1);
    Add(-6, 2, -3, -5, 4, -2);
    Add(3, -4, 2, 4, -3, 3);
    Vector4 position = camera.position;
    framer->ComputePosition(camera, nullptr, &primary.record, &position);
    float d[4];
    SideDistances(position, d);
    // The small negative tolerance admits a corner that touches its plane but for rounding.
    for (float distance : d)
        EXPECT_GT(distance, -1e-3f);
    // One pair of planes touches.
    const bool sides = std::fabs(d[0]) < 1e-3f && std::fabs(d[1]) < 1e-3f;
    // Both planes of a pair have to touch: one alone would mean the set is off centre, and none
    // that the camera stands farther back than it needs to.
    const bool vertical = std::fabs(d[2]) < 1e-3f && std::fabs(d[3]) < 1e-3f;
    EXPECT_TRUE(sides || vertical);
}

TEST_F(CameraControllerFramerTest, DropsTheTargetFarthestBeyondThePrimaryButNeverThePrimaryOrAnInteractions)
{
    Target& primary = Add(0, 0, 0, 0.5f, 0.5f, 0.5f, 1);
    Target& left = Add(-5, 0, 0, -4.5f, 0.5f, 0.5f);
    Target& right = Add(30, 0, 0, 30.5f, 0.5f, 0.5f);
    const auto& set = framer->GetFramedSet();
    // Collecting puts the primary first, which the index checks below rely on. The left box
    // reaches 5 beyond the primary's edge at 0, the right one 30 beyond its edge at 0.5.
    framer->CollectTargets(&primary.record);
    ASSERT_EQ(set.GetCount(), 3u);
    // The right one lies farther beyond the primary: it goes first.
    EXPECT_TRUE(framer->DropOutermostTarget(camera, &primary.record));
    ASSERT_EQ(set.GetCount(), 2u);
    EXPECT_EQ(set[1], &left.record);
    EXPECT_TRUE(framer->DropOutermostTarget(camera, &primary.record));
    EXPECT_EQ(set.GetCount(), 1u);
    EXPECT_FALSE(framer->DropOutermostTarget(camera, &primary.record)); // never the primary
    EXPECT_EQ(set[0], &primary.record);

    // An interaction's record is kept: the other side goes instead.
    right.record.interaction = FakeInteraction();
    // Collecting again brings back the dropped records. Now the left one goes although it reaches
    // less far, and the next drop fails because just the primary and the interaction's record
    // remain.
    framer->CollectTargets(&primary.record);
    EXPECT_TRUE(framer->DropOutermostTarget(camera, &primary.record));
    ASSERT_EQ(set.GetCount(), 2u);
    EXPECT_EQ(set[1], &right.record);
    EXPECT_FALSE(framer->DropOutermostTarget(camera, &primary.record));

    // A level box the first solution leaves: targets are dropped, the kept
    // ones stay, and the position ends inside the box.
    level.box.min = Vector4(-50, -50, -100, 0);
    // With the left box dropped, the kept pair still spans 30.5, which needs about 15.25 /
    // tan(0.5) = 27.9 units of distance. That is beyond the front limit of 25, so dropping alone
    // is not enough and the position must be clamped as well.
    level.box.max = Vector4(50, 50, 25, 0);
    Vector4 position = camera.position;
    framer->ComputePosition(camera, &level.box, &primary.record, &position);
    ASSERT_EQ(set.GetCount(), 2u);
    EXPECT_EQ(set[0], &primary.record);
    EXPECT_EQ(set[1], &right.record);
    EXPECT_TRUE(level.box.Contains(position));
    // Without its interaction the right record may be dropped too, so the count is no longer
    // fixed; the primary must still come first.
    right.record.interaction = nullptr;
    position = camera.position;
    framer->ComputePosition(camera, &level.box, &primary.record, &position);
    EXPECT_EQ(set[0], &primary.record);
    EXPECT_TRUE(level.box.Contains(position));
}

TEST_F(CameraControllerFramerTest, InteractionPrimaryFramesOnlyRecordsThatAskToStay)
{
    Target& stays = Add(1, 0, 0, 2, 1, 1);
    Add(3, 0, 0, 4, 1, 1);
    // Added last on purpose: the set must begin with the primary whatever the order of adding.
    Target& primary = Add(0, 0, 0, 1, 1, 1, 1);
    stays.record.includeDuringInteraction = 1;
    framer->CollectTargets(&primary.record);
    EXPECT_EQ(framer->GetFramedSet().GetCount(), 3u);
    // The same three records are collected again, so the missing one is due to the primary's
    // interaction alone.
    primary.record.interaction = FakeInteraction();
    framer->CollectTargets(&primary.record);
    ASSERT_EQ(framer->GetFramedSet().GetCount(), 2u);
    EXPECT_EQ(framer->GetFramedSet()[0], &primary.record);
    EXPECT_EQ(framer->GetFramedSet()[1], &stays.record);
}

TEST_F(CameraControllerFramerTest, ClampedPositionsStayInsideTheBox)
{
    Aabb box;
    box.min = Vector4(-10, 0, 5, 0);
    box.max = Vector4(10, 8, 30, 0);
    struct Case {
        const char* name;
        Vector4 start;
        float expectedX;
    } cases[] = {
        {"left", Vector4(-25, 4, 10, 1), -10},
        {"right", Vector4(25, 4, 10, 1), 10},
        {"below and in front", Vector4(0, -5, 1, 1), 0},
        {"above and behind", Vector4(3, 20, 50, 1), 3},
        {"everywhere out", Vector4(-40, -40, -40, 1), -10},
    };
    for (bool interaction : {false, true}) {
        // Two of the cases start within the box's x range, at 0 and 3, and must keep that x while
        // the other axes are pulled in. The remaining axes are covered by Contains.
        for (const Case& c : cases) {
            Vector4 position = c.start;
            framer->ClampToBounds(camera, box, interaction, &position);
            EXPECT_TRUE(box.Contains(position)) << c.name;
            EXPECT_NEAR(position.x, c.expectedX, 1e-4f) << c.name;
        }
    }
}

TEST_F(CameraControllerFramerTest, GlideAcceleratesCapsAndBrakesWithoutOvershoot)
{
    framer->acceleration = 3.0f;
    framer->maxSpeed = 5.0f;
    camera.position = Vector4(0, 0, 0, 1);
    // Duration and arrival distance are 0 because the glide is governed by speed. The second
    // argument of InterpolatePosition acts as the time step here: the loop passes 0.1 on each call
    // and expects 0.1 s of motion, not a blend at a total elapsed time.
    framer->MoveTo(camera.position, Vector4(10, 0, 0, 1), 0.0f, 0.0f);
    bool braking = false;
    float previousX = 0.0f;
    int steps = 0;
    while (camera.position.x < 10.0f - 1e-5f && steps < 200) {
        // Taken before the step, since the expected speed follows from the state the framer
        // started the step with.
        const float v = framer->speed;
        const float d = 10.0f - camera.position.x;
        framer->InterpolatePosition(&camera.position, 0.1f);
        ++steps;
        // The braking distance is v^2 / (2 * 3). The speed reaches the cap of 5 on step 17, where
        // that distance is 4.17. After step 20 the camera is at x 6.08 with 3.92 to go, so step 21
        // is the first to brake, down to about 4.68.
        const bool inside = d < v * v / 6.0f; // inside the braking distance
        braking |= inside;
        if (!braking) {
            // From rest: 3t, capped at 5.
            EXPECT_NEAR(framer->speed, std::min(5.0f, 0.3f * steps), 1e-4f) << steps;
        } else if (inside) {
            // Decelerating by v^2 / 2d, never past the target in one step.
            EXPECT_NEAR(framer->speed, std::min(std::max(0.0f, v - v * v / (2.0f * d) * 0.1f), d / 0.1f), 1e-4f)
                << steps;
        } else {
            // Once braking has begun, a step can find itself just outside the braking distance
            // again and speed up a little. The last term, d / 0.1, keeps it from passing the
            // target.
            EXPECT_NEAR(framer->speed, std::min({5.0f, v + 0.3f, d / 0.1f}), 1e-4f) << steps;
        }
        EXPECT_LE(framer->speed, 5.0f);
        EXPECT_LE(camera.position.x, 10.0f + 1e-5f) << steps;
        EXPECT_GE(camera.position.x, previousX);
        EXPECT_NEAR(camera.velocity.x, framer->speed, 1e-5f);
        previousX = camera.position.x;
    }
    EXPECT_TRUE(braking);
    EXPECT_NEAR(camera.position.x, 10.0f, 1e-5f);
    EXPECT_LT(steps, 200);
    // On the target: speed 0 and the orientation snaps to its target.
    framer->positionTarget = camera.position;
    // Start and target both equal the camera's position, so no distance is left and the speed must
    // fall to 0.
    framer->positionStart = camera.position;
    framer->orientationTarget = Quaternion(0, 0.70710678f, 0, 0.70710678f);
    framer->InterpolatePosition(&camera.position, 0.1f);
    EXPECT_EQ(framer->speed, 0.0f);
    Quaternion q;
    framer->InterpolateOrientation(&q, 0.1f);
    EXPECT_EQ(q.y, framer->orientationTarget.y);
}

TEST_F(CameraControllerFramerTest, SnapLandsExactlyOnTheFramingPose)
{
    Add(-3, 0, -2, 3, 2, 2, 1);
    framer->snapToTarget = 1;
    TargetPose expected;
    // The expected pose is taken before the update moves the camera. The comparisons are exact,
    // without tolerance, because snapping should copy the pose and not approach it.
    ASSERT_TRUE(CameraControllerFramer::ComputeFramingPose(framer, &expected));
    camera.Update(0.1f);
    EXPECT_EQ(camera.position.x, expected.position.x);
    EXPECT_EQ(camera.position.y, expected.position.y);
    EXPECT_EQ(camera.position.z, expected.position.z);
    EXPECT_EQ(camera.position.w, 1.0f);
    EXPECT_EQ(camera.orientation.y, expected.rotation.y);
    EXPECT_EQ(camera.orientation.w, expected.rotation.w);
}

TEST_F(CameraControllerFramerTest, HeadingIsFixedAndTiltedByTheFrameTarget)
{
    Target& primary = Add(-1, -1, -1, 1, 1, 1, 1);
    for (float tilt : {0.0f, 0.25f}) {
        level.tiltFactor = tilt;
        TargetPose pose;
        framer->ComputePose(camera, level, &primary.record, &pose);
        Vector4 forward;
        RotateForwardByQuaternion(pose.rotation, &forward);
        // The tilt is a share of the vertical field of view: 0.25 of 1 / 1.5 rad is about 0.167
        // rad, upwards. The heading keeps x at 0 either way.
        const float pitch = 1.0f / 1.5f * tilt;
        EXPECT_NEAR(forward.x, 0.0f, 1e-5f) << tilt;
        EXPECT_NEAR(forward.y, std::sin(pitch), 1e-5f) << tilt;
        EXPECT_NEAR(forward.z, -std::cos(pitch), 1e-5f) << tilt;
    }
}

TEST_F(CameraControllerFramerTest, GlideFollowsTheFramingPoseFrameByFrame)
{
    framer->acceleration = 3.0f;
    framer->maxSpeed = 5.0f;
    Add(-3, 0, -2, 3, 2, 2, 1);
    TargetPose goal;
    ASSERT_TRUE(CameraControllerFramer::ComputeFramingPose(framer, &goal));
    float previous = 1e30f;
    // 300 frames make 10 s, or 50 units at top speed. Speeding up and braking cost about 4.2 units
    // each, which still covers the way from z 40 to a box near the origin.
    for (int frame = 0; frame < 300; ++frame) {
        camera.Update(1.0f / 30.0f);
        const float dx = camera.position.x - goal.position.x, dz = camera.position.z - goal.position.z;
        const float distance = std::sqrt(dx * dx + dz * dz);
        // The distance may not grow from one frame to the next, which would show an overshoot or a
        // goal that shifts as the camera moves.
        EXPECT_LE(distance, previous + 1e-4f) << frame;
        previous = distance;
    }
    EXPECT_NEAR(camera.position.z, goal.position.z, 1e-3f);
    EXPECT_NEAR(camera.orientation.y, goal.rotation.y, 1e-3f);
}

TEST_F(CameraControllerFramerTest, DraggedObjectInTheMiddleOfTheViewGivesNoSpeedFactor)
{
    // The camera at (0, 0, 40) faces -z: a box centred on the view axis.
    Target& dragged = Add(-1, -1, 9, 1, 1, 11, 1);
    dragged.bounds.widthFraction = 0.85f;
    dragged.bounds.heightFraction = 0.85f;
    // A value the function would not return, so the check after the two refusals shows that it
    // left the output alone.
    float factor = -1.0f;
    EXPECT_FALSE(framer->GetInteractionSpeedFactor(&factor)); // no interaction
    dragged.record.interaction = FakeInteraction();
    EXPECT_FALSE(framer->GetInteractionSpeedFactor(&factor)); // centred
    EXPECT_EQ(factor, -1.0f);

    // Off to the side by a small angle: a factor between 0 and 1.
    dragged.bounds.bounds.min.x = 0.5f;
    dragged.bounds.bounds.max.x = 2.5f;
    ASSERT_TRUE(framer->GetInteractionSpeedFactor(&factor));
    const float angle = std::atan(1.5f / 30.0f);
    // The box centre is 1.5 to the side at a depth of 30, an angle of about 0.05 rad. The window
    // takes 0.85 of the 1.0 rad lens, and twice the angle over the remaining 0.15 gives about
    // 0.67.
    EXPECT_NEAR(factor, 2.0f * angle / (1.0f * 0.15f), 1e-3f);
    // Far off: capped at 1, and the glide moves at half the top speed.
    dragged.bounds.bounds.min.x = 30.0f;
    // Centred at x 31, about 0.8 rad off the axis, the ratio would be above 10 without the cap.
    dragged.bounds.bounds.max.x = 32.0f;
    ASSERT_TRUE(framer->GetInteractionSpeedFactor(&factor));
    EXPECT_EQ(factor, 1.0f);
    framer->maxSpeed = 4.0f;
    framer->MoveTo(camera.position, Vector4(0, 0, 0, 1), 0.0f, 0.0f);
    framer->InterpolatePosition(&camera.position, 0.1f);
    // Half of 4, reached in a single step from rest: the interaction's glide does not ramp up.
    EXPECT_NEAR(framer->speed, 2.0f, 1e-6f);
}

// A finger holding the dragged thing still stops the glide where it is: the
// held thing follows the ray through the finger, so every move of the camera
// would carry it along. The finger moving again lets the glide go on.
TEST_F(CameraControllerFramerTest, AStillFingerOnTheDraggedThingStopsTheGlide)
{
    // Far enough to the side for a speed factor of 1, so a speed of 0 below comes from the still
    // finger and not from a centred box.
    Target& dragged = Add(30, -1, 9, 32, 1, 11, 1);
    dragged.bounds.widthFraction = 0.85f;
    dragged.bounds.heightFraction = 0.85f;
    dragged.record.interaction = FakeInteraction();
    framer->acceleration = 3.0f;
    framer->maxSpeed = 4.0f;
    const Vector4 start = camera.position;
    const Quaternion heading = camera.orientation;
    // An eighth of a turn about y, well away from the camera's half turn, so any rotation towards
    // it would show.
    const Quaternion turned(0.0f, 0.38268343f, 0.0f, 0.92387953f);

    dragged.record.heldStill = 1;
    framer->MoveTo(camera.position, Vector4(0, 0, 0, 1), 0.0f, 0.0f);
    framer->RotateTo(camera.orientation, turned, 0.0f, 0.0f);
    framer->InterpolatePosition(&camera.position, 0.1f);
    framer->InterpolateOrientation(&camera.orientation, 0.1f);
    EXPECT_EQ(framer->speed, 0.0f);
    EXPECT_EQ(camera.position.x, start.x);
    EXPECT_EQ(camera.position.y, start.y);
    EXPECT_EQ(camera.position.z, start.z);
    // The speed is 0 here too, but the camera is not at its target, so the orientation must stay
    // put and not snap as it does on arrival.
    EXPECT_NEAR(camera.orientation.y, heading.y, 1e-6f);
    EXPECT_NEAR(camera.orientation.w, heading.w, 1e-6f);

    // Still, but held by no interaction (a camera state's record): the glide
    // goes on.
    dragged.record.interaction = nullptr;
    framer->InterpolatePosition(&camera.position, 0.1f);
    // The ordinary ramp from rest: 3 * 0.1, not the interaction's immediate half speed.
    EXPECT_NEAR(framer->speed, 0.3f, 1e-6f);

    // The finger moves: the interaction's glide, at half the top speed.
    camera.position = start;
    dragged.record.interaction = FakeInteraction();
    dragged.record.heldStill = 0;
    framer->MoveTo(camera.position, Vector4(0, 0, 0, 1), 0.0f, 0.0f);
    framer->InterpolatePosition(&camera.position, 0.1f);
    EXPECT_NEAR(framer->speed, 2.0f, 1e-6f);
    // The target lies straight along z, so 2.0 for 0.1 s takes 0.2 off z.
    EXPECT_NEAR(camera.position.z, start.z - 0.2f, 1e-4f);
}

TEST_F(CameraControllerFramerTest, WarmFramerAllocatesNothing)
{
    framer->acceleration = 3.0f;
    framer->maxSpeed = 5.0f;
    for (int i = 0; i < 10; ++i)
        Add(-1.0f + i, 0, -1, 0.0f + i, 1, 0, i == 0 ? 1 : 0);
    auto frame = [&](int n) {
        for (size_t i = 0; i < targets.size(); ++i) {
            // Each box bobs with its own phase, so the solver gets a new problem every frame and
            // cannot pass by doing nothing.
            const float s = std::sin(0.1f * static_cast<float>(n) + static_cast<float>(i));
            targets[i]->bounds.bounds.min.y = s;
            targets[i]->bounds.bounds.max.y = s + 1.0f;
        }
        camera.Update(1.0f / 30.0f);
    };
    // The warm-up frames let the containers grow to ten targets; the counter is read after them,
    // so that growth is not counted.
    for (int n = 0; n < 5; ++n)
        frame(n);
    const uint64_t before = TavTest::newCalls();
    // The working array comes from the engine heap, which the counter does
    // not see: it must keep its storage.
    const void* storage = framer->GetFramedSet().GetData();
    for (int n = 5; n < 65; ++n)
        frame(n);
    EXPECT_EQ(TavTest::newCalls() - before, 0u);
    EXPECT_EQ(framer->GetFramedSet().GetData(), storage);
    // Shows that the measured frames really collected all ten targets.
    EXPECT_EQ(framer->GetFramedSet().GetCount(), 10u);
}

} // namespace
