#include "BipedWorld.h"

#include "CharacterController.h"

#include "platform/physics/Actor.h"
#include "platform/physics/RigidDynamic.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

namespace pp = platform::physics;

constexpr float kStep = 1.0f / 60.0f;
// A capsule of 1.05 m, 0.2 m radius, 0.25 m step (the defaults in
// centimetres, scaled to metres).
constexpr float kScale = 0.01f;

// A capsule controller that records what it is made with and asked to do,
// with a real kit actor and shape so filter data can be read back.
class RecordingCapsule final : public pp::CapsuleController {
public:
    RecordingCapsule(pp::RigidDynamic* body, const pp::Vec3& centre) : m_body(body), m_centre(centre) {}
    void release() override
    {
        m_body->release();
        delete this;
    }
    uint8_t move(const pp::Vec3& displacement, float, float, const pp::ControllerFilters& filters) override
    {
        moves.push_back(displacement);
        moveData.push_back(filters.filterData ? *filters.filterData : pp::FilterData{});
        moveFlags.push_back(filters.filterFlags);
        m_centre = m_centre + displacement;
        return 0;
    }
    bool setPosition(const pp::Vec3& centre) override
    {
        m_centre = centre;
        return true;
    }
    pp::Vec3 position() const override { return m_centre; }
    pp::Vec3 footPosition() const override { return m_centre; }
    void setRadius(float) override {}
    float radius() const override { return 0.0f; }
    void setHeight(float) override {}
    float height() const override { return 0.0f; }
    void resize(float) override {}
    void setStepOffset(float) override {}
    float stepOffset() const override { return 0.0f; }
    void setContactOffset(float) override {}
    float contactOffset() const override { return 0.0f; }
    void setSlopeLimit(float) override {}
    float slopeLimit() const override { return 0.0f; }
    void setUpDirection(const pp::Vec3&) override {}
    pp::Vec3 upDirection() const override { return {0.0f, 1.0f, 0.0f}; }
    pp::RigidDynamic* actor() const override { return m_body; }
    void state(pp::ControllerState& out) const override { out = pp::ControllerState{}; }

    std::vector<pp::Vec3> moves;
    std::vector<pp::FilterData> moveData;
    std::vector<uint16_t> moveFlags;

private:
    pp::RigidDynamic* m_body;
    pp::Vec3 m_centre;
};

class RecordingManager final : public pp::ControllerManager {
public:
    void release() override {}
    pp::CapsuleController* createController(const pp::CapsuleControllerDesc& desc) override
    {
        descs.push_back(desc);
        pp::RigidDynamic* body = PhysXUtils::GetPhysics()->createRigidDynamic(pp::Transform{desc.position});
        body->createShape(pp::CapsuleGeometry{desc.radius, 0.5f * desc.height}, *desc.material);
        capsule = new RecordingCapsule(body, desc.position);
        return capsule;
    }
    uint32_t controllerCount() const override { return capsule ? 1u : 0u; }
    pp::CapsuleController* controller(uint32_t) const override { return capsule; }

    std::vector<pp::CapsuleControllerDesc> descs;
    RecordingCapsule* capsule = nullptr;
};

class ControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TavKinetra::Initialise(nullptr);
        TavKinetra::CreatePhysicsScene();
        ground = kinetratesting::CreateGround();
        ASSERT_NE(ground, nullptr);
    }
    void TearDown() override
    {
        controller.reset();
        if (ground)
            ground->release();
        PhysXUtils::DestroyScene();
        TavKinetra::Shutdown();
    }
    // A capsule controller standing at `foot`.
    void Make(const QMP::Vector3& foot)
    {
        controller = std::make_unique<PhysicsCharacterController>();
        controller->SetPosition(foot);
        ASSERT_EQ(controller->Initialise(nullptr, PhysXUtils::GetKinetraScene(), PhysXUtils::GetControllerManager(),
                                         PhysXUtils::GetDefaultMaterial(), kScale),
                  1);
        EXPECT_EQ(controller->Initialise(nullptr, PhysXUtils::GetKinetraScene(),
                                         PhysXUtils::GetControllerManager(), PhysXUtils::GetDefaultMaterial(), kScale),
                  0)
            << "a second capsule";
        // The scene's query structures take the new actors at a step.
        PhysXUtils::Simulate(kStep);
    }
    pp::RigidActor* AddBox(const pp::Vec3& centre, const pp::Vec3& halfExtents, bool dynamic)
    {
        pp::RigidActor* box = PhysXUtils::CreateRigidActor(PhysXUtils::kGeometryBox, dynamic ? 1 : 0,
                                                           pp::Transform{centre}, 10.0f);
        pp::Shape* shape = box->createShape(pp::BoxGeometry{halfExtents}, *PhysXUtils::GetDefaultMaterial());
        shape->setSimulationFilterData({4, 1, 0, 0});
        shape->setQueryFilterData({4, 1, 0, 0});
        PhysXUtils::GetScene()->addActor(*box);
        return box;
    }

    pp::RigidActor* ground = nullptr;
    std::unique_ptr<PhysicsCharacterController> controller;
};

