/*
 * Checks joints by simulating small scenes and comparing the resulting poses with tolerances.
 * Every test builds its own world, so no state passes between tests or between the runs inside
 * one. The usual path is to create bodies, join them or tie them to the world with a null actor,
 * set the joint's motions, limits or drives, step, then read poses back. Where a passing peak
 * matters, the loop samples after each step, since the final pose alone would not show it.
 */
#include "PhysicsTestWorld.h"

#include "platform/physics/Joints.h"
#include "TestMaths.h"

#include <algorithm>
#include <cmath>

using tavtest::kPi;

namespace physicstest {
namespace {

// The turn taking a to b has vector part sin(half angle) and w cos(half angle), so a quarter turn
// gives 2 * atan2(0.707, 0.707) = pi/2. Taking |w| makes q and -q count as the same orientation
// and keeps the answer within 0 to pi; atan2 stays accurate near zero, where acos of w would not.
float angleBetween(const Quat& a, const Quat& b)
{
    const Quat d = a.conjugate() * b;
    return 2.0f * std::atan2(std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z), std::fabs(d.w));
}

// Overwrites all six axes, so a caller wanting one axis different must set it after this call.
void setAll(D6Joint& j, D6Motion linear, D6Motion angular)
{
    for (D6Axis a : {D6Axis::X, D6Axis::Y, D6Axis::Z})
        j.setMotion(a, linear);
    for (D6Axis a : {D6Axis::Twist, D6Axis::Swing1, D6Axis::Swing2})
        j.setMotion(a, angular);
}

TEST(JointTest, LockedJointHoldsABodyToTheWorld)
{
    // No motion is set on this joint: the test relies on a new D6 joint having every axis locked.
    // Both frames meet at (1, 2.5, 0), so it starts closed.
    TestWorld w;
    RigidDynamic* box = w.dynamicBox({1, 2, 0}, {0.2f, 0.2f, 0.2f});
    // Held by a point 0.5 m above its centre, all axes locked.
    D6Joint* j = w.physics->createD6Joint(nullptr, Transform{Vec3{1, 2.5f, 0}}, box, Transform{Vec3{0, 0.5f, 0}});
    ASSERT_NE(j, nullptr);
    // Left unopposed, this spin would swing the box about its anchor; the locked angular axes have
    // to absorb it.
    box->setAngularVelocity({0, 0, 3});
    w.step(120);
    EXPECT_NEAR(box->globalPose().p.x, 1.0f, 0.01f);
    EXPECT_NEAR(box->globalPose().p.y, 2.0f, 0.01f);
    EXPECT_LT(angleBetween(box->globalPose().q, Quat{}), 0.02f);
    RigidActor *a0 = nullptr, *a1 = nullptr;
    j->actors(a0, a1);
    EXPECT_EQ(a0, nullptr);
    EXPECT_EQ(a1, box);
    EXPECT_EQ(w.physics->createD6Joint(nullptr, {}, nullptr, {}), nullptr);
}

TEST(JointTest, LinearLimitHoldsAHangingBag)
{
    TestWorld w;
    // Starts 0.1 m from the anchor, well inside the limit, so the bag falls freely before the
    // limit catches it.
    RigidDynamic* bag = w.dynamicBox({0.1f, 3, 0}, {0.1f, 0.3f, 0.1f}, 200.0f);
    D6Joint* j = w.physics->createD6Joint(nullptr, Transform{Vec3{0, 3, 0}}, bag, Transform{});
    setAll(*j, D6Motion::Limited, D6Motion::Free);
    j->setLinearLimit(0.42282f);
    float furthest = 0.0f;
    for (int i = 0; i < 240; ++i)
    {
        w.step();
        furthest = std::max(furthest, (bag->globalPose().p - Vec3{0, 3, 0}).length());
    }
    const float hang = (bag->globalPose().p - Vec3{0, 3, 0}).length();
    EXPECT_NEAR(hang, 0.42282f, 0.01f);
    EXPECT_LT(furthest, 0.42282f + 0.03f);
    // The length alone would also pass for a bag held out sideways; a drop of over 0.3 m shows it
    // hangs.
    EXPECT_LT(bag->globalPose().p.y, 3.0f - 0.3f);
}

TEST(JointTest, DistanceJointKeepsAMaximum)
{
    TestWorld w;
    RigidDynamic* ball = w.dynamicBox({0.6f, 3, 0}, {0.1f, 0.1f, 0.1f});
    DistanceJoint* j = w.physics->createDistanceJoint(nullptr, Transform{Vec3{0, 3, 0}}, ball, Transform{});
    j->setMaxDistance(1.0f);
    j->setMaxDistanceEnabled(true);
    float furthest = 0.0f;
    for (int i = 0; i < 180; ++i)
    {
        w.step();
        furthest = std::max(furthest, (ball->globalPose().p - Vec3{0, 3, 0}).length());
    }
    EXPECT_LT(furthest, 1.03f);
    // The lower bound proves the ball reached the limit; otherwise a ball that never moved from
    // 0.6 m would pass.
    EXPECT_GT(furthest, 0.97f);
    // Disabled: it falls away.
    j->setMaxDistanceEnabled(false);
    w.step(60);
    EXPECT_GT((ball->globalPose().p - Vec3{0, 3, 0}).length(), 2.0f);
}

// Bodies of any mass follow a moving kinematic target alike with an
// acceleration drive.
TEST(JointTest, AccelerationDriveIsBlindToMass)
{
    std::vector<Vec3> finals;
    std::vector<float> errorsAtHalfSecond;
    // A box of half extent 0.1 has a volume of 0.008, so these densities give 0.5, 5 and 50 kg.
    for (float density : {0.5f / 0.008f, 5.0f / 0.008f, 50.0f / 0.008f})
    {
        SCOPED_TRACE(density * 0.008f);
        TestWorld w;
        RigidDynamic* target = w.dynamicBox({0, 2, 0}, {0.05f, 0.05f, 0.05f});
        target->setKinematic(true);
        RigidDynamic* body = w.dynamicBox({0, 1, 0.5f}, {0.1f, 0.1f, 0.1f}, density);
        D6Joint* j = w.physics->createD6Joint(target, Transform{}, body, Transform{});
        setAll(*j, D6Motion::Free, D6Motion::Free);
        // Stiffness, damping, an effectively unbounded force limit, and true for acceleration
        // mode, which the equal results depend on.
        const D6JointDrive drive{2500.0f, 1.0f, 3.402823466e38f, true};
        for (D6Drive d : {D6Drive::X, D6Drive::Y, D6Drive::Z})
            j->setDrive(d, drive);
        for (int i = 1; i <= 120; ++i)
        {
            // One sixtieth of a metre per step: the target moves at 1 m/s and ends at x = 2.
            target->setKinematicTarget(Transform{Vec3{i / 60.0f, 2, 0}});
            w.step();
            // Sampled while the body is still catching up from over 1 m away, because a response
            // that varied with mass could have evened out by the last step.
            if (i == 30)
                errorsAtHalfSecond.push_back((body->globalPose().p - target->globalPose().p).length());
        }
        const Vec3 error = body->globalPose().p - target->globalPose().p;
        EXPECT_LT(error.length(), 0.01f);
        finals.push_back(body->globalPose().p);
    }
    for (size_t i = 1; i < finals.size(); ++i)
    {
        EXPECT_NEAR(finals[i].x, finals[0].x, 2e-3f);
        EXPECT_NEAR(finals[i].y, finals[0].y, 2e-3f);
        EXPECT_NEAR(errorsAtHalfSecond[i], errorsAtHalfSecond[0], 2e-3f);
    }
}

TEST(JointTest, SlerpDriveTurnsToTheTarget)
{
    TestWorld w;
    RigidDynamic* body = w.dynamicBox({0, 2, 0}, {0.3f, 0.1f, 0.2f});
    D6Joint* j = w.physics->createD6Joint(nullptr, Transform{Vec3{0, 2, 0}}, body, Transform{});
    setAll(*j, D6Motion::Locked, D6Motion::Free);
    j->setDrive(D6Drive::Slerp, {200.0f, 30.0f, 3.402823466e38f, true});
    // 45° about z combined with 30° about x is a single turn of about 54° on a slanted axis, so
    // driving one axis alone cannot reach it.
    const Quat target = (Quat::fromAxisAngle({0, 0, 1}, kPi / 4) * Quat::fromAxisAngle({1, 0, 0}, kPi / 6)).normalized();
    j->setDrivePosition({Vec3{}, target});
    w.step(180);
    EXPECT_LT(angleBetween(body->globalPose().q, target), 2.0f * kPi / 180.0f);
    EXPECT_NEAR(body->globalPose().p.y, 2.0f, 0.01f);
}

// A pendulum swinging about its anchor, twist locked.
struct Pendulum
{
    TestWorld w;
    RigidDynamic* bob;
    D6Joint* joint;
    explicit Pendulum(D6Motion swing)
    {
        bob = w.dynamicBox({0, 2, 0}, {0.1f, 0.4f, 0.1f});
        bob->setAngularDamping(0.0f);
        // Both frames' x axes point down the pendulum.
        const Quat down = Quat::fromAxisAngle({0, 0, 1}, -kPi / 2);
        // Turning by -90° about z sends x to -y, which puts the twist axis along the bob and makes
        // both swings tilts away from it. The anchors meet at the bob's top, 2 + 0.4 = 2.4.
        joint = w.physics->createD6Joint(nullptr, Transform{Vec3{0, 2.4f, 0}, down}, bob,
                                         Transform{Vec3{0, 0.4f, 0}, down});
        setAll(*joint, D6Motion::Locked, swing);
        // setAll has just given twist the swing motion too, so this must follow it.
        joint->setMotion(D6Axis::Twist, D6Motion::Locked);
        joint->setSwingLimit({kPi / 6, kPi / 6});
        // Pushed along x and z together, so the limit is met on a slant and not on one swing axis
        // alone.
        bob->setLinearVelocity({4, 0, 2});
    }
    // The largest angle between the pendulum and the vertical.
    float largestSwing()
    {
        float largest = 0.0f;
        for (int i = 0; i < 120; ++i)
        {
            w.step();
            const Vec3 axis = bob->globalPose().q.rotate({0, 1, 0});
            // Rounding can take axis.y just past 1, where acos gives NaN; std::max would then keep
            // the old value and silently drop the sample.
            largest = std::max(largest, std::acos(std::clamp(axis.y, -1.0f, 1.0f)));
        }
        return largest;
    }
};

TEST(JointTest, SwingConeHoldsItsLimit)
{
    {
        Pendulum limited(D6Motion::Limited);
        EXPECT_LT(limited.largestSwing(), kPi / 6 + 2.0f * kPi / 180.0f);
    }
    Pendulum free(D6Motion::Free);
    // Shows the push is strong enough to pass 30° by a clear margin, so the limited case is really
    // stopped by its cone.
    EXPECT_GT(free.largestSwing(), kPi / 6 + 0.2f);
}

TEST(JointTest, TwistLimitHoldsLowAndHigh)
{
    for (float spin : {-6.0f, 6.0f})
    {
        SCOPED_TRACE(spin);
        TestWorld w({[] {
            SceneDesc d;
            d.gravity = {0, 0, 0};
            return d;
        }()});
        RigidDynamic* wheel = w.dynamicBox({0, 0, 0}, {0.1f, 0.3f, 0.3f});
        wheel->setAngularDamping(0.0f);
        D6Joint* j = w.physics->createD6Joint(nullptr, Transform{}, wheel, Transform{});
        setAll(*j, D6Motion::Locked, D6Motion::Locked);
        j->setMotion(D6Axis::Twist, D6Motion::Limited);
        // Uneven bounds, so swapped or mirrored limits would show.
        j->setTwistLimit({-0.2f, 0.5f});
        wheel->setAngularVelocity({spin, 0, 0});
        float low = 0.0f, high = 0.0f;
        for (int i = 0; i < 60; ++i)
        {
            w.step();
            const Quat q = wheel->globalPose().q;
            // With swing locked the turn is purely about x, so this gives a signed twist: q.x =
            // 0.247 and q.w = 0.969 give 0.5.
            const float twist = 2.0f * std::atan2(q.x, q.w);
            low = std::min(low, twist);
            high = std::max(high, twist);
        }
        const float tolerance = 2.0f * kPi / 180.0f;
        // Only the bound the wheel is spun towards must be reached, but neither may be passed,
        // even on a rebound.
        if (spin > 0)
            EXPECT_NEAR(high, 0.5f, tolerance);
        else
            EXPECT_NEAR(low, -0.2f, tolerance);
        EXPECT_GT(low, -0.2f - tolerance);
        EXPECT_LT(high, 0.5f + tolerance);
    }
}

TEST(JointTest, JointedActorsDoNotCollideUnlessAsked)
{
    for (bool collide : {false, true})
    {
        SCOPED_TRACE(collide);
        TestWorld w({[] {
            SceneDesc d;
            d.gravity = {0, 0, 0};
            return d;
        }()});
        RigidDynamic* a = w.dynamicBox({0, 0, 0}, {0.5f, 0.5f, 0.5f});
        // Boxes 1 m wide with centres 0.5 m apart overlap by half. The joint's axes are all free,
        // so only contact can push them apart.
        RigidDynamic* b = w.dynamicBox({0.5f, 0, 0}, {0.5f, 0.5f, 0.5f});
        D6Joint* j = w.physics->createD6Joint(a, Transform{}, b, Transform{});
        setAll(*j, D6Motion::Free, D6Motion::Free);
        j->setCollisionEnabled(collide);
        w.step(10);
        const float gap = b->globalPose().p.x - a->globalPose().p.x;
        if (collide)
            EXPECT_GT(gap, 0.6f);
        else
            EXPECT_NEAR(gap, 0.5f, 1e-4f);
        j->release();
    }
}

TEST(JointTest, ReleasingAnActorBreaksItsJoints)
{
    TestWorld w;
    RigidDynamic* a = w.dynamicBox({0, 2, 0}, {0.2f, 0.2f, 0.2f});
    D6Joint* j = w.physics->createD6Joint(nullptr, Transform{Vec3{0, 2, 0}}, a, Transform{});
    w.step(5);
    a->release();
    w.step(5);
    RigidActor *a0 = nullptr, *a1 = nullptr;
    j->actors(a0, a1);
    EXPECT_EQ(a1, nullptr);
    // The joint outlives its actor with that side null, and still has to be released itself.
    j->release();
}

// Held up off the ground long enough to fall asleep, a body let go falls.
TEST(JointTest, ABodyHeldUpUntilItSleepsFallsWhenLetGo)
{
    TestWorld w;
    w.ground();
    RigidDynamic* box = w.dynamicBox({0, 1, 0}, {0.1f, 0.1f, 0.1f});
    RigidDynamic* handle = w.dynamicBox({0, 1, 0}, {0.02f, 0.02f, 0.02f});
    handle->setKinematic(true);
    D6Joint* j = w.physics->createD6Joint(handle, Transform{}, box, Transform{});
    setAll(*j, D6Motion::Locked, D6Motion::Locked);
    w.step(600);
    j->release();
    handle->release();
    // Half a second of free fall covers about 1.2 m, enough to bring the box from 1 m to the
    // ground.
    w.step(30);
    EXPECT_LT(box->globalPose().p.y, 0.5f) << "it hung where it was let go";
}

} // namespace
} // namespace physicstest
