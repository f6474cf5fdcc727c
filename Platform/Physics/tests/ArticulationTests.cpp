#include "PhysicsTestWorld.h"

#include "platform/physics/Articulation.h"
#include "platform/physics/Joints.h"
#include "TestMaths.h"

#include <cmath>
#include <string>

using tavtest::kPi;

namespace physicstest {
namespace {

constexpr float kDegree = kPi / 180.0f;

SceneDesc weightless()
{
    SceneDesc d;
    d.gravity = {0, 0, 0};
    return d;
}

// A link whose local x runs along `direction` (unit, in the xz plane).
Quat along(const Vec3& direction)
{
    return Quat::fromAxisAngle({0, 1, 0}, std::atan2(-direction.z, direction.x));
}

struct Limb
{
    const char* name;
    int parent;
    Vec3 position;   // of the link
    Vec3 direction;  // of its long axis
    Vec3 joint;      // world position of its joint with the parent
    Geometry geometry;
};

// A twelve-link body lying face down in the xz plane at height y.
struct Ragdoll
{
    Articulation* articulation = nullptr;
    std::vector<ArticulationLink*> links;

    // `placement` turns and moves the whole body from there (upright,
    // on its side).
    Ragdoll(TestWorld& w, float y, float swing = 45 * kDegree, float twist = 30 * kDegree,
            const Transform& placement = Transform{})
    {
        const Vec3 X{1, 0, 0}, Z{0, 0, 1}, nX{-1, 0, 0}, nZ{0, 0, -1};
        const CapsuleGeometry arm{0.05f, 0.12f}, leg{0.07f, 0.18f};
        const Limb limbs[] = {
            {"pelvis", -1, {0, y, 0}, X, {}, BoxGeometry{{0.12f, 0.08f, 0.15f}}},
            {"spine", 0, {0.27f, y, 0}, X, {0.13f, y, 0}, BoxGeometry{{0.12f, 0.08f, 0.14f}}},
            {"chest", 1, {0.54f, y, 0}, X, {0.40f, y, 0}, BoxGeometry{{0.13f, 0.09f, 0.17f}}},
            {"head", 2, {0.82f, y, 0}, X, {0.69f, y, 0}, SphereGeometry{0.1f}},
            {"left arm", 2, {0.6f, y, 0.38f}, Z, {0.6f, y, 0.19f}, arm},
            {"left forearm", 4, {0.6f, y, 0.74f}, Z, {0.6f, y, 0.56f}, arm},
            {"right arm", 2, {0.6f, y, -0.38f}, nZ, {0.6f, y, -0.19f}, arm},
            {"right forearm", 6, {0.6f, y, -0.74f}, nZ, {0.6f, y, -0.56f}, arm},
            {"left thigh", 0, {-0.38f, y, 0.1f}, nX, {-0.12f, y, 0.1f}, leg},
            {"left shin", 8, {-0.88f, y, 0.1f}, nX, {-0.63f, y, 0.1f}, leg},
            {"right thigh", 0, {-0.38f, y, -0.1f}, nX, {-0.12f, y, -0.1f}, leg},
            {"right shin", 10, {-0.88f, y, -0.1f}, nX, {-0.63f, y, -0.1f}, leg},
        };
        articulation = w.physics->createArticulation();
        const float density[] = {1000.0f};
        for (const Limb& l : limbs)
        {
            const Transform pose = placement * Transform{l.position, along(l.direction)};
            ArticulationLink* parent = l.parent < 0 ? nullptr : links[static_cast<size_t>(l.parent)];
            ArticulationLink* link = articulation->createLink(parent, pose);
            link->setName(l.name);
            link->createShape(l.geometry, *w.material);
            link->updateMassAndInertia(density);
            if (parent)
            {
                const Transform joint = placement * Transform{l.joint, along(l.direction)};
                ArticulationJoint* j = link->inboundJoint();
                j->setParentPose(parent->globalPose().inverse() * joint);
                j->setChildPose(pose.inverse() * joint);
                j->setSwingLimit(swing, swing);
                j->setSwingLimitEnabled(true);
                j->setTwistLimit(-twist, twist);
                j->setTwistLimitEnabled(true);
                j->setTangentialDamping(0.8f * (2.0f / (swing + swing)) * (2.0f / (swing + swing)));
            }
            links.push_back(link);
        }
    }

