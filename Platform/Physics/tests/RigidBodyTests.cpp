/*
 * Checks how rigid bodies move, sleep, join scenes and change shape when a TestWorld is stepped. A
 * typical test creates a body, sets forces, velocities or flags, calls step and compares the
 * result with a value worked out by hand. A step is 1/60 s, and most expected numbers rest on
 * that. Forces and kinematic targets wait for the next step, while setGlobalPose acts at once.
 * Only one Bullet physics may live at a time, so a test must let go of its world before another is
 * made.
 */
#include "PhysicsTestWorld.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace physicstest {
namespace {

// Changes gravity alone and leaves the other defaults, so velocities in these tests come from what
// the test applies.
SceneDesc weightlessRigidBody()
{
    SceneDesc d;
    d.gravity = {0, 0, 0};
    return d;
}

TEST(RigidBodyTest, EachForceModeChangesVelocityAsItShould)
{
    // Has to equal the length of w.step(), or the Force and Acceleration rows fail.
    constexpr float dt = 1.0f / 60.0f;
    struct Case
    {
        ForceMode mode;
        float linear;   // Δv for a push of 4 on a 2 kg body
        float angular;  // Δω for a twist of 0.1 about an axis with I = 1/3
    };
    // Force and Impulse divide by mass or inertia: 4 / 2 = 2 and 0.1 / (1/3) = 0.3. VelocityChange
    // and Acceleration take the values as they are. Force and Acceleration are then spread over
    // the step, so a Force of 4 adds 2/60 ≈ 0.033 m/s.
    const Case cases[] = {
        {ForceMode::Force, 2.0f * dt, 0.3f * dt},
        {ForceMode::Impulse, 2.0f, 0.3f},
        {ForceMode::VelocityChange, 4.0f, 0.1f},
        {ForceMode::Acceleration, 4.0f * dt, 0.1f * dt},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(static_cast<int>(c.mode));
        // A new world for each mode, so no velocity carries over from the case before.
        TestWorld w(weightlessRigidBody());
        RigidDynamic* body = w.dynamicBox({0, 0, 0}, {0.5f, 0.5f, 0.5f}, 2.0f);
        // Damping would take a little off the spin within the step and blur the comparison.
        body->setAngularDamping(0.0f);
        ASSERT_NEAR(body->mass(), 2.0f, 1e-5f);
        body->addForce({4, 0, 0}, c.mode);
        body->addTorque({0, 0, 0.1f}, c.mode);
        // Nothing moves before the step.
        EXPECT_EQ(body->linearVelocity(), Vec3{});
        w.step();
        // The tolerance is absolute for changes below 1 and relative above.
        EXPECT_NEAR(body->linearVelocity().x, c.linear, 1e-4f * std::max(1.0f, c.linear));
        EXPECT_NEAR(body->angularVelocity().z, c.angular, 1e-4f * std::max(1.0f, c.angular));
        // Forces last one step only.
        const Vec3 v = body->linearVelocity();
        w.step();
        // With no gravity and no linear damping, the velocity changes again only if the force is
        // applied twice.
        EXPECT_NEAR(body->linearVelocity().x, v.x, 1e-6f);
    }
}

TEST(RigidBodyTest, ForceAtAPointAlsoTurns)
{
    TestWorld w(weightlessRigidBody());
    RigidDynamic* body = w.dynamicBox({0, 0, 0}, {0.5f, 0.5f, 0.5f}, 2.0f);
    body->setAngularDamping(0.0f);
    // An impulse of 1 along x applied 0.5 above the centre: Δω_z = −0.5/(1/3).
    body->addForceAtPos({1, 0, 0}, {0, 0.5f, 0}, ForceMode::Impulse);
    w.step();
    // The push moves the centre as if it were applied there: 1 / 2 kg. The offset affects the spin
    // alone.
    EXPECT_NEAR(body->linearVelocity().x, 0.5f, 1e-5f);
    EXPECT_NEAR(body->angularVelocity().z, -1.5f, 1e-4f);
    // A point 1 m above the centre gains 1.5 from the spin, on top of the body's 0.5. The body has
    // slid a little along x in the step, but that alters only the y part.
    EXPECT_NEAR(body->velocityAtPos({0, 1, 0}).x, 0.5f + 1.5f, 1e-4f);
}

TEST(RigidBodyTest, KinematicTargetMovesWithVelocityTeleportDoesNot)
{
    TestWorld w(weightlessRigidBody());
    RigidDynamic* k = w.dynamicBox({0, 0, 0}, {0.5f, 0.5f, 0.5f});
    // A body that is not kinematic refuses a target and says so by returning false.
    EXPECT_FALSE(k->setKinematicTarget(Transform{Vec3{1, 0, 0}}));
    k->setKinematic(true);
    ASSERT_TRUE(k->setKinematicTarget(Transform{Vec3{1, 0, 0}}));
    Transform pending;
    EXPECT_TRUE(k->kinematicTarget(pending));
    EXPECT_EQ(k->globalPose().p, Vec3{});  // not before the step
    w.step();
    EXPECT_NEAR(k->globalPose().p.x, 1.0f, 1e-5f);
    // One metre in 1/60 s is 60 m/s, the speed that bodies in its way would feel.
    EXPECT_NEAR(k->linearVelocity().x, 60.0f, 1e-2f);
    // The step used the target up, so there is none to read.
    EXPECT_FALSE(k->kinematicTarget(pending));
    w.step();
    // Without a new target the body stands still and its velocity falls back to zero; it does not
    // coast.
    EXPECT_NEAR(k->linearVelocity().x, 0.0f, 1e-4f);

    // A teleport shows at once, before a step, and must leave no velocity behind, or 5 m in one
    // step would read as 240 m/s from where it stood.
    k->setGlobalPose(Transform{Vec3{5, 0, 0}});
    EXPECT_EQ(k->globalPose().p, (Vec3{5, 0, 0}));
    w.step();
    EXPECT_NEAR(k->globalPose().p.x, 5.0f, 1e-6f);
    EXPECT_NEAR(k->linearVelocity().x, 0.0f, 1e-4f);
}

TEST(RigidBodyTest, KinematicTargetPushesADynamicBody)
{
    TestWorld w(weightlessRigidBody());
    RigidDynamic* k = w.dynamicBox({0, 0, 0}, {0.5f, 0.5f, 0.5f});
    k->setKinematic(true);
    // Leaves a gap of 0.05 between the faces, which the pusher closes in its third step.
    RigidDynamic* d = w.dynamicBox({1.05f, 0, 0}, {0.5f, 0.5f, 0.5f});
    for (int i = 1; i <= 30; ++i)
    {
        // Set anew before each step because a step consumes it. Moving 0.02 per step makes 1.2
        // m/s.
        k->setKinematicTarget(Transform{Vec3{0.02f * i, 0, 0}});
        w.step();
    }
    // After 30 steps the pusher's centre is at 0.6 and its face at 1.1, so the pushed body should
    // be near 1.6. The bounds are loose because the contact solver decides the exact figure.
    EXPECT_GT(d->globalPose().p.x, 1.05f + 0.3f);
    EXPECT_GT(d->linearVelocity().x, 0.5f);
}

TEST(RigidBodyTest, DampingAndAngularCap)
{
    TestWorld w(weightlessRigidBody());
    RigidDynamic* body = w.dynamicBox({0, 0, 0}, {0.5f, 0.5f, 0.5f});
    body->setLinearDamping(2.0f);
    body->setAngularDamping(0.0f);
    body->setLinearVelocity({10, 0, 0});
    body->setAngularVelocity({0, 20, 0});
    EXPECT_FLOAT_EQ(body->maxAngularVelocity(), 7.0f);
    w.step();
    // One step of damping removes 2/60 of the speed: 10 becomes about 9.667.
    EXPECT_NEAR(body->linearVelocity().x, 10.0f * (1.0f - 2.0f / 60.0f), 1e-4f);
    // The step cuts the spin of 20 down to the default cap of 7.
    EXPECT_NEAR(body->angularVelocity().length(), 7.0f, 1e-4f);
    body->setMaxAngularVelocity(100.0f);
    // Set again because the step above has already lowered the spin; raising the cap does not
    // bring it back.
    body->setAngularVelocity({0, 20, 0});
    w.step();
    EXPECT_NEAR(body->angularVelocity().y, 20.0f, 1e-3f);
}

TEST(RigidBodyTest, MassFrameIsApartFromActorFrame)
{
    TestWorld w(weightlessRigidBody());
    RigidDynamic* body = w.physics->createRigidDynamic(Transform{Vec3{1, 2, 3}});
    // The sphere sits 1 m from the actor's origin, so the two frames differ and mixing them up
    // would show.
    Shape* s = body->createShape(SphereGeometry{0.5f}, *w.material, Transform{Vec3{1, 0, 0}});
    const float density[] = {1.0f};
    ASSERT_TRUE(body->updateMassAndInertia(density));
    EXPECT_NEAR(body->cMassLocalPose().p.x, 1.0f, 1e-5f);
    w.scene->addActor(*body);
    // Spin about the centre of mass (world (2, 2, 3)) by a half turn about z:
    // the actor origin swings to (3, 2, 3).
    body->setAngularDamping(0.0f);
    body->setAngularVelocity({0, 0, 3.14159265f});
    // Sixty steps make one second, which at π rad/s is half a turn.
    w.step(60);
    EXPECT_NEAR(body->globalPose().p.x, 3.0f, 2e-3f);
    EXPECT_NEAR(body->globalPose().p.y, 2.0f, 2e-3f);
    // The sphere is centred on the axis of the spin, so it stays at x = 2 ± 0.5 while the origin
    // swings round it.
    const Bounds b = s->worldBounds();
    EXPECT_NEAR(b.minimum.x, 1.5f, 2e-3f);
    EXPECT_NEAR(b.maximum.x, 2.5f, 2e-3f);
}

TEST(RigidBodyTest, RestingBodySleepsUnlessThresholdIsZero)
{
    for (float threshold : {0.005f, 0.0f})
    {
        SCOPED_TRACE(threshold);
        TestWorld w;
        w.ground();
        // Starts 5 cm above rest, so the box has to land and settle before it can sleep.
        RigidDynamic* box = w.dynamicBox({0, 0.3f, 0}, {0.25f, 0.25f, 0.25f});
        box->setSleepThreshold(threshold);
        w.step(180);
        // With a threshold of 0 the box stays awake even after three seconds.
        EXPECT_EQ(box->isSleeping(), threshold > 0.0f);
        if (box->isSleeping())
        {
            box->wakeUp(0.4f);
            EXPECT_FALSE(box->isSleeping());
            EXPECT_NEAR(box->wakeCounter(), 0.4f, 1e-6f);
        }
    }
}

// The counter wakeUp asks for holds however the body moves meanwhile: a
// box dropped onto the ground, woken for 5 s as it falls, is still awake 4 s
// later and asleep soon after the 5 s; woken again at rest, the same.
TEST(RigidBodyTest, WakeUpKeepsTheBodyAwakeForTheCounterAskedFor)
{
    TestWorld w;
    w.ground();
    RigidDynamic* box = w.dynamicBox({0, 0.5f, 0}, {0.25f, 0.25f, 0.25f});
    box->wakeUp(5.0f);
    EXPECT_NEAR(box->wakeCounter(), 5.0f, 1e-5f);
    // 240 steps are 4 s, which leaves 1 s of the 5 on the counter.
    w.step(240);
    EXPECT_FALSE(box->isSleeping());
    EXPECT_NEAR(box->wakeCounter(), 1.0f, 0.02f);
    // Another 1.5 s takes the total to 5.5 s, past the time asked for.
    w.step(90);
    ASSERT_TRUE(box->isSleeping());
    box->wakeUp(5.0f);
    EXPECT_NEAR(box->wakeCounter(), 5.0f, 1e-5f);
    w.step(240);
    EXPECT_FALSE(box->isSleeping());
    EXPECT_NEAR(box->wakeCounter(), 1.0f, 0.02f);
    w.step(90);
    EXPECT_TRUE(box->isSleeping());
    // Put to sleep, the asked-for time is gone.
    box->wakeUp(5.0f);
    // Sleep has to clear the counter as well, or the 5 s just asked for would have the box awake
    // after the next step.
    box->putToSleep();
    w.step(1);
    EXPECT_TRUE(box->isSleeping());
}

TEST(RigidBodyTest, DisableGravityFlag)
{
    TestWorld w;
    RigidDynamic* body = w.dynamicBox({0, 5, 0}, {0.5f, 0.5f, 0.5f});
    body->setActorFlag(ActorFlag::DisableGravity, true);
    w.step(10);
    EXPECT_NEAR(body->globalPose().p.y, 5.0f, 1e-6f);
    body->setActorFlag(ActorFlag::DisableGravity, false);
    w.step();
    // Gravity is back from the next step on: −9.81 / 60 ≈ −0.16 m/s.
    EXPECT_NEAR(body->linearVelocity().y, -9.81f / 60.0f, 1e-4f);
}

TEST(RigidBodyTest, SceneMembershipAndShapes)
{
    TestWorld w;
    RigidStatic* ground = w.ground();
    // The last argument keeps the body out of the scene, so that the test can add it itself.
    RigidDynamic* body = w.dynamicBox({0, 5, 0}, {0.5f, 0.5f, 0.5f}, 1.0f, false);
    EXPECT_EQ(body->scene(), nullptr);
    EXPECT_TRUE(w.scene->addActor(*body));
    // Adding a body that is already in the scene is refused and changes nothing.
    EXPECT_FALSE(w.scene->addActor(*body));
    EXPECT_EQ(body->scene(), w.scene);
    Actor* actors[4] = {};
    EXPECT_EQ(w.scene->getActors(ActorTypeFlag::Static | ActorTypeFlag::Dynamic, actors), 2u);
    EXPECT_EQ(actors[0], ground);
    EXPECT_EQ(w.scene->getActors(ActorTypeFlag::Dynamic, actors), 1u);
    EXPECT_EQ(actors[0], body);
    // The last argument skips that many matches: the ground comes first, so starting at 1 yields
    // the body alone.
    EXPECT_EQ(w.scene->getActors(ActorTypeFlag::Static | ActorTypeFlag::Dynamic, actors, 1), 1u);
    EXPECT_EQ(actors[0], body);
    // A triangle mesh cannot go on a dynamic body.
    const Vec3 tri[] = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
    const uint16_t idx[] = {0, 1, 2};
    TriangleMesh* mesh = w.cookMesh(tri, idx);
    EXPECT_EQ(body->createShape(TriangleMeshGeometry{mesh, {}}, *w.material), nullptr);
    // A shape that cannot be made comes back as null. The count of 2 below shows that neither
    // refused shape was left on the body.
    EXPECT_EQ(body->createShape(SphereGeometry{-1.0f}, *w.material), nullptr);
    Shape* extra = body->createShape(SphereGeometry{0.25f}, *w.material, Transform{Vec3{0, 1, 0}});
    ASSERT_NE(extra, nullptr);
    EXPECT_EQ(body->shapeCount(), 2u);
    extra->release();
    EXPECT_EQ(body->shapeCount(), 1u);
    w.scene->removeActor(*body);
    EXPECT_EQ(body->scene(), nullptr);
    body->setName("crate");
    EXPECT_STREQ(body->name(), "crate");
    body->release();
    EXPECT_EQ(w.scene->actorCount(ActorTypeFlag::Dynamic), 0u);
    // Steps once more to show that the scene runs on after the body has been released.
    w.step();
}

TEST(RigidBodyDeathTest, ChangingAShapesGeometryKindStops)
{
    // The block runs in a child process, which is why the world is built inside it: the stop ends
    // the child and leaves the test program running. The text has to match what the child prints
    // as it dies.
    EXPECT_DEATH(
        {
            TestWorld w;
            RigidDynamic* body = w.dynamicBox({0, 0, 0}, {0.5f, 0.5f, 0.5f});
            Shape* shape = nullptr;
            body->getShapes({&shape, 1});
            shape->setGeometry(SphereGeometry{1.0f});
        },
        "a shape's geometry cannot change kind");
}

TEST(RigidBodyTest, SecondPhysicsIsRefusedWhileOneLives)
{
    Physics* first = createBulletPhysics();
    ASSERT_NE(first, nullptr);
    // The second call returns null and leaves the first physics as it was.
    EXPECT_EQ(createBulletPhysics(), nullptr);
    first->release();
    // Once the first is released a new one can be made, so the limit is on living instances, not
    // on calls.
    Physics* again = createBulletPhysics();
    EXPECT_NE(again, nullptr);
    again->release();
}

TEST(RigidBodyTest, TheMovedHookHearsOfEveryMoveAndNotOfBodiesAtRest)
{
    // Static so that the lambda without captures can reach it, and cleared because it keeps its
    // contents between runs.
    static std::vector<RigidActor*> heard;
    heard.clear();
    setActorMovedHook([](RigidActor& actor) { heard.push_back(&actor); });
    const auto heardOf = [](const RigidActor* actor) { return std::count(heard.begin(), heard.end(), actor); };
    {
        TestWorld w;
        RigidStatic* ground = w.ground();
        EXPECT_GE(heardOf(ground), 1);  // its shape came
        RigidDynamic* box = w.dynamicBox({0, 1.0f, 0}, {0.25f, 0.25f, 0.25f});
        RigidDynamic* kinematic = w.dynamicBox({3, 1.0f, 0}, {0.25f, 0.25f, 0.25f});
        kinematic->setKinematic(true);
        // Drops the notices from setting up, so the counts below belong to the step alone.
        heard.clear();
        w.step();
        EXPECT_EQ(heardOf(box), 1);  // falling
        EXPECT_EQ(heardOf(ground), 0);
        // A kinematic body without a target does not move and is not reported.
        EXPECT_EQ(heardOf(kinematic), 0);
        kinematic->setKinematicTarget(Transform{Vec3{3, 2.0f, 0}});
        heard.clear();
        w.step();
        EXPECT_EQ(heardOf(kinematic), 1);
        // Gives the box up to 600 steps, or 10 s, to fall asleep and stops as soon as it does.
        for (int i = 0; i < 600 && !box->isSleeping(); ++i)
            w.step();
        ASSERT_TRUE(box->isSleeping());
        heard.clear();
        w.step(10);
        EXPECT_EQ(heardOf(box), 0);
        // A direct move is reported at once, without a step, even for a sleeping body.
        box->setGlobalPose(Transform{Vec3{1, 0.25f, 0}}, false);
        EXPECT_EQ(heardOf(box), 1);
        ground->setGlobalPose(Transform{Vec3{0, -0.6f, 0}});
        EXPECT_EQ(heardOf(ground), 1);
        Shape* shape = nullptr;
        box->getShapes({&shape, 1});
        ASSERT_NE(shape, nullptr);
        heard.clear();
        shape->setLocalPose(Transform{Vec3{0, 0.1f, 0}});
        // At least one notice, as a change of shape may report more than once.
        EXPECT_GE(heardOf(box), 1);
        heard.clear();
        // Stays a box, as changing to another kind of geometry would stop the program.
        shape->setGeometry(BoxGeometry{{0.3f, 0.3f, 0.3f}});
        EXPECT_GE(heardOf(box), 1);
    }
    // Taken off after the world is gone, so the notices of later tests do not reach this list.
    setActorMovedHook(nullptr);
}

TEST(RigidBodyTest, ReachBoxHoldsTheWorldBoundsAsShapesChange)
{
    TestWorld w;
    // The same helper that RecordingPhysicsTests runs on the fake, here on the world's own
    // physics.
    expectReachHoldsBounds(*w.physics, *w.material);
}

} // namespace
} // namespace physicstest