// On flat ground the contact time grows by dt each step; the first step in
// the air sets 0 and the next -dt.
TEST_F(ControllerTest, GroundContactTimeCountsUpOnTheGroundAndDownInTheAir)
{
    // A little above the ground: a sweep starting in contact passes through.
    Make(QMP::Vector3(0.0f, 0.03f, 0.0f));
    const QMP::Vector3 down(0.0f, -0.05f, 0.0f);
    controller->MoveBy(down, kStep);
    ASSERT_TRUE(controller->IsTouchingDown());
    EXPECT_EQ(controller->GetGroundContactTime(), 0.0f);
    for (int i = 1; i <= 4; ++i) {
        controller->MoveBy(down, kStep);
        EXPECT_NEAR(controller->GetGroundContactTime(), kStep * static_cast<float>(i), 1e-6f) << i;
    }
    EXPECT_NEAR(controller->GetPosition().y, 0.0f, 0.02f);
    controller->SetPosition(QMP::Vector3(0.0f, 3.0f, 0.0f));
    controller->MoveBy(QMP::Vector3(0.0f, -0.01f, 0.0f), kStep);
    EXPECT_FALSE(controller->IsTouchingDown());
    EXPECT_EQ(controller->GetGroundContactTime(), 0.0f);
    controller->MoveBy(QMP::Vector3(0.0f, -0.01f, 0.0f), kStep);
    EXPECT_NEAR(controller->GetGroundContactTime(), -kStep, 1e-6f);
}

// Blocked by a wall: on the ground the movement is not achieved; in the air
// it always is.
TEST_F(ControllerTest, AWallOnTheGroundStopsTheAchievedMovementButNotInTheAir)
{
    AddBox({0.45f, 2.0f, 0.0f}, {0.1f, 4.0f, 2.0f}, false);
    Make(QMP::Vector3(0.0f, 0.03f, 0.0f));
    controller->MoveBy(QMP::Vector3(0.0f, -0.05f, 0.0f), kStep);
    ASSERT_TRUE(controller->IsTouchingDown());
    controller->MoveBy(QMP::Vector3(0.3f, -0.05f, 0.0f), kStep);
    EXPECT_EQ(controller->GetAchievedMovement(), 0);
    EXPECT_LT(controller->GetPosition().x, 0.2f);
    // Free movement on the ground is achieved.
    controller->MoveBy(QMP::Vector3(-0.1f, -0.05f, 0.0f), kStep);
    EXPECT_EQ(controller->GetAchievedMovement(), 1);

    controller->SetPosition(QMP::Vector3(0.0f, 3.0f, 0.0f));
    controller->MoveBy(QMP::Vector3(0.3f, 0.0f, 0.0f), kStep);
    ASSERT_FALSE(controller->IsTouchingDown());
    EXPECT_EQ(controller->GetAchievedMovement(), 1);
    EXPECT_LT(controller->GetPosition().x, 0.2f);
}

// Standing on a moving body that lifts it more than 0.1 above the move, the
// capsule is put back down and says it was lifted.
TEST_F(ControllerTest, ABodyLiftingTheCapsuleIsUndoneAndReported)
{
    pp::RigidActor* lift = AddBox({0.0f, 0.25f, 0.0f}, {1.0f, 0.25f, 1.0f}, true);
    static_cast<pp::RigidDynamic*>(lift)->setKinematic(true);
    Make(QMP::Vector3(0.0f, 0.53f, 0.0f));
    for (int i = 0; i < 3; ++i)
        controller->MoveBy(QMP::Vector3(0.0f, -0.05f, 0.0f), kStep);
    ASSERT_TRUE(controller->IsTouchingDown());
    EXPECT_FALSE(controller->WasLifted());
    const float standing = controller->GetPosition().y;
    EXPECT_NEAR(standing, 0.5f, 0.02f);
    // The body rises 0.3 m into the capsule between two moves.
    lift->setGlobalPose(pp::Transform{pp::Vec3{0.0f, 0.55f, 0.0f}});
    PhysXUtils::Simulate(kStep);
    controller->MoveBy(QMP::Vector3(0.0f, -0.01f, 0.0f), kStep);
    EXPECT_TRUE(controller->WasLifted());
    EXPECT_LT(controller->GetPosition().y, standing + 0.1f);
    lift->release();
}