    // Swing and twist of each joint, from the links' poses.
    void jointAngles(size_t i, float& swing, float& twist) const
    {
        const ArticulationLink* link = links[i];
        const ArticulationJoint* j = link->inboundJoint();
        const Quat parent = (link->parent()->globalPose() * j->parentPose()).q;
        const Quat child = (link->globalPose() * j->childPose()).q;
        Quat q = parent.conjugate() * child;
        if (q.w < 0)
            q = {-q.x, -q.y, -q.z, -q.w};
        const float tl = std::sqrt(q.x * q.x + q.w * q.w);
        const Quat t{q.x / tl, 0, 0, q.w / tl};
        twist = 2.0f * std::atan2(t.x, t.w);
        const Quat s = q * t.conjugate();
        swing = 2.0f * std::atan2(std::sqrt(s.y * s.y + s.z * s.z), std::fabs(s.w));
    }
};

bool finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

float angleOf(const Quat& q)
{
    return 2.0f * std::atan2(std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z), std::fabs(q.w));
}

// The twelve-link ragdoll dropped from 1 m onto a static box, free or with
// one link welded (all axes locked) to a kinematic hook where it starts;
// the welded body hangs from the hook with its lower part on the box.
struct RestCase
{
    const char* name;
    int welded;  // link index, −1 for none
    Transform placement{};  // of the body lying face down at 1 m
    int settledBy = 300;    // steps after which every link is slower than 5 cm/s
    float deepest = 0.05f;  // m below the ground any link goes during the impact
};

class RagdollRest : public ::testing::TestWithParam<RestCase>
{
};

TEST_P(RagdollRest, ComesToRest)
{
    const RestCase& c = GetParam();
    TestWorld w;
    RigidStatic* table = w.physics->createRigidStatic(Transform{Vec3{0, -0.5f, 0}});
    table->createShape(BoxGeometry{{3, 0.5f, 3}}, *w.material);
    w.scene->addActor(*table);
    Ragdoll doll(w, 1.0f, 45 * kDegree, 30 * kDegree, c.placement);
    Aggregate* aggregate = w.physics->createAggregate(12, false);
    ASSERT_TRUE(aggregate->addArticulation(*doll.articulation));
    ASSERT_TRUE(w.scene->addAggregate(*aggregate));
    ASSERT_EQ(doll.articulation->linkCount(), 12u);
    RigidDynamic* hook = nullptr;
    Transform held;
    if (c.welded >= 0)
    {
        held = doll.links[static_cast<size_t>(c.welded)]->globalPose();
        hook = w.dynamicBox(held.p, {0.02f, 0.02f, 0.02f});
        hook->setKinematic(true);
        hook->setGlobalPose(held);
        D6Joint* weld = w.physics->createD6Joint(hook, Transform{}, doll.links[static_cast<size_t>(c.welded)], Transform{});
        ASSERT_NE(weld, nullptr);
        for (int axis = 0; axis < 6; ++axis)
            EXPECT_EQ(weld->motion(static_cast<D6Axis>(axis)), D6Motion::Locked);
    }

    float worstSwing = 0.0f, worstTwist = 0.0f, lowest = 10.0f, deepest = 10.0f;
    int step = 1;
    for (; step <= 600; ++step)
    {
        if (hook)
            hook->setKinematicTarget(held);
        w.step();
        for (size_t i = 0; i < doll.links.size(); ++i)
        {
            ArticulationLink* l = doll.links[i];
            ASSERT_TRUE(finite(l->globalPose().p)) << step;
            ASSERT_TRUE(finite(l->linearVelocity())) << step;
            const float bottom = l->worldBounds().minimum.y;
            deepest = std::min(deepest, bottom);
            if (step > 60)
                lowest = std::min(lowest, bottom);
            if (i > 0)
            {
                float swing, twist;
                doll.jointAngles(i, swing, twist);
                worstSwing = std::max(worstSwing, swing);
                worstTwist = std::max(worstTwist, std::fabs(twist));
            }
        }
        if (step == c.settledBy)
        {
            for (ArticulationLink* l : doll.links)
                EXPECT_LT(l->linearVelocity().length(), 0.05f) << l->name();
        }
        // Asleep and left alone, it stays so: no need to step further.
        if (step >= c.settledBy && doll.articulation->isSleeping())
            break;
    }
    EXPECT_TRUE(doll.articulation->isSleeping()) << "awake after 10 s";
    // Once the impact is over nothing lies deeper than the contact offset;
    // during the 4.4 m/s impact the solver lets a few centimetres through.
    EXPECT_GT(lowest, -0.02f);
    EXPECT_GT(deepest, -c.deepest);
    EXPECT_LT(worstSwing, 45 * kDegree + 2 * kDegree) << worstSwing / kDegree;
    EXPECT_LT(worstTwist, 30 * kDegree + 2 * kDegree) << worstTwist / kDegree;
    if (c.welded < 0)
    {
        // Resting on the table, not above it.
        EXPECT_LT(doll.links[0]->globalPose().p.y, 0.2f);
    }
    else
    {
        // The weld holds the link where the hook is.
        const Transform at = doll.links[static_cast<size_t>(c.welded)]->globalPose();
        EXPECT_LT((at.p - held.p).length(), 0.03f);
        EXPECT_LT(angleOf(at.q.conjugate() * held.q), 3 * kDegree);
    }
}

auto restName = [](const ::testing::TestParamInfo<RestCase>& info) { return std::string(info.param.name); };

INSTANTIATE_TEST_SUITE_P(ArticulationTest, RagdollRest,
                         ::testing::Values(RestCase{"free", -1, {}, 330}, RestCase{"weldedByThePelvis", 0},
                                           RestCase{"weldedByTheChest", 2},
                                           // Standing on its feet (long axis up, feet 5 cm clear),
                                           // falling over.
                                           RestCase{"upright", -1,
                                                    Transform{Vec3{1, 1.18f, 0},
                                                              Quat::fromAxisAngle({0, 0, 1}, 90 * kDegree)},
                                                    480},
                                           // On its side, arms up and down, the lower hand 5 cm clear.
                                           RestCase{"sideways", -1,
                                                    Transform{Vec3{0, 1.01f, -1},
                                                              Quat::fromAxisAngle({1, 0, 0}, 90 * kDegree)},
                                                    480, 0.06f},
                                           // Hanging from the forearm onto the box.
                                           RestCase{"weldedByTheLeftForearm", 5},
                                           // Hanging from the shin: the other hip swings to
                                           // its cone and round it as the body comes down.
                                           RestCase{"weldedByTheLeftShin", 9}),
                         restName);

// A ragdoll welded (all axes locked) to a kinematic hook by one link, the
// rest hanging onto the box, stays finite and bounded: chains of five and
// more links used to gain energy until they flew apart within 1-3 s.
class WeldedRagdoll : public ::testing::TestWithParam<RestCase>
{
};

TEST_P(WeldedRagdoll, StaysBoundedAndHeld)
{
    const RestCase& c = GetParam();
    TestWorld w;
    RigidStatic* table = w.physics->createRigidStatic(Transform{Vec3{0, -0.5f, 0}});
    table->createShape(BoxGeometry{{3, 0.5f, 3}}, *w.material);
    w.scene->addActor(*table);
    Ragdoll doll(w, 1.0f);
    Aggregate* aggregate = w.physics->createAggregate(12, false);
    ASSERT_TRUE(aggregate->addArticulation(*doll.articulation));
    ASSERT_TRUE(w.scene->addAggregate(*aggregate));
    ArticulationLink* held = doll.links[static_cast<size_t>(c.welded)];
    const Transform start = held->globalPose();
    RigidDynamic* hook = w.dynamicBox(start.p, {0.02f, 0.02f, 0.02f});
    hook->setKinematic(true);
    hook->setGlobalPose(start);
    ASSERT_NE(w.physics->createD6Joint(hook, Transform{}, held, Transform{}), nullptr);
    float fastest = 0.0f, furthest = 0.0f;
    for (int step = 1; step <= 240; ++step)
    {
        w.step();
        for (ArticulationLink* l : doll.links)
        {
            ASSERT_TRUE(finite(l->globalPose().p)) << step;
            ASSERT_TRUE(finite(l->linearVelocity())) << step;
            if (step > 90)
                fastest = std::max(fastest, l->linearVelocity().length());
        }
        furthest = std::max(furthest, (held->globalPose().p - start.p).length());
    }
    // Swinging out after the catch, never flying apart (it did at 200 m/s).
    EXPECT_LT(fastest, 2.0f);
    EXPECT_LT(furthest, 0.12f);  // while it catches the falling body
    EXPECT_LT((held->globalPose().p - start.p).length(), 0.03f);
}

INSTANTIATE_TEST_SUITE_P(ArticulationTest, WeldedRagdoll,
                         ::testing::Values(RestCase{"pelvis", 0}, RestCase{"chest", 2}, RestCase{"leftForearm", 5},
                                           RestCase{"leftShin", 9}),
                         restName);

// A two-link arm hanging from a kinematic hook welded to its root follows
// the hook.
TEST(ArticulationTest, LinkWeldedToAKinematicBodyFollowsIt)
{
    TestWorld w;
    Articulation* a = w.physics->createArticulation();
    ArticulationLink* root = a->createLink(nullptr, Transform{Vec3{0, 2, 0}});
    root->createShape(BoxGeometry{{0.1f, 0.1f, 0.1f}}, *w.material);
    ArticulationLink* arm = a->createLink(root, Transform{Vec3{0.5f, 2, 0}});
    arm->createShape(CapsuleGeometry{0.05f, 0.15f}, *w.material);
    arm->inboundJoint()->setParentPose(Transform{Vec3{0.25f, 0, 0}});
    arm->inboundJoint()->setChildPose(Transform{Vec3{-0.25f, 0, 0}});
    arm->inboundJoint()->setSwingLimit(kPi / 3, kPi / 3);
    arm->inboundJoint()->setSwingLimitEnabled(true);
    const float density[] = {1000.0f};
    root->updateMassAndInertia(density);
    arm->updateMassAndInertia(density);
    w.scene->addArticulation(*a);
    RigidDynamic* hook = w.dynamicBox({0, 2, 0}, {0.02f, 0.02f, 0.02f});
    hook->setKinematic(true);
    D6Joint* weld = w.physics->createD6Joint(hook, Transform{}, root, Transform{});
    ASSERT_NE(weld, nullptr);
    float swing = 0.0f;
    for (int step = 1; step <= 300; ++step)
    {
        hook->setKinematicTarget(Transform{Vec3{0.5f * std::min(step, 120) / 120.0f, 2, 0}});
        w.step();
        ASSERT_TRUE(finite(arm->globalPose().p)) << step;
        const Vec3 along = (arm->globalPose().p - root->globalPose().p).normalized();
        swing = std::max(swing, std::acos(std::clamp(along.dot(root->globalPose().q.rotate({1, 0, 0})), -1.0f, 1.0f)));
    }
    EXPECT_NEAR(root->globalPose().p.x, 0.5f, 0.01f);
    EXPECT_NEAR(root->globalPose().p.y, 2.0f, 0.01f);
    EXPECT_LT(angleOf(root->globalPose().q), 0.02f);
    // The arm hangs at its 60° swing limit: its centre 0.25 m from the
    // joint, so 0.25·sin 60° below it.
    EXPECT_LT(swing, kPi / 3 + 2 * kDegree);
    EXPECT_NEAR(arm->globalPose().p.y, 2.0f - 0.25f * std::sin(kPi / 3), 0.01f);
    EXPECT_LT(arm->linearVelocity().length(), 0.05f);
}

// A kinematic hook given its own pose as target each step is held, not
// moved: the articulation welded to it still falls asleep; once the hook
// moves it wakes.
TEST(ArticulationTest, LinkWeldedToAHeldKinematicBodySleeps)
{
    TestWorld w;
    Articulation* a = w.physics->createArticulation();
    ArticulationLink* root = a->createLink(nullptr, Transform{Vec3{0, 2, 0}});
    root->createShape(BoxGeometry{{0.1f, 0.1f, 0.1f}}, *w.material);
    const float density[] = {1000.0f};
    root->updateMassAndInertia(density);
    w.scene->addArticulation(*a);
    const Transform held{Vec3{0, 2, 0}};
    RigidDynamic* hook = w.dynamicBox(held.p, {0.02f, 0.02f, 0.02f});
    hook->setKinematic(true);
    ASSERT_NE(w.physics->createD6Joint(hook, Transform{}, root, Transform{}), nullptr);
    for (int step = 1; step <= 120 && !a->isSleeping(); ++step)
    {
        hook->setKinematicTarget(held);
        w.step();
    }
    EXPECT_TRUE(a->isSleeping());
    hook->setKinematicTarget(Transform{Vec3{0.1f, 2, 0}});
    w.step();
    EXPECT_FALSE(a->isSleeping());
}

TEST(ArticulationTest, LinksMoveAsRigidBodies)
{
    TestWorld w(weightless());
    Articulation* a = w.physics->createArticulation();
    ArticulationLink* root = a->createLink(nullptr, Transform{Vec3{0, 0, 0}});
    root->createShape(BoxGeometry{{0.5f, 0.5f, 0.5f}}, *w.material);
    const float density[] = {2.0f};
    ASSERT_TRUE(root->updateMassAndInertia(density));
    EXPECT_EQ(a->createLink(nullptr, {}), nullptr);  // one root only
    ASSERT_TRUE(w.scene->addArticulation(*a));
    EXPECT_EQ(a->createLink(root, {}), nullptr);  // not while in a scene
    root->addForce({2, 0, 0}, ForceMode::VelocityChange);
    w.step();
    EXPECT_NEAR(root->linearVelocity().x, 2.0f, 3e-3f);
    root->addForce({2, 0, 0}, ForceMode::Impulse);
    w.step();
    EXPECT_NEAR(root->linearVelocity().x, 3.0f, 3e-3f);
    const float x = root->globalPose().p.x;
    w.step(60);
    EXPECT_NEAR(root->globalPose().p.x - x, 3.0f * (1.0f - 0.5f * 0.05f), 0.05f);
    root->setGlobalPose(Transform{Vec3{5, 5, 5}});
    EXPECT_NEAR(root->globalPose().p.y, 5.0f, 1e-5f);
}

// A weightless two-link arm driven to bend 60° at its joint. The arm
// (14.7 kg, 4.7 kg·m² about the joint) on a 1000 kg root makes a near
// critically damped spring with stiffness 20 and damping 20: ω = 2.06 rad/s,
// so after 5 s the error is below 60°·(1 + ωt)·e^(−ωt) < 0.01°. It never
// sleeps: a slow drive would otherwise nod off on its way.
float driveError(float compliance, int steps)
{
    TestWorld w(weightless());
    Articulation* a = w.physics->createArticulation();
    ArticulationLink* root = a->createLink(nullptr, Transform{Vec3{0, 0, 0}});
    root->createShape(BoxGeometry{{0.5f, 0.5f, 0.5f}}, *w.material);
    const float heavy[] = {1000.0f};
    root->updateMassAndInertia(heavy);
    ArticulationLink* arm = a->createLink(root, Transform{Vec3{1.0f, 0, 0}});
    arm->createShape(CapsuleGeometry{0.1f, 0.4f}, *w.material);
    const float density[] = {500.0f};
    arm->updateMassAndInertia(density);
    ArticulationJoint* j = arm->inboundJoint();
    j->setParentPose(Transform{Vec3{0.5f, 0, 0}});
    j->setChildPose(Transform{Vec3{-0.5f, 0, 0}});
    j->setStiffness(20.0f);
    j->setDamping(20.0f);
    j->setInternalCompliance(compliance);
    const Quat target = Quat::fromAxisAngle({0, 0, 1}, 60 * kDegree);
    j->setTargetOrientation(target);
    a->setSleepThreshold(0.0f);
    w.scene->addArticulation(*a);
    w.step(steps);
    const Quat relative = root->globalPose().q.conjugate() * arm->globalPose().q;
    const Quat d = relative.conjugate() * target;
    return 2.0f * std::atan2(std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z), std::fabs(d.w));
}

