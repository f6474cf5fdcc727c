/*
 * Checks the BodyMotion functions by writing a value to a body and then reading it back, either at
 * once or after stepping a Bullet scene at 60 Hz. A lone ball starting at a height of 10 serves as
 * the dynamic body. Static actors, null pointers and a body outside any scene cover the refusals,
 * where a call must return false or the caller's fallback and leave the outputs as they were.
 */
#include "BodyMotion.h"

#include "platform/physics/Geometry.h"
#include "platform/physics/Material.h"
#include "platform/physics/Physics.h"
#include "platform/physics/RigidDynamic.h"
#include "platform/physics/Scene.h"
#include "platform/physics/Shape.h"

#include <gtest/gtest.h>

#include <cmath>

namespace pp = platform::physics;

namespace body_motion_tests {

class BodyMotionTest : public testing::Test {
protected:
    void SetUp() override
    {
        physics = pp::createBulletPhysics();
        scene = physics->createScene(pp::SceneDesc{});
        material = physics->createMaterial(0.5f, 0.5f, 0.0f);
        ball = physics->createRigidDynamic(pp::Transform{pp::Vec3(0.0f, 10.0f, 0.0f)});
        ball->createShape(pp::SphereGeometry{0.5f}, *material);
        scene->addActor(*ball);
    }
    void TearDown() override { physics->release(); }

    void Step(int frames)
    {
        for (int i = 0; i < frames; ++i) {
            scene->simulate(1.0f / 60.0f);
            scene->fetchResults(true);
        }
    }

    float Height() const
    {
        float p[3];
        float q[4];
        // EXPECT rather than ASSERT, because a fatal assertion can only be used in a function
        // returning void.
        EXPECT_TRUE(BodyMotion::GetPose(static_cast<const pp::RigidActor*>(ball), p, q));
        return p[1];
    }

    pp::Physics* physics = nullptr;
    pp::Scene* scene = nullptr;
    pp::Material* material = nullptr;
    pp::RigidDynamic* ball = nullptr;
};

TEST_F(BodyMotionTest, APosePutIsThePoseReadBack)
{
    // A quaternion takes half the angle, so 0.25 here makes a turn of 0.5 radians about y: roughly
    // (0, 0.247, 0, 0.969), which is already unit length.
    const float s = std::sin(0.25f);
    const float position[3] = {1.0f, 2.5f, -3.0f};
    const float rotation[4] = {0.0f, s, 0.0f, std::cos(0.25f)};
    ASSERT_TRUE(BodyMotion::SetPose(ball, position, rotation));
    float p[3];
    float q[4];
    ASSERT_TRUE(BodyMotion::GetPose(ball, p, q));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(p[i], position[i]);
    // The body keeps its turn at unit length.
    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(q[i], rotation[i]);
}

TEST_F(BodyMotionTest, ABodyWithoutGravityHangsAndFallsWhenItIsBack)
{
    ASSERT_TRUE(BodyMotion::SetGravity(ball, false));
    Step(30);
    EXPECT_FLOAT_EQ(Height(), 10.0f);
    ASSERT_TRUE(BodyMotion::SetGravity(ball, true));
    Step(30);
    // Half a second of free fall: about 1.2 m.
    EXPECT_LT(Height(), 9.0f);
    // The fall of about 1.23 leaves the ball near 8.77. The lower bound catches a fall that is too
    // fast: doubled gravity would bring it to about 7.5.
    EXPECT_GT(Height(), 8.5f);
    // The fallback of 0 differs from the expected value, so a match shows that the scene's gravity
    // was read.
    EXPECT_FLOAT_EQ(BodyMotion::SceneGravityY(ball, 0.0f), -9.81f);
}

TEST_F(BodyMotionTest, VelocitiesCarryTheBodyAndDampingSlowsIt)
{
    BodyMotion::SetGravity(ball, false);
    // Gravity and damping are both off, so nothing but the velocity set below can change the
    // height.
    ASSERT_TRUE(BodyMotion::SetDamping(ball, 0.0f, 0.0f));
    const float up[3] = {0.0f, 2.0f, 0.0f};
    ASSERT_TRUE(BodyMotion::SetLinearVelocity(ball, up));
    float v[3] = {};
    ASSERT_TRUE(BodyMotion::GetLinearVelocity(ball, v));
    // No step has run yet, so the value must come back exactly.
    EXPECT_EQ(v[1], 2.0f);
    Step(60);
    // One second at 2 m/s, undamped.
    EXPECT_NEAR(Height(), 12.0f, 0.05f);
    BodyMotion::GetLinearVelocity(ball, v);
    EXPECT_NEAR(v[1], 2.0f, 1e-3f);

    ASSERT_TRUE(BodyMotion::SetDamping(ball, 5.0f, 0.0f));
    Step(60);
    BodyMotion::GetLinearVelocity(ball, v);
    // Falling below 0.1 from 2 means that at least 95 percent of the speed went within one second.
    EXPECT_LT(v[1], 0.1f);
}

TEST_F(BodyMotionTest, TheSpinLimitHoldsTheBodysSpin)
{
    BodyMotion::SetGravity(ball, false);
    ASSERT_TRUE(BodyMotion::SetMaxAngularVelocity(ball, 1.0f));
    // Eight times the limit set above, so the limit has to act.
    const float spin[3] = {0.0f, 0.0f, 8.0f};
    ASSERT_TRUE(BodyMotion::SetAngularVelocity(ball, spin));
    Step(2);
    float w[3] = {};
    ASSERT_TRUE(BodyMotion::GetAngularVelocity(ball, w));
    // The limit applies to the length of the whole spin vector, not to each component.
    EXPECT_LE(std::sqrt(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]), 1.0f + 1e-4f);
    // The spin must be cut down to the limit, not wiped out, and must keep its direction about z.
    EXPECT_GT(w[2], 0.5f);
}

