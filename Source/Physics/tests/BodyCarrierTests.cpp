/*
 * Hangs a crate on a BodyCarrier in a Bullet scene where nothing else supports it, so its height
 * after some steps tells whether it is being carried. The fixture builds the world and passes it
 * to the carrier through a PhysicsBuildContext. Tests then create, move or release the carrier,
 * step the simulation at 60 Hz and read the crate's pose back through BodyMotion.
 */
#include "BodyCarrier.h"

#include "BodyMotion.h"
#include "PhysicsBlueprint.h"

#include "platform/physics/Geometry.h"
#include "platform/physics/Material.h"
#include "platform/physics/Physics.h"
#include "platform/physics/RigidDynamic.h"
#include "platform/physics/Scene.h"
#include "platform/physics/Shape.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>

namespace pp = platform::physics;

namespace body_carrier_tests {

class BodyCarrierTest : public testing::Test {
protected:
    void SetUp() override
    {
        physics = pp::createBulletPhysics();
        scene = physics->createScene(pp::SceneDesc{});
        material = physics->createMaterial(0.5f, 0.5f, 0.0f);
        context.physics = physics;
        context.scene = scene;
        context.defaultMaterial = material;
        crate = physics->createRigidDynamic(pp::Transform{pp::Vec3(0.0f, 2.0f, 0.0f)});
        crate->createShape(pp::BoxGeometry{}, *material);
        scene->addActor(*crate);
    }
    void TearDown() override
    {
        // The carrier member is destroyed only after this method, when the physics is already
        // gone, so it has to be emptied here first.
        carrier.Release();
        physics->release();
    }

    void Step(int frames)
    {
        for (int i = 0; i < frames; ++i) {
            scene->simulate(1.0f / 60.0f);
            scene->fetchResults(true);
        }
    }

    float CrateAxis(int axis) const
    {
        // GetPose fills position and quaternion together; the quaternion is dropped.
        float p[3];
        float q[4];
        BodyMotion::GetPose(static_cast<const pp::RigidActor*>(crate), p, q);
        return p[axis];
    }

    pp::Physics* physics = nullptr;
    pp::Scene* scene = nullptr;
    pp::Material* material = nullptr;
    PhysicsBuildContext context;
    pp::RigidDynamic* crate = nullptr;
    BodyCarrier carrier;
};

TEST_F(BodyCarrierTest, TheCarriedBodyHangsThereAndFollowsTheCarrier)
{
    carrier.Create(context, crate);
    ASSERT_TRUE(carrier.Exists());
    float p[3];
    float q[4];
    ASSERT_TRUE(carrier.GetPose(p, q));
    EXPECT_FLOAT_EQ(p[1], 2.0f);
    Step(60);
    // The spring holds it up against gravity, a little below the carrier.
    EXPECT_NEAR(CrateAxis(1), 2.0f, 0.05f);
    const float right[3] = {1.5f, 0.0f, 0.0f};
    carrier.MoveBy(right);
    // Held still, the crate has gone to sleep; the placement moves it too,
    // which wakes it.
    crate->wakeUp();
    carrier.GetPose(p, q);
    EXPECT_FLOAT_EQ(p[0], 1.5f);
    // Two seconds, time for the spring to draw the crate 1.5 sideways and settle.
    Step(120);
    EXPECT_NEAR(CrateAxis(0), 1.5f, 0.05f);
}

TEST_F(BodyCarrierTest, LetGoTheBodyFalls)
{
    carrier.Create(context, crate);
    Step(60);
    carrier.Release();
    EXPECT_FALSE(carrier.Exists());
    float p[3];
    float q[4];
    EXPECT_FALSE(carrier.GetPose(p, q));
    Step(30);
    // Half a second of free fall covers about 1.23, so the crate should be near 0.77, well under
    // 1.0.
    EXPECT_LT(CrateAxis(1), 1.0f);
    carrier.Release(); // nothing left: nothing to do
}

TEST_F(BodyCarrierTest, NothingIsMadeWithoutAWorldOrADynamicBody)
{
    pp::RigidActor* wall = physics->createRigidStatic(pp::Transform{});
    carrier.Create(context, wall);
    EXPECT_FALSE(carrier.Exists());
    carrier.Create(context, nullptr);
    EXPECT_FALSE(carrier.Exists());
    // Only the scene is cleared in the copy, so the refusal can't be blamed on the body or the
    // other fields.
    PhysicsBuildContext noScene = context;
    noScene.scene = nullptr;
    carrier.Create(noScene, crate);
    EXPECT_FALSE(carrier.Exists());
    const float by[3] = {1.0f, 1.0f, 1.0f};
    // Moving an empty carrier must be harmless.
    carrier.MoveBy(by);
    wall->release();
    // Nothing was carried: the crate falls as it would.
    Step(30);
    EXPECT_LT(CrateAxis(1), 1.0f);
}

TEST_F(BodyCarrierTest, AMovedCarrierStillCarriesAndTheOldOneIsEmpty)
{
    carrier.Create(context, crate);
    BodyCarrier moved = std::move(carrier);
    // Reading the moved-from carrier is deliberate: a move must leave it empty, or two carriers
    // would hold the same crate.
    EXPECT_FALSE(carrier.Exists());
    ASSERT_TRUE(moved.Exists());
    Step(60);
    EXPECT_NEAR(CrateAxis(1), 2.0f, 0.05f);
    // Assigned over, it lets go: the crate falls.
    moved = BodyCarrier{};
    EXPECT_FALSE(moved.Exists());
    Step(30);
    EXPECT_LT(CrateAxis(1), 1.0f);
}

} // namespace body_carrier_tests