// Without a controller definition the capsule takes the defaults (scaled),
// its shape the character's filter words, and each move the query words of
// the group-1 choice.
TEST_F(ControllerTest, DefaultsAndFilterWordsThroughARecordingManager)
{
    RecordingManager manager;
    PhysicsCharacterController recorded;
    recorded.SetPosition(QMP::Vector3(1.0f, 2.0f, 3.0f));
    ASSERT_EQ(recorded.Initialise(nullptr, PhysXUtils::GetKinetraScene(), &manager, PhysXUtils::GetDefaultMaterial(),
                                  2.0f),
              1);
    ASSERT_EQ(manager.descs.size(), 1u);
    const pp::CapsuleControllerDesc& d = manager.descs[0];
    EXPECT_FLOAT_EQ(d.height, 210.0f);
    EXPECT_FLOAT_EQ(d.radius, 40.0f);
    EXPECT_FLOAT_EQ(d.contactOffset, 0.2f);
    EXPECT_FLOAT_EQ(d.stepOffset, 50.0f);
    EXPECT_FLOAT_EQ(recorded.GetHitReport().GetMaxPushForce(), 1000.0f);
    EXPECT_FLOAT_EQ(d.slopeLimit, std::cos(45.0f * 0.017453292f));
    EXPECT_FLOAT_EQ(d.density, 10.0f);
    EXPECT_FLOAT_EQ(d.scaleCoeff, 0.8f);
    EXPECT_FLOAT_EQ(d.volumeGrowth, 1.5f);
    EXPECT_EQ(d.material, PhysXUtils::GetDefaultMaterial());
    EXPECT_NE(d.reportCallback, nullptr);
    EXPECT_NE(d.behaviorCallback, nullptr);
    // The centre sits skin + half height + radius above the foot.
    EXPECT_FLOAT_EQ(d.position.y, 2.0f + 0.2f + 105.0f + 40.0f);
    EXPECT_FLOAT_EQ(d.position.x, 1.0f);
    EXPECT_FLOAT_EQ(d.upDirection.y, 1.0f);

    pp::Shape* shape = nullptr;
    ASSERT_EQ(manager.capsule->actor()->getShapes({&shape, 1}), 1u);
    EXPECT_EQ(shape->simulationFilterData(), (pp::FilterData{8, 17, 0, 0}));
    EXPECT_EQ(shape->queryFilterData(), (pp::FilterData{8, 17, 0, 0}));
    EXPECT_EQ(recorded.GetKinetraController().getActor(), manager.capsule->actor());

    recorded.MoveBy(QMP::Vector3(0.0f, 0.0f, 1.0f), kStep);
    recorded.SetCollideWithGroup1(false);
    recorded.MoveBy(QMP::Vector3(0.0f, 0.0f, 1.0f), kStep);
    ASSERT_EQ(manager.capsule->moveData.size(), 2u);
    EXPECT_EQ(manager.capsule->moveData[0], (pp::FilterData{8, 0x39, 0, 0}));
    EXPECT_EQ(manager.capsule->moveData[1], (pp::FilterData{8, 0x3b, 0, 0}));
    EXPECT_EQ(manager.capsule->moveFlags[0], pp::QueryFlag::Static | pp::QueryFlag::Dynamic | pp::QueryFlag::PreFilter);
    // In the air the move is the displacement as asked.
    EXPECT_FLOAT_EQ(manager.capsule->moves[0].z, 1.0f);
    EXPECT_FLOAT_EQ(recorded.GetPosition().z, 3.0f + 2.0f);
    EXPECT_EQ(recorded.GetAchievedMovement(), 1);
}

TEST(CharacterControllerHitReport, TimersRunDownToZeroAndTheSetStopsAtItsThreshold)
{
    CharacterControllerHitReport report;
    int objects[50] = {};
    EXPECT_TRUE(report.Touch(&objects[0], 0.05f));
    EXPECT_TRUE(report.Touch(&objects[1], 1.0f));
    report.Decay(0.1f);
    EXPECT_EQ(report.GetTimer(&objects[0]), 0.0f);
    EXPECT_NEAR(report.GetTimer(&objects[1]), 0.9f, 1e-6f);
    EXPECT_EQ(report.GetTimer(&objects[2]), -1.0f);
    for (int i = 2; i < 42; ++i)
        EXPECT_TRUE(report.Touch(&objects[i], 1.0f)) << i;
    EXPECT_FALSE(report.Touch(&objects[42], 1.0f));
    EXPECT_TRUE(report.Touch(&objects[5], 2.0f)); // a stored one is refreshed
    EXPECT_EQ(report.GetTimer(&objects[5]), 2.0f);
}

} // namespace