TEST(ArticulationTest, JointDriveReachesItsTargetStifferAtLowCompliance)
{
    EXPECT_LT(driveError(1.0f, 300), 2 * kDegree);
    EXPECT_LT(driveError(0.001f, 300), 2 * kDegree);
    EXPECT_LT(driveError(0.001f, 10), driveError(1.0f, 10));
}

TEST(ArticulationTest, LinkPoseWritesAreResolvedRootFirst)
{
    TestWorld w(weightless());
    Articulation* a = w.physics->createArticulation();
    ArticulationLink* root = a->createLink(nullptr, Transform{});
    root->createShape(BoxGeometry{{0.2f, 0.2f, 0.2f}}, *w.material);
    ArticulationLink* child = a->createLink(root, Transform{Vec3{1, 0, 0}});
    child->createShape(BoxGeometry{{0.2f, 0.2f, 0.2f}}, *w.material);
    child->inboundJoint()->setParentPose(Transform{Vec3{0.5f, 0, 0}});
    child->inboundJoint()->setChildPose(Transform{Vec3{-0.5f, 0, 0}});
    w.scene->addArticulation(*a);
    const Quat quarter = Quat::fromAxisAngle({0, 0, 1}, kPi / 2);
    root->setGlobalPose(Transform{Vec3{0, 2, 0}});
    // The child turned a quarter about z around the joint at (0.5, 2, 0).
    child->setGlobalPose(Transform{Vec3{0.5f, 2.5f, 0}, quarter});
    EXPECT_NEAR(child->globalPose().p.x, 0.5f, 1e-4f);
    EXPECT_NEAR(child->globalPose().p.y, 2.5f, 1e-4f);
    w.step();
    EXPECT_NEAR(child->globalPose().p.y, 2.5f, 1e-3f);
    EXPECT_NEAR(root->globalPose().p.y, 2.0f, 1e-3f);
    // A velocity write on a child turns it about its joint.
    child->setAngularVelocity({0, 0, 1});
    EXPECT_NEAR(child->angularVelocity().z, 1.0f, 1e-4f);
}

} // namespace
} // namespace physicstest
