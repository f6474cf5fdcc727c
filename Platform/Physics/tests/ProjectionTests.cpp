#include "PhysicsTestWorld.h"

#include "platform/physics/Joints.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace physicstest {
namespace {

bool finiteProjection(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// How far frame 1 of a joint is from frame 0.
float gap(const RigidActor* a0, const Transform& f0, const RigidActor* a1, const Transform& f1)
{
    const Vec3 p0 = ((a0 ? a0->globalPose() : Transform{}) * f0).p;
    const Vec3 p1 = ((a1 ? a1->globalPose() : Transform{}) * f1).p;
    return (p1 - p0).length();
}

float turnBetween(const Quat& a, const Quat& b)
{
    const Quat d = a.conjugate() * b;
    return 2.0f * std::atan2(std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z), std::fabs(d.w));
}

// A body welded (every axis locked) 0.5 m below a kinematic hook swinging
// back and forth along x at up to `speed`.
struct WeldCase
{
    const char* name;
    float speed;  // m/s, the hook's fastest
    float mass;   // kg
};

class ProjectedWeld : public ::testing::TestWithParam<WeldCase>
{
};

TEST_P(ProjectedWeld, StaysWithinItsTolerances)
{
    const WeldCase& c = GetParam();
    TestWorld w;
    RigidDynamic* hook = w.dynamicBox({0, 2, 0}, {0.05f, 0.05f, 0.05f});
    hook->setKinematic(true);
    RigidDynamic* body = w.dynamicBox({0, 1.5f, 0}, {0.1f, 0.1f, 0.3f});
    ASSERT_TRUE(body->setMassAndUpdateInertia(c.mass));
    const Transform f0{Vec3{0, -0.25f, 0}}, f1{Vec3{0, 0.25f, 0}};
    D6Joint* weld = w.physics->createD6Joint(hook, f0, body, f1);
    weld->setProjection(true, false);
    weld->setProjectionTolerances(0.01f, 0.05f);
    // Back and forth over a metre at a steady speed, turning round at once
    // at each end.
    float widest = 0.0f, mostTurned = 0.0f, x = 0.0f, direction = 1.0f;
    for (int step = 1; step <= 240; ++step)
    {
        x += direction * c.speed / 60.0f;
        if (std::fabs(x) > 0.5f)
            direction = -direction;
        hook->setKinematicTarget(Transform{Vec3{x, 2, 0}});
        w.step();
        ASSERT_TRUE(finiteProjection(body->globalPose().p)) << step;
        widest = std::max(widest, gap(hook, f0, body, f1));
        mostTurned = std::max(mostTurned, turnBetween((hook->globalPose() * f0).q, (body->globalPose() * f1).q));
    }
    EXPECT_LE(widest, 0.01f + 1e-4f) << widest;
    EXPECT_LE(mostTurned, 0.05f + 1e-3f) << mostTurned;
}

INSTANTIATE_TEST_SUITE_P(ProjectionTest, ProjectedWeld,
                         ::testing::Values(WeldCase{"slowLight", 1.0f, 0.5f}, WeldCase{"fastLight", 2.4f, 0.5f},
                                           WeldCase{"slowHeavy", 1.0f, 50.0f}, WeldCase{"fastHeavy", 2.4f, 50.0f}),
                         [](const ::testing::TestParamInfo<WeldCase>& info) { return std::string(info.param.name); });

// A kinematic hook whirled round a 1 m circle at 7 m/s with a 0.5 kg body
// hanging from it on a ball joint and a 5 kg body from that: projection
// holds each joint within 5 cm, and nothing flies off.
TEST(ProjectionTest, LightToHeavyChainOnAWhirledHookHolds)
{
    TestWorld w;
    RigidDynamic* hook = w.dynamicBox({1, 3, 0}, {0.05f, 0.05f, 0.05f});
    hook->setKinematic(true);
    RigidDynamic* light = w.dynamicBox({1, 2.6f, 0}, {0.05f, 0.2f, 0.05f});
    ASSERT_TRUE(light->setMassAndUpdateInertia(0.5f));
    RigidDynamic* heavy = w.dynamicBox({1, 2.2f, 0}, {0.1f, 0.2f, 0.1f});
    ASSERT_TRUE(heavy->setMassAndUpdateInertia(5.0f));
    const Transform top{Vec3{0, 0.2f, 0}}, bottom{Vec3{0, -0.2f, 0}};
    D6Joint* joints[2] = {w.physics->createD6Joint(hook, Transform{}, light, top),
                          w.physics->createD6Joint(light, bottom, heavy, top)};
    for (D6Joint* j : joints)
    {
        for (D6Axis a : {D6Axis::Twist, D6Axis::Swing1, D6Axis::Swing2})
            j->setMotion(a, D6Motion::Free);
        j->setProjection(true, false);
        j->setProjectionTolerances(0.05f, 0.1f);
    }
    const float speed = 7.0f, radius = 1.0f;
    float widest = 0.0f, fastest = 0.0f;
    for (int step = 1; step <= 300; ++step)
    {
        const float angle = speed / radius * step / 60.0f;
        hook->setKinematicTarget(Transform{Vec3{radius * std::cos(angle), 3, radius * std::sin(angle)}});
        w.step();
        ASSERT_TRUE(finiteProjection(heavy->globalPose().p)) << step;
        widest = std::max({widest, gap(hook, Transform{}, light, top), gap(light, bottom, heavy, top)});
        fastest = std::max(fastest, heavy->linearVelocity().length());
    }
    EXPECT_LE(widest, 0.05f + 1e-4f);
    // The chain whirls with the hook, no faster than the hook and the chain's
    // own reach allow.
    EXPECT_LT(fastest, 15.0f);
}

// A welded chain of three bodies, light to heavy, hanging from a kinematic
// hook whirled round a circle, projected each way. Whichever way a joint
// asks, a body that a joint nearer the hook holds is never moved for a
// joint further out, so the chain stays on the hook, nothing far from it.
// Towards actor 0 (or both ways) each joint is held within 5 cm; towards
// actor 1 alone no joint may move the body it would (each is held nearer
// the hook), and the solver keeps the joints within its own reach.
struct ChainCase
{
    const char* name;
    bool toActor0, toActor1;
    float widest;  // m, the most any joint opens
};

class ProjectedChain : public ::testing::TestWithParam<ChainCase>
{
};

TEST_P(ProjectedChain, StaysOnItsHook)
{
    const ChainCase& c = GetParam();
    TestWorld w;
    RigidDynamic* hook = w.dynamicBox({1, 3, 0}, {0.05f, 0.05f, 0.05f});
    hook->setKinematic(true);
    const float masses[] = {1.0f, 5.0f, 20.0f};
    RigidDynamic* links[3];
    for (int i = 0; i < 3; ++i)
    {
        links[i] = w.dynamicBox({1, 2.7f - 0.6f * i, 0}, {0.05f, 0.2f, 0.05f});
        ASSERT_TRUE(links[i]->setMassAndUpdateInertia(masses[i]));
    }
    const Transform top{Vec3{0, 0.3f, 0}}, bottom{Vec3{0, -0.3f, 0}};
    D6Joint* joints[3] = {w.physics->createD6Joint(hook, Transform{}, links[0], top),
                          w.physics->createD6Joint(links[0], bottom, links[1], top),
                          w.physics->createD6Joint(links[1], bottom, links[2], top)};
    for (D6Joint* j : joints)
    {
        j->setProjection(c.toActor0, c.toActor1);
        j->setProjectionTolerances(0.01f, 0.05f);
    }
    float widest = 0.0f, farthest = 0.0f;
    for (int step = 1; step <= 300; ++step)
    {
        const float angle = 3.0f * step / 60.0f;
        hook->setKinematicTarget(Transform{Vec3{std::cos(angle), 3, std::sin(angle)}});
        w.step();
        ASSERT_TRUE(finiteProjection(links[2]->globalPose().p)) << step;
        widest = std::max({widest, gap(hook, Transform{}, links[0], top), gap(links[0], bottom, links[1], top),
                           gap(links[1], bottom, links[2], top)});
        for (RigidDynamic* l : links)
            farthest = std::max(farthest, (l->globalPose().p - hook->globalPose().p).length());
    }
    EXPECT_LE(widest, c.widest) << widest;
    EXPECT_LE(farthest, 2.0f) << farthest;
}

INSTANTIATE_TEST_SUITE_P(ProjectionTest, ProjectedChain,
                         ::testing::Values(ChainCase{"towardsActor0", true, false, 0.05f},
                                           ChainCase{"towardsActor1", false, true, 0.5f},
                                           ChainCase{"bothWays", true, true, 0.05f}),
                         [](const ::testing::TestParamInfo<ChainCase>& info) { return std::string(info.param.name); });

// Asked both ways, the lighter body gives way: two free bodies welded
// together in weightless space, the heavy one pulled away from the light.
TEST(ProjectionTest, BothWaysMovesTheLighterBody)
{
    SceneDesc d;
    d.gravity = {0, 0, 0};
    TestWorld w(d);
    RigidDynamic* light = w.dynamicBox({0, 0, 0}, {0.1f, 0.1f, 0.1f});
    ASSERT_TRUE(light->setMassAndUpdateInertia(1.0f));
    RigidDynamic* heavy = w.dynamicBox({1, 0, 0}, {0.1f, 0.1f, 0.1f});
    ASSERT_TRUE(heavy->setMassAndUpdateInertia(100.0f));
    const Transform f0{Vec3{0.5f, 0, 0}}, f1{Vec3{-0.5f, 0, 0}};
    D6Joint* weld = w.physics->createD6Joint(light, f0, heavy, f1);
    weld->setProjection(true, true);
    weld->setProjectionTolerances(0.01f, 0.05f);
    heavy->setGlobalPose(Transform{Vec3{2, 0, 0}});
    w.step();
    EXPECT_LE(gap(light, f0, heavy, f1), 0.01f + 1e-4f);
    // The heavy body barely gave; the light one was brought over.
    EXPECT_GT(heavy->globalPose().p.x, 1.95f);
    EXPECT_GT(light->globalPose().p.x, 0.9f);
}

// Either way and at any mass ratio, the side a projection is asked towards
// stays and the other is brought to it: two free bodies welded in weightless
// space, one of them put 1.5 m away, are together again after one step.
struct WayCase
{
    const char* name;
    bool toActor0, toActor1;
    float mass1;  // kg; actor 0 weighs 1 kg
    bool move1;   // the body put away is actor 1 (else actor 0)
};

class ProjectedEachWay : public ::testing::TestWithParam<WayCase>
{
};

TEST_P(ProjectedEachWay, BringsTheOtherSideToTheOneAskedFor)
{
    const WayCase& c = GetParam();
    SceneDesc d;
    d.gravity = {0, 0, 0};
    TestWorld w(d);
    RigidDynamic* body0 = w.dynamicBox({0, 0, 0}, {0.1f, 0.1f, 0.1f});
    ASSERT_TRUE(body0->setMassAndUpdateInertia(1.0f));
    RigidDynamic* body1 = w.dynamicBox({1, 0, 0}, {0.1f, 0.1f, 0.1f});
    ASSERT_TRUE(body1->setMassAndUpdateInertia(c.mass1));
    const Transform f0{Vec3{0.5f, 0, 0}}, f1{Vec3{-0.5f, 0, 0}};
    D6Joint* weld = w.physics->createD6Joint(body0, f0, body1, f1);
    weld->setProjection(c.toActor0, c.toActor1);
    weld->setProjectionTolerances(0.01f, 0.05f);
    RigidDynamic* moved = c.move1 ? body1 : body0;
    const Vec3 start = moved->globalPose().p;
    moved->setGlobalPose(Transform{Vec3{start.x, start.y + 1.5f, start.z}});
    // Without projection the weld's own rows take several steps and the
    // bodies meet between the two places.
    w.step();
    EXPECT_LE(gap(body0, f0, body1, f1), 0.01f + 1e-4f);
    // The side asked for kept (near) its place: the other one moved.
    RigidDynamic* kept = c.toActor1 ? body1 : body0;
    const float keptY = kept->globalPose().p.y;
    const float placedY = kept == moved ? 1.5f : 0.0f;
    EXPECT_NEAR(keptY, placedY, 0.5f) << keptY;
}

INSTANTIATE_TEST_SUITE_P(ProjectionTest, ProjectedEachWay,
                         ::testing::Values(WayCase{"towardsActor1EvenMass", false, true, 1.0f, true},
                                           WayCase{"towardsActor1Heavier10", false, true, 10.0f, true},
                                           WayCase{"towardsActor1Heavier100", false, true, 100.0f, true},
                                           WayCase{"towardsActor1Lighter100", false, true, 0.01f, false},
                                           WayCase{"towardsActor0Heavier100", true, false, 100.0f, true},
                                           WayCase{"towardsActor0Lighter100", true, false, 0.01f, false}),
                         [](const ::testing::TestParamInfo<WayCase>& info) { return std::string(info.param.name); });

// A body welded below a kinematic hook that is the joint's actor 1, asked
// towards actor 1, is held within its tolerances as the hook swings (the
// same weld with the sides the other way round).
TEST(ProjectionTest, TowardsAKinematicActor1HoldsTheBody)
{
    TestWorld w;
    RigidDynamic* hook = w.dynamicBox({0, 2, 0}, {0.05f, 0.05f, 0.05f});
    hook->setKinematic(true);
    RigidDynamic* body = w.dynamicBox({0, 1.5f, 0}, {0.1f, 0.1f, 0.3f});
    ASSERT_TRUE(body->setMassAndUpdateInertia(50.0f));
    const Transform fBody{Vec3{0, 0.25f, 0}}, fHook{Vec3{0, -0.25f, 0}};
    D6Joint* weld = w.physics->createD6Joint(body, fBody, hook, fHook);
    weld->setProjection(false, true);
    weld->setProjectionTolerances(0.01f, 0.05f);
    float widest = 0.0f, x = 0.0f, direction = 1.0f;
    for (int step = 1; step <= 240; ++step)
    {
        x += direction * 2.4f / 60.0f;
        if (std::fabs(x) > 0.5f)
            direction = -direction;
        hook->setKinematicTarget(Transform{Vec3{x, 2, 0}});
        w.step();
        ASSERT_TRUE(finiteProjection(body->globalPose().p)) << step;
        widest = std::max(widest, gap(body, fBody, hook, fHook));
    }
    EXPECT_LE(widest, 0.01f + 1e-4f) << widest;
}

// A distance joint's length is held within the tolerance past its maximum
// while its kinematic end is yanked about.
TEST(ProjectionTest, DistanceJointProjectsToItsMaximum)
{
    TestWorld w;
    RigidDynamic* hook = w.dynamicBox({0, 3, 0}, {0.05f, 0.05f, 0.05f});
    hook->setKinematic(true);
    RigidDynamic* bag = w.dynamicBox({0, 2, 0}, {0.2f, 0.2f, 0.2f});
    ASSERT_TRUE(bag->setMassAndUpdateInertia(20.0f));
    DistanceJoint* rope = w.physics->createDistanceJoint(hook, Transform{}, bag, Transform{});
    rope->setMaxDistance(1.0f);
    rope->setMaxDistanceEnabled(true);
    rope->setProjection(true, false);
    rope->setProjectionTolerances(0.02f, 0.1f);
    float longest = 0.0f;
    for (int step = 1; step <= 180; ++step)
    {
        const float t = step / 60.0f;
        hook->setKinematicTarget(Transform{Vec3{1.5f * std::sin(6.0f * t), 3 + 0.5f * std::sin(9.0f * t), 0}});
        w.step();
        longest = std::max(longest, gap(hook, Transform{}, bag, Transform{}));
    }
    EXPECT_LE(longest, 1.02f + 1e-4f);
}

} // namespace
} // namespace physicstest
