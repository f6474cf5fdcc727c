/*
 * Grabs a crate with a handle body and a driven D6 joint, then checks that the held point follows
 * the handle, that releasing clears both pointers, and that the joint's axes take the motions they
 * are given. A separate test casts down to the ground through slabs with different filter words.
 * Everything lives in the global scene owned by PhysXUtils, so each test sets that scene up and
 * shuts it down again.
 */
#include "GrabHandle.h"

#include "BodyMotion.h"
#include "JointControl.h"
#include "PhysXUtils.h"

#include "platform/physics/Geometry.h"
#include "platform/physics/Joints.h"
#include "platform/physics/Material.h"
#include "platform/physics/Physics.h"
#include "platform/physics/RigidDynamic.h"
#include "platform/physics/Scene.h"
#include "platform/physics/Shape.h"

#include <gtest/gtest.h>

namespace pp = platform::physics;

namespace grab_handle_tests {

class GrabHandleTest : public testing::Test {
protected:
    void SetUp() override
    {
        PhysXUtils::Initialise();
        PhysXUtils::CreateScene();
        ASSERT_NE(PhysXUtils::GetScene(), nullptr);
        crate = PhysXUtils::CreateRigidActor(PhysXUtils::kGeometryBox, 1, pp::Transform(pp::Vec3(0.0f, 2.0f, 0.0f)),
                                             1.0f);
        ASSERT_NE(crate, nullptr);
        crate->createShape(pp::BoxGeometry{pp::Vec3(0.2f, 0.2f, 0.2f)}, *PhysXUtils::GetDefaultMaterial());
        PhysXUtils::GetScene()->addActor(*crate);
    }
    void TearDown() override
    {
        // The joint and handle go before the scene they live in. Tests that made no grab, or
        // already let go, arrive here with both pointers null.
        GrabHandles::Release(handle, joint);
        PhysXUtils::Shutdown();
    }

    void Step(int frames)
    {
        for (int i = 0; i < frames; ++i) {
            PhysXUtils::GetScene()->simulate(1.0f / 60.0f);
            PhysXUtils::GetScene()->fetchResults(true);
        }
    }

