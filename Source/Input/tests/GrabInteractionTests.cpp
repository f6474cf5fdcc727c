#include "Interactions/GrabInteraction.h"

#include "Environment/Hotspots/Hotspot.h"
#include "Interactions/InteractionCamera.h"
#include "QuietInteractionCamera.h"
#include "Interactions/InteractionList.h"
#include "PhysXUtils.h"
#include "TouchManager.h"

#include "platform/physics/Geometry.h"
#include "platform/physics/Joints.h"
#include "platform/physics/RigidDynamic.h"
#include "platform/physics/Scene.h"
#include "platform/physics/Shape.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace pp = platform::physics;

namespace {

// A grab of one body whose velocity and pushes the test sets and reads.
class BodyGrab : public GrabInteraction {
public:
    BodyGrab(const ExtendedTouchEvent& touch, pp::RigidActor* body, InteractionCamera::View& camera)
        : GrabInteraction(touch, camera), m_body(body)
    {
    }
    pp::RigidActor* GetDraggedActor() override { return m_body; }
    void GetDraggedVelocity(Vector4* out) override { *out = velocity; }
    void GetDraggedPosition(Vector4* out) override
    {
        const pp::Vec3 p = m_body ? m_body->globalPose().p : pp::Vec3();
        *out = Vector4(p.x, p.y, p.z, 1.0f);
    }
    void ApplyForce(const Vector4& force) override { forces.push_back(force); }

    Vector4 velocity;
    std::vector<Vector4> forces;

private:
    pp::RigidActor* m_body;
};

pp::RigidActor* AddStatic(const pp::Vec3& position, const pp::Vec3& halfExtents, uint32_t word0, uint32_t word3)
{
    pp::RigidActor* actor =
        PhysXUtils::CreateRigidActor(PhysXUtils::kGeometryBox, 0, pp::Transform(position), 1.0f);
    pp::Shape* shape = actor->createShape(pp::BoxGeometry{halfExtents}, *PhysXUtils::GetDefaultMaterial());
    pp::FilterData data;
    data.word0 = word0;
    data.word3 = word3;
    shape->setQueryFilterData(data);
    PhysXUtils::GetScene()->addActor(*actor);
    return actor;
}

class GrabInteractionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        PhysXUtils::Initialise();
        PhysXUtils::CreateScene();
        ASSERT_NE(PhysXUtils::GetScene(), nullptr);
        body = PhysXUtils::CreateRigidActor(PhysXUtils::kGeometryBox, 1, pp::Transform(pp::Vec3(0, 2, 0)), 1.0f);
        body->createShape(pp::BoxGeometry{pp::Vec3(0.2f, 0.2f, 0.2f)}, *PhysXUtils::GetDefaultMaterial());
        PhysXUtils::GetScene()->addActor(*body);
        touch.touchId = 9;
    }
    void TearDown() override
    {
        TouchManager::Deinitialise();
        PhysXUtils::Shutdown();
    }

    ExtendedTouchEvent touch;
    pp::RigidActor* body = nullptr;
    // The grabs' camera where a test needs none: no ray, no ground, no eye.
    InteractionCamera::View noCamera;
};

