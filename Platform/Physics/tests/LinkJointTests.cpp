#include "PhysicsTestWorld.h"

#include "platform/physics/Articulation.h"
#include "platform/physics/Joints.h"
#include "TestMaths.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using tavtest::kPi;

namespace physicstest {
namespace {

float angleBetweenLinkJoint(const Quat& a, const Quat& b)
{
    const Quat d = a.conjugate() * b;
    return 2.0f * std::atan2(std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z), std::fabs(d.w));
}

void setAllLinkJoint(D6Joint& j, D6Motion linear, D6Motion angular)
{
    for (D6Axis a : {D6Axis::X, D6Axis::Y, D6Axis::Z})
        j.setMotion(a, linear);
    for (D6Axis a : {D6Axis::Twist, D6Axis::Swing1, D6Axis::Swing2})
        j.setMotion(a, angular);
}

// A one-link articulation: a 0.2 m cube of the given mass.
ArticulationLink* cubeLink(TestWorld& w, const Vec3& position, float mass)
{
    Articulation* a = w.physics->createArticulation();
    ArticulationLink* link = a->createLink(nullptr, Transform{position});
    link->createShape(BoxGeometry{{0.1f, 0.1f, 0.1f}}, *w.material);
    const float density[] = {mass / 0.008f};
    link->updateMassAndInertia(density);
    EXPECT_NEAR(link->mass(), mass, mass * 1e-4f);
    EXPECT_TRUE(w.scene->addArticulation(*a));
    return link;
}

// Links of any mass follow a moving kinematic target alike with an
// acceleration drive (stiffness 2500, damping 1): the drive's response is
// the same acceleration for every mass, and so is the gravity sag
// g/k = 3.9 mm.
TEST(LinkJointTest, AccelerationDriveIsBlindToMass)
{
    std::vector<Vec3> finals;
    std::vector<float> errorsAtHalfSecond;
    for (float mass : {0.5f, 5.0f, 50.0f})
    {
        SCOPED_TRACE(mass);
        TestWorld w;
        RigidDynamic* target = w.dynamicBox({0, 2, 0}, {0.05f, 0.05f, 0.05f});
        target->setKinematic(true);
        ArticulationLink* link = cubeLink(w, {0, 1, 0.5f}, mass);
        D6Joint* j = w.physics->createD6Joint(target, Transform{}, link, Transform{});
        ASSERT_NE(j, nullptr);
        setAllLinkJoint(*j, D6Motion::Free, D6Motion::Free);
        const D6JointDrive drive{2500.0f, 1.0f, 3.402823466e38f, true};
        for (D6Drive d : {D6Drive::X, D6Drive::Y, D6Drive::Z})
            j->setDrive(d, drive);
        for (int i = 1; i <= 120; ++i)
        {
            target->setKinematicTarget(Transform{Vec3{i / 60.0f, 2, 0}});
            w.step();
            if (i == 30)
                errorsAtHalfSecond.push_back((link->globalPose().p - target->globalPose().p).length());
        }
        const Vec3 error = link->globalPose().p - target->globalPose().p;
        EXPECT_LT(error.length(), 0.01f);
        EXPECT_NEAR(error.y, -9.81f / 2500.0f, 5e-4f);
        finals.push_back(link->globalPose().p);
    }
    for (size_t i = 1; i < finals.size(); ++i)
    {
        EXPECT_NEAR(finals[i].x, finals[0].x, 2e-3f);
        EXPECT_NEAR(finals[i].y, finals[0].y, 2e-3f);
        EXPECT_NEAR(errorsAtHalfSecond[i], errorsAtHalfSecond[0], 2e-3f);
    }
}

// A limp body held up by a bent arm: a 10 kg box and two 0.5 kg links
// zigzagging up from its top (out 15 cm, back 15 cm), joined by free ball
// joints of the given external compliance, so the arm's end is straight
// above the box. Answers the arm's end link; its end is at (0.106, 0, 0).
ArticulationLink* bentArm(TestWorld& w, float externalCompliance, Articulation*& out)
{
    Articulation* a = w.physics->createArticulation();
    ArticulationLink* root = a->createLink(nullptr, Transform{Vec3{0, 0, 0}});
    root->createShape(BoxGeometry{{0.15f, 0.15f, 0.15f}}, *w.material);
    const float rootDensity[] = {10.0f / 0.027f};
    root->updateMassAndInertia(rootDensity);
    const Quat out45 = Quat::fromAxisAngle({0, 0, 1}, kPi / 4);
    const Quat back45 = Quat::fromAxisAngle({0, 0, 1}, 3 * kPi / 4);
    const struct
    {
        Vec3 centre;
        Quat turn;
    } segments[2] = {{{0.075f, 0.225f, 0}, out45}, {{0.075f, 0.375f, 0}, back45}};
    ArticulationLink* parent = root;
    Quat parentTurn;
    Vec3 parentEnd{0, 0.15f, 0};
    for (const auto& segment : segments)
    {
        ArticulationLink* link = a->createLink(parent, Transform{segment.centre, segment.turn});
        link->createShape(BoxGeometry{{0.106f, 0.03f, 0.03f}}, *w.material);
        const float density[] = {0.5f / (8 * 0.106f * 0.03f * 0.03f)};
        link->updateMassAndInertia(density);
        ArticulationJoint* joint = link->inboundJoint();
        joint->setParentPose(Transform{parentEnd, (parentTurn.conjugate() * segment.turn).normalized()});
        joint->setChildPose(Transform{Vec3{-0.106f, 0, 0}});
        joint->setExternalCompliance(externalCompliance);
        joint->setSwingLimit(0.02f, 0.02f);
        joint->setSwingLimitEnabled(true);
        joint->setTwistLimit(-0.02f, 0.02f);
        joint->setTwistLimitEnabled(true);
        parent = link;
        parentTurn = segment.turn;
        parentEnd = Vec3{0.106f, 0, 0};
    }
    EXPECT_TRUE(w.scene->addArticulation(*a));
    out = a;
    return parent;
}

Vec3 centreOfMass(const Articulation& a)
{
    ArticulationLink* links[8];
    const uint32_t n = a.getLinks(links);
    Vec3 sum;
    float mass = 0.0f;
    for (uint32_t i = 0; i < n; ++i)
    {
        sum += (links[i]->globalPose() * links[i]->cMassLocalPose()).p * links[i]->mass();
        mass += links[i]->mass();
    }
    return sum * (1.0f / mass);
}

// How far the centre of mass of `a` rises in 0.1 s while an acceleration
// drive (2800 / 80, as a grab's hand) pulls `held` at `local` towards a
// kinematic target jumped 5 cm up every step (3 m/s), as a finger drags.
float riseWhenDragged(TestWorld& w, const Articulation& a, ArticulationLink& held, const Vec3& local)
{
    const Vec3 grip = held.globalPose().transform(local);
    RigidDynamic* target = w.physics->createRigidDynamic(Transform{grip});
    target->createShape(SphereGeometry{0.05f}, *w.material);
    target->setKinematic(true);
    w.scene->addActor(*target);
    D6Joint* j = w.physics->createD6Joint(target, Transform{}, &held, Transform{local});
    EXPECT_NE(j, nullptr);
    if (!j)
        return 0.0f;
    setAllLinkJoint(*j, D6Motion::Free, D6Motion::Free);
    const D6JointDrive drive{2800.0f, 80.0f, 3.402823466e38f, true};
    for (D6Drive d : {D6Drive::X, D6Drive::Y, D6Drive::Z})
        j->setDrive(d, drive);
    const float start = centreOfMass(a).y;
    for (int i = 1; i <= 6; ++i)
    {
        target->setGlobalPose(Transform{grip + Vec3{0, 0.05f * static_cast<float>(i), 0}});
        w.step();
    }
    return centreOfMass(a).y - start;
}

// An acceleration drive on a link pulls with the mass it carries. A body
// held up by a bent arm locked at its joint limits: with free joints
// (external compliance 1) the drive pulls with the arm's end alone and the
// body lags far behind; with the joints stiffened against outside pulls
// (0.001) it carries the whole 11 kg as one body, whose centre then rises as
// a lone body of that mass does under the same drive.
TEST(LinkJointTest, AnAccelerationDriveOnALinkCarriesWhatItsStiffenedJointsHold)
{
    SceneDesc desc;
    desc.gravity = Vec3{};
    float lone = 0.0f;
    {
        TestWorld w(desc);
        ArticulationLink* body = cubeLink(w, {0, 0, 0}, 11.0f);
        lone = riseWhenDragged(w, body->articulation(), *body, {});
    }
    EXPECT_GT(lone, 0.1f);
    for (const float compliance : {1.0f, 0.001f})
    {
        SCOPED_TRACE(compliance);
        TestWorld w(desc);
        Articulation* a = nullptr;
        ArticulationLink* end = bentArm(w, compliance, a);
        const float rise = riseWhenDragged(w, *a, *end, {0.106f, 0, 0});
        if (compliance < 1.0f)
            EXPECT_NEAR(rise, lone, 0.1f * lone);
        else
            EXPECT_LT(rise, 0.3f * lone);
    }
}

// A SLERP drive on the root of a two-link articulation, its anchor locked
// to the world, turns the root to the target and holds it within 2°. The
// second link hangs from a ball joint at the same point, so its weight
// puts no torque on the root.
TEST(LinkJointTest, SlerpDriveHoldsAnArticulationAtItsTarget)
{
    TestWorld w;
    Articulation* a = w.physics->createArticulation();
    ArticulationLink* root = a->createLink(nullptr, Transform{Vec3{0, 2, 0}});
    root->createShape(BoxGeometry{{0.3f, 0.1f, 0.2f}}, *w.material);
    const Quat down = Quat::fromAxisAngle({0, 0, 1}, -kPi / 2);
    ArticulationLink* bob = a->createLink(root, Transform{Vec3{0, 1.7f, 0}, down});
    bob->createShape(CapsuleGeometry{0.05f, 0.2f}, *w.material);
    bob->inboundJoint()->setParentPose(Transform{Vec3{}, down});
    bob->inboundJoint()->setChildPose(Transform{Vec3{-0.3f, 0, 0}});
    const float density[] = {1000.0f};
    root->updateMassAndInertia(density);
    bob->updateMassAndInertia(density);
    ASSERT_TRUE(w.scene->addArticulation(*a));
    D6Joint* j = w.physics->createD6Joint(nullptr, Transform{Vec3{0, 2, 0}}, root, Transform{});
    setAllLinkJoint(*j, D6Motion::Locked, D6Motion::Free);
    j->setDrive(D6Drive::Slerp, {200.0f, 30.0f, 3.402823466e38f, true});
    const Quat target =
        (Quat::fromAxisAngle({0, 0, 1}, kPi / 4) * Quat::fromAxisAngle({1, 0, 0}, kPi / 6)).normalized();
    j->setDrivePosition({Vec3{}, target});
    w.step(180);
    EXPECT_LT(angleBetweenLinkJoint(root->globalPose().q, target), 2.0f * kPi / 180.0f);
    EXPECT_NEAR(root->globalPose().p.y, 2.0f, 0.01f);
    EXPECT_NEAR(root->globalPose().p.x, 0.0f, 0.01f);
    // The bob still hangs below the anchor.
    EXPECT_NEAR(bob->globalPose().p.x, 0.0f, 0.02f);
    EXPECT_LT(bob->globalPose().p.y, 1.75f);
}

// A 15 kg trunk hanging from the light end of a two-link arm of free ball
// joints (0.5 and 0.14 kg, the end as light as a hand), whose end is tied to
// the world 0.2 m off where it starts, as a grab ties a hand to its bar: the
// joint draws the hand towards the point and keeps it there while the body
// swings under it. Each side of the joint moves at its own frame: measured
// at the other side's frame the light end answered the joint by spinning
// about its own ball joint, and the body flew off.
TEST(LinkJointTest, ALightHandTiedToAPointOffItIsDrawnTowardsItAndKeptNearIt)
{
    TestWorld w;
    Articulation* a = w.physics->createArticulation();
    ArticulationLink* trunk = a->createLink(nullptr, Transform{Vec3{0, 1.0f, 0.75f}});
    trunk->createShape(BoxGeometry{{0.15f, 0.15f, 0.15f}}, *w.material);
    const float trunkDensity[] = {15.0f / 0.027f};
    trunk->updateMassAndInertia(trunkDensity);
    ArticulationLink* parent = trunk;
    Vec3 parentEnd{0, 0, -0.15f};
    float z = 0.6f;
    for (float mass : {0.5f, 0.14f})
    {
        z -= 0.1f;
        ArticulationLink* link = a->createLink(parent, Transform{Vec3{0, 1.0f, z}});
        link->createShape(BoxGeometry{{0.03f, 0.03f, 0.1f}}, *w.material);
        const float density[] = {mass / (8 * 0.03f * 0.03f * 0.1f)};
        link->updateMassAndInertia(density);
        link->setMaxAngularVelocity(1e6f);
        ArticulationJoint* joint = link->inboundJoint();
        joint->setParentPose(Transform{parentEnd});
        joint->setChildPose(Transform{Vec3{0, 0, 0.1f}});
        parent = link;
        parentEnd = Vec3{0, 0, -0.1f};
        z -= 0.1f;
    }
    trunk->setMaxAngularVelocity(1e6f);
    ASSERT_TRUE(w.scene->addArticulation(*a));
    ArticulationLink* hand = parent;
    const Vec3 end{0, 0, -0.1f};
    const Vec3 point = hand->globalPose().transform(end) + Vec3{0.2f, 0, 0};
    D6Joint* j = w.physics->createD6Joint(hand, Transform{end}, nullptr, Transform{point});
    ASSERT_NE(j, nullptr);
    setAllLinkJoint(*j, D6Motion::Locked, D6Motion::Free);
    const auto gap = [&] {
        const Vec3 d = hand->globalPose().transform(end) - point;
        return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    };
    float worst = 0.0f;
    for (int i = 0; i < 180; ++i)
    {
        w.step();
        worst = std::max(worst, gap());
    }
    EXPECT_LT(worst, 0.5f);
    EXPECT_LT(gap(), 0.2f);
}

// A 0.2 m cube of 1 kg tied by its centre to a point of the world 0.1 m
// to its side, the joint's linear axes locked: each step the joint closes
// the fraction of the gap its error reduction asks for (the scene's 0.2
// when it is unset or 0), on a free rigid body and on an articulation link
// alike.
struct ErrorReductionCase
{
    const char* name;
    bool link;
    float fraction;  // set on the joint; negative: never set
    float closed;    // of the gap, per step
};

const ErrorReductionCase kErrorReductionCases[] = {
    {"bodyUnset", false, -1.0f, 0.2f},  {"bodyZero", false, 0.0f, 0.2f},   {"bodyMost", false, 0.8f, 0.8f},
    {"bodyWhole", false, 1.0f, 1.0f},   {"linkUnset", true, -1.0f, 0.2f},  {"linkMost", true, 0.8f, 0.8f},
    {"linkWhole", true, 1.0f, 1.0f},
};

class JointErrorReduction : public ::testing::TestWithParam<ErrorReductionCase>
{
};

TEST_P(JointErrorReduction, ClosesThatFractionOfTheGapEachStep)
{
    const ErrorReductionCase& c = GetParam();
    TestWorld w;
    const Vec3 start{0, 2, 0};
    RigidBody* cube = nullptr;
    if (c.link)
        cube = cubeLink(w, start, 1.0f);
    else
        cube = w.dynamicBox(start, {0.1f, 0.1f, 0.1f}, 125.0f);
    const Vec3 point = start + Vec3{0.1f, 0, 0};
    D6Joint* j = w.physics->createD6Joint(nullptr, Transform{point}, cube, Transform{});
    ASSERT_NE(j, nullptr);
    setAllLinkJoint(*j, D6Motion::Locked, D6Motion::Free);
    EXPECT_EQ(j->errorReduction(), 0.0f);
    if (c.fraction >= 0.0f)
        j->setErrorReduction(c.fraction);
    EXPECT_EQ(j->errorReduction(), std::max(c.fraction, 0.0f));
    float gap = 0.1f;
    for (int step = 1; step <= 3; ++step)
    {
        w.step();
        const Vec3 d = cube->globalPose().p - point;
        const float now = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        EXPECT_NEAR(now, (1.0f - c.closed) * gap, 0.002f) << "step " << step;
        gap = now;
    }
}

INSTANTIATE_TEST_SUITE_P(LinkJointTest, JointErrorReduction, ::testing::ValuesIn(kErrorReductionCases),
                         [](const ::testing::TestParamInfo<ErrorReductionCase>& info) {
                             return std::string(info.param.name);
                         });

// A hand let go inside what it held: a 0.5 kg hand (a link of a body, or a
// free body), a 0.1 m cube tied by a locked joint 9 cm deep in the side of
// a light 1 kg box (the joint keeps them from touching), let go and drawn
// out at 0.5 m/s. Pushed out of each other at once, the hand link threw the
// box off at 0.55 m/s; let go, the two pass out of each other unpushed, and
// touch again once they have come apart.
struct LetGoCase
{
    const char* name;
    bool link;
};
constexpr LetGoCase kLetGoCases[] = {{"Link", true}, {"Body", false}};

class LetGoInside : public ::testing::TestWithParam<LetGoCase>
{
};

TEST_P(LetGoInside, AHandLetGoInsideWhatItHeldLeavesItUnpushed)
{
    const LetGoCase& c = GetParam();
    TestWorld w({[] {
        SceneDesc d;
        d.gravity = {0, 0, 0};
        return d;
    }()});
    RigidDynamic* box = w.dynamicBox({0, 1, 0}, {0.2f, 0.15f, 0.15f}, 1.0f / 0.036f);
    const Vec3 at{0.2f + 0.05f - 0.09f, 1, 0};
    RigidBody* hand = c.link ? static_cast<RigidBody*>(cubeLink(w, at, 0.5f))
                             : static_cast<RigidBody*>(w.dynamicBox(at, {0.05f, 0.05f, 0.05f}, 0.5f / 0.001f));
    D6Joint* j = w.physics->createD6Joint(hand, Transform{}, box, Transform{at - Vec3{0, 1, 0}});
    ASSERT_NE(j, nullptr);
    setAllLinkJoint(*j, D6Motion::Locked, D6Motion::Free);
    w.step(10);
    j->release();
    float fastest = 0.0f;
    for (int i = 0; i < 30; ++i)
    {
        hand->setLinearVelocity({0.5f, 0, 0});
        w.step();
        fastest = std::max(fastest, box->linearVelocity().length());
    }
    EXPECT_LT(fastest, 0.05f) << "the box was thrown at " << fastest << " m/s";
    const float gap = hand->globalPose().p.x - 0.05f - (box->globalPose().p.x + 0.2f);
    EXPECT_GT(gap, 0.0f) << "the hand is still inside the box";
    // Driven back against its side, the hand pushes the box before it.
    for (int i = 0; i < 60; ++i)
    {
        hand->setLinearVelocity({-0.5f, 0, 0});
        w.step();
    }
    EXPECT_LT(box->globalPose().p.x, -0.1f) << "the hand passed into the box";
}

INSTANTIATE_TEST_SUITE_P(LinkJointTest, LetGoInside, ::testing::ValuesIn(kLetGoCases),
                         [](const ::testing::TestParamInfo<LetGoCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
} // namespace physicstest