    pp::RigidActor* crate = nullptr;
    pp::RigidDynamic* handle = nullptr;
    pp::D6Joint* joint = nullptr;
};

TEST_F(GrabHandleTest, AGrabAtAPointPullsThatPointOfTheBodyOntoTheHandle)
{
    // Inside the crate but off its centre, so a grab that ignored the point and took the centre
    // would fail the checks below.
    const float grab[3] = {0.1f, 2.1f, 0.0f};
    GrabPlacement placement;
    ASSERT_TRUE(GrabHandles::PlaceAtPoint(crate, grab, nullptr, placement));
    // The point in the crate's frame: the crate sits unturned at (0, 2, 0).
    EXPECT_NEAR(placement.heldPoint[0], 0.1f, 1e-6f);
    EXPECT_NEAR(placement.heldPoint[1], 0.1f, 1e-6f);
    GrabDrive drive;
    drive.stiffness = 400.0f;
    drive.damping = 40.0f;
    ASSERT_TRUE(GrabHandles::CreateDriven(crate, placement, 0.05f, drive, handle, joint));
    ASSERT_NE(handle, nullptr);
    ASSERT_NE(joint, nullptr);
    float held[3];
    // The held point comes back in world space: the local (0.1, 0.1, 0) plus the crate's position
    // gives (0.1, 2.1, 0).
    ASSERT_TRUE(GrabHandles::HeldPoint(joint, held));
    EXPECT_NEAR(held[0], 0.1f, 1e-5f);
    EXPECT_NEAR(held[1], 2.1f, 1e-5f);

    // The handle moves a metre up: the held point follows it, against
    // gravity.
    const float up[3] = {0.1f, 3.1f, 0.0f};
    const float unturned[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    // The pose is set again before each of the 120 steps, so the handle starts every step at the
    // target whatever the joint's pull did to it in the one before.
    for (int i = 0; i < 120; ++i) {
        BodyMotion::SetDynamicPose(handle, up, unturned);
        Step(1);
    }
    ASSERT_TRUE(GrabHandles::HeldPoint(joint, held));
    EXPECT_NEAR(held[1], 3.1f, 0.05f);

    // Release takes both pointers by reference and nulls them, which makes the later call in
    // TearDown harmless. HeldPoint must then refuse the null joint.
    GrabHandles::Release(handle, joint);
    EXPECT_EQ(handle, nullptr);
    EXPECT_EQ(joint, nullptr);
    EXPECT_FALSE(GrabHandles::HeldPoint(joint, held));
}

TEST_F(GrabHandleTest, NothingIsMadeWithoutABodyAndTheOutputsStayAsTheyWere)
{
    GrabPlacement placement;
    const float grab[3] = {0.0f, 2.0f, 0.0f};
    EXPECT_FALSE(GrabHandles::PlaceAtPoint(nullptr, grab, nullptr, placement));
    EXPECT_FALSE(GrabHandles::CreateDriven(nullptr, placement, 0.05f, GrabDrive{}, handle, joint));
    EXPECT_EQ(handle, nullptr);
    EXPECT_EQ(joint, nullptr);
    // The crate is the only dynamic body. A handle created before the refusal and left behind
    // would make this 2.
    EXPECT_EQ(PhysXUtils::GetScene()->actorCount(pp::ActorTypeFlag::Dynamic), 1u);
}

TEST_F(GrabHandleTest, TheGroundCastSeesOnlyTheGrabsGround)
{
    // A static slab whose query word 3 carries the grabs' ground bit, and one
    // without it above it: the cast passes the second and stops on the first.
    const auto slab = [](float y, uint32_t word3) {
        pp::RigidActor* actor =
            PhysXUtils::CreateRigidActor(PhysXUtils::kGeometryBox, 0, pp::Transform(pp::Vec3(0.0f, y, 0.0f)), 1.0f);
        pp::Shape* shape = actor->createShape(pp::BoxGeometry{pp::Vec3(5.0f, 0.1f, 5.0f)}, *PhysXUtils::GetDefaultMaterial());
        pp::FilterData data;
        // Word 0 is the same on both slabs, so only word 3 can decide which one the cast sees.
        data.word0 = 1;
        data.word3 = word3;
        shape->setQueryFilterData(data);
        PhysXUtils::GetScene()->addActor(*actor);
    };
    slab(0.0f, 0x10000);
    slab(1.0f, 0);
    // Above both slabs and within their half width of 5.
    const float from[3] = {3.0f, 3.0f, 3.0f};
    float distance = -1.0f;
    ASSERT_TRUE(GrabHandles::CastToGround(from, 10.0f, distance));
    // The lower slab's top is at 0.1, so the distance from 3 is 2.9. Stopping on the upper slab,
    // whose top is at 1.1, would give 1.9.
    EXPECT_NEAR(distance, 2.9f, 1e-4f);
    // A reach of 2 ends at height 1: past the upper slab's top but short of the lower one. The
    // cast must therefore fail, even though it meets a slab it doesn't count.
    EXPECT_FALSE(GrabHandles::CastToGround(from, 2.0f, distance));
}

// One joint axis and the motion it is to be given and then report.
struct AxisCase {
    JointControl::Axis axis;
    JointControl::Motion motion;
};

TEST_F(GrabHandleTest, EachAxisOfTheJointTakesTheMotionItIsGiven)
{
    const float grab[3] = {0.0f, 2.0f, 0.0f};
    GrabPlacement placement;
    ASSERT_TRUE(GrabHandles::PlaceAtPoint(crate, grab, nullptr, placement));
    ASSERT_TRUE(GrabHandles::CreateDriven(crate, placement, 0.05f, GrabDrive{}, handle, joint));
    using JointControl::Axis;
    using JointControl::Motion;
    // All six axes are covered, and neighbours in the list get different motions, so a setting
    // that landed on the next axis would show up.
    const AxisCase cases[] = {{Axis::X, Motion::Locked},       {Axis::Y, Motion::Limited},
                              {Axis::Z, Motion::Free},         {Axis::Twist, Motion::Locked},
                              {Axis::Swing1, Motion::Limited}, {Axis::Swing2, Motion::Locked}};
    for (const AxisCase& c : cases) {
        JointControl::SetMotions(*joint, {c.axis}, c.motion);
        EXPECT_EQ(JointControl::GetMotion(*joint, c.axis), c.motion) << static_cast<int>(c.axis);
    }
    // Y, Z and Swing1 are not locked at this point, so the call has real changes to make.
    GrabHandles::LockAllAxes(*joint);
    for (const AxisCase& c : cases)
        EXPECT_EQ(JointControl::GetMotion(*joint, c.axis), Motion::Locked) << static_cast<int>(c.axis);
}

} // namespace grab_handle_tests