TEST_F(BodyMotionTest, AStaticActorOrNoneChangesNothingAndSaysSo)
{
    pp::RigidActor* wall = physics->createRigidStatic(pp::Transform{pp::Vec3(5.0f, 0.0f, 0.0f)});
    wall->createShape(pp::BoxGeometry{}, *material);
    scene->addActor(*wall);
    const float v[3] = {1.0f, 1.0f, 1.0f};
    // The sevens are a marker: a getter that writes before it refuses would overwrite them.
    float out[3] = {7.0f, 7.0f, 7.0f};
    // The cast gives both list elements the same type; a bare nullptr would stop the compiler from
    // deducing the list's element type.
    for (pp::RigidActor* actor : {wall, static_cast<pp::RigidActor*>(nullptr)}) {
        EXPECT_FALSE(BodyMotion::IsDynamic(actor));
        EXPECT_FALSE(BodyMotion::SetGravity(actor, false));
        EXPECT_FALSE(BodyMotion::SetLinearVelocity(actor, v));
        EXPECT_FALSE(BodyMotion::SetAngularVelocity(actor, v));
        EXPECT_FALSE(BodyMotion::GetLinearVelocity(actor, out));
        EXPECT_FALSE(BodyMotion::GetAngularVelocity(actor, out));
        EXPECT_FALSE(BodyMotion::SetMaxAngularVelocity(actor, 1.0f));
        EXPECT_FALSE(BodyMotion::SetDamping(actor, 1.0f, 1.0f));
        // The wall is in a scene that has gravity, yet a static actor still yields the fallback.
        EXPECT_EQ(BodyMotion::SceneGravityY(actor, -3.0f), -3.0f);
        EXPECT_EQ(out[0], 7.0f);
    }
    EXPECT_TRUE(BodyMotion::IsDynamic(ball));
    // The pose is any actor's.
    float p[3];
    float q[4];
    ASSERT_TRUE(BodyMotion::GetPose(wall, p, q));
    EXPECT_EQ(p[0], 5.0f);
    const float moved[3] = {6.0f, 0.0f, 0.0f};
    // The rotation just read is passed back in, so only the position changes.
    EXPECT_TRUE(BodyMotion::SetPose(wall, moved, q));
    BodyMotion::GetPose(wall, p, q);
    EXPECT_EQ(p[0], 6.0f);
    EXPECT_FALSE(BodyMotion::GetPose(static_cast<const pp::RigidActor*>(nullptr), p, q));
    EXPECT_FALSE(BodyMotion::SetPose(nullptr, moved, q));
    // So is the box round its shapes, where it stands now.
    float low[3] = {7.0f, 7.0f, 7.0f};
    float high[3] = {7.0f, 7.0f, 7.0f};
    ASSERT_TRUE(BodyMotion::GetWorldBounds(wall, low, high));
    for (int axis = 0; axis < 3; ++axis) {
        // The wall was moved to x = 6 above, so its bounds run from 5.5 to 6.5 on x and from -0.5
        // to 0.5 on the other axes. Bounds kept from the old place would be centred on 5.
        const float middle = axis == 0 ? 6.0f : 0.0f;
        EXPECT_NEAR(low[axis], middle - 0.5f, 0.05f) << "axis " << axis;
        EXPECT_NEAR(high[axis], middle + 0.5f, 0.05f) << "axis " << axis;
    }
    float untouched[3] = {7.0f, 7.0f, 7.0f};
    EXPECT_FALSE(BodyMotion::GetWorldBounds(nullptr, untouched, untouched));
    EXPECT_EQ(untouched[0], 7.0f);
}

TEST_F(BodyMotionTest, ABodyOutsideAnySceneReadsTheFallbackGravity)
{
    // Never added to the scene, so there is no gravity to look up.
    pp::RigidDynamic* loose = physics->createRigidDynamic(pp::Transform{});
    EXPECT_EQ(BodyMotion::SceneGravityY(loose, -1.5f), -1.5f);
    loose->release();
}

} // namespace body_motion_tests