TEST_F(GrabInteractionTest, DepthEasingAcceleratesToTheSpeedCapAndBrakesOntoTheHotspot)
{
    BodyGrab grab(touch, body, noCamera);
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    PointHotspot far(origin, HotspotType::kGrabTarget);
    far.position[2] = 100.0f;
    grab.SetHotspot(&far);
    const float dt = 1.0f / 30.0f;
    float z = 0.0f;
    float previous = 0.0f;
    for (int i = 0; i < 200; ++i) {
        grab.EaseDepthToHotspot(dt, z);
        if (previous < GrabInteraction::kDepthSpeedLimit)
            EXPECT_NEAR(grab.depthSpeed - previous, 3.5f * dt, 1e-4f) << i;
        else
            EXPECT_LE(grab.depthSpeed, previous) << i;
        EXPECT_LT(grab.depthSpeed, GrabInteraction::kDepthSpeedLimit + 3.5f * dt);
        previous = grab.depthSpeed;
    }
    // A different hotspot resets the speed; the same one keeps it.
    PointHotspot near(origin, HotspotType::kGrabTarget);
    grab.SetHotspot(&far);
    EXPECT_GT(grab.depthSpeed, 0.0f);
    grab.SetHotspot(&near);
    EXPECT_EQ(grab.depthSpeed, 0.0f);

    // One metre ahead from rest: speeds up by 3.5 dt, then brakes at 3.5 and
    // settles on the hotspot without passing it by more than a step's travel.
    near.position[2] = 1.0f;
    z = 0.0f;
    float furthest = 0.0f;
    grab.EaseDepthToHotspot(dt, z);
    EXPECT_FLOAT_EQ(grab.depthSpeed, 3.5f * dt);
    bool braked = false;
    float peak = 0.0f;
    for (int i = 0; i < 300; ++i) {
        const float before = grab.depthSpeed;
        grab.EaseDepthToHotspot(dt, z);
        braked = braked || grab.depthSpeed < before;
        furthest = std::fmax(furthest, z);
        peak = std::fmax(peak, grab.depthSpeed);
    }
    EXPECT_TRUE(braked);
    // Braking starts in the step after the stopping distance first exceeds
    // the gap, so the depth may pass the hotspot by less than one step's
    // travel at the peak speed (sqrt(3.5) m/s for a 1 m gap), never more.
    EXPECT_NEAR(peak, std::sqrt(3.5f), 0.15f);
    EXPECT_LT(furthest, 1.0f + peak * dt);
    EXPECT_NEAR(z, 1.0f, 0.01f);
}

TEST_F(GrabInteractionTest, ReleaseRulePushesOnlyAnUpwardMostlyVerticalFlick)
{
    struct Case {
        Vector4 velocity;
        bool pushes;
        Vector4 force;
    } cases[] = {
        {Vector4(0, 4, 0, 0), true, Vector4(0, 0, -4, 0)},
        {Vector4(1, 4, 2, 0), true, Vector4(0, 0, -0.75f * 4 - 2, 0)},
        {Vector4(0, -4, 0, 0), false, {}},
        {Vector4(4, 4, 0, 0), false, {}},
        {Vector4(-5, 4, 0, 0), false, {}},
        {Vector4(0, 0, 3, 0), false, {}},
    };
    for (const Case& c : cases) {
        BodyGrab grab(touch, body, noCamera);
        grab.velocity = c.velocity;
        grab.OnTouchEnded();
        ASSERT_EQ(grab.forces.size(), c.pushes ? 1u : 0u) << c.velocity.x << "," << c.velocity.y;
        if (c.pushes) {
            EXPECT_EQ(grab.forces[0].x, 0.0f);
            EXPECT_EQ(grab.forces[0].y, 0.0f);
            EXPECT_FLOAT_EQ(grab.forces[0].z, c.force.z);
        }
    }
    // An ended grab lets go without a push.
    BodyGrab ended(touch, body, noCamera);
    ended.velocity = Vector4(0, 4, 0, 0);
    ended.Finish();
    ended.OnTouchEnded();
    EXPECT_TRUE(ended.forces.empty());
}

TEST_F(GrabInteractionTest, GroundDistanceAndObstacleStopSeeOnlyStaticScenery)
{
    BodyGrab grab(touch, body, noCamera);
    // Over the void.
    EXPECT_FLOAT_EQ(grab.GetGroundDistance(pp::Vec3(0, 5, 0)), 9999.9f);
    // A dynamic body below does not count; a static slab with the ground bits
    // does (top at y = 0).
    AddStatic(pp::Vec3(0, -0.5f, 0), pp::Vec3(10, 0.5f, 10), 1, 0x20000);
    EXPECT_NEAR(grab.GetGroundDistance(pp::Vec3(0, 5, 0)), 5.0f, 1e-3f);
    // A static shape without a required word-3 bit is passed by.
    AddStatic(pp::Vec3(0, 3, 0), pp::Vec3(1, 0.1f, 1), 1, 0x100000);
    EXPECT_NEAR(grab.GetGroundDistance(pp::Vec3(0, 5, 0)), 5.0f, 1e-3f);

    ASSERT_TRUE(grab.CreateJoint(body, 100.0f, 10.0f, pp::Vec3(0, 2, 0)));
    pp::Transform same(pp::Vec3(0, 2, 0));
    grab.StopAtObstacle(same);
    EXPECT_EQ(same.p, pp::Vec3(0, 2, 0));
    // A wall between the drag actor and the target: stopped 0.05 in front.
    AddStatic(pp::Vec3(0, 2, -3), pp::Vec3(2, 2, 0.5f), 0, 0);
    pp::Transform target(pp::Vec3(0, 2, -6));
    grab.StopAtObstacle(target);
    EXPECT_NEAR(target.p.z, -2.5f + 0.05f, 1e-3f);
}

TEST_F(GrabInteractionTest, DragActorPullsTheBodyAndTheTargetNeverGoesBelowTheFloorHeight)
{
    // The camera at (0, 1, 10) looking down steeply: at the drag depth (z = 0)
    // the finger's ray is far below the ground.
    struct SteepCamera final : QuietInteractionCamera {
        bool ScreenToWorldRay(float, float, Vector4* origin, Vector4* direction) override
        {
            *origin = Vector4(0.5f, 1.0f, 10.0f, 1.0f);
            *direction = Vector4(0.0f, -0.6f, -0.8f, 0.0f);
            return true;
        }
    };
    static SteepCamera camera;
    auto* grab = new BodyGrab(touch, body, camera);
    TouchManager::AddExtendedTouchEvent(grab);
    grab->constraints.driveRotationSet = true;
    grab->constraints.driveRotation = Quaternion(0, 0, 0, 2);
    ASSERT_TRUE(grab->CreateJoint(body, 200.0f, 20.0f, pp::Vec3(0, 2, 0)));
    ASSERT_NE(grab->dragActor, nullptr);
    EXPECT_TRUE(grab->dragActor->isKinematic());
    EXPECT_FLOAT_EQ(grab->dragActor->globalPose().q.w, 1.0f);
    const pp::D6JointDrive drive = grab->dragJoint->drive(pp::D6Drive::Y);
    EXPECT_EQ(drive.stiffness, 200.0f);
    EXPECT_TRUE(drive.acceleration);
    EXPECT_EQ(grab->dragJoint->motion(pp::D6Axis::Twist), pp::D6Motion::Free);

    InteractionList::Update(1.0f / 30.0f);
    Vector4 target;
    grab->GetTargetPosition(&target);
    EXPECT_FLOAT_EQ(target.x, 0.5f);
    EXPECT_FLOAT_EQ(target.y, GrabInteraction::kMinimumTargetHeight);
    EXPECT_FLOAT_EQ(target.z, 0.0f);
    // The joint draws the body towards the drag actor (gravity off the
    // picture: the drive is far stronger).
    for (int i = 0; i < 30; ++i)
        PhysXUtils::Simulate(1.0f / 60.0f);
    EXPECT_LT(body->globalPose().p.y, 1.0f);
    EXPECT_GT(body->globalPose().p.x, 0.2f);

    // Ending releases the joint and the drag actor once; the grab no longer
    // holds a target.
    InteractionList::EndAll();
    EXPECT_EQ(grab->dragActor, nullptr);
    EXPECT_EQ(grab->dragJoint, nullptr);
    grab->End();
}

} // namespace
