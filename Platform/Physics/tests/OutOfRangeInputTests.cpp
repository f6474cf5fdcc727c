#include "PhysicsTestWorld.h"

#include "platform/physics/Articulation.h"
#include "platform/physics/Joints.h"
#include "platform/physics/Shape.h"

#include <cmath>
#include <string>
#include <vector>

namespace physicstest {
namespace {

struct OutOfRangeInputErrorLog final : ErrorCallback
{
    std::vector<std::string> messages;
    void reportError(const char* message) override { messages.emplace_back(message); }
};

bool finiteOutOfRangeInput(const Transform& t)
{
    return std::isfinite(t.p.x) && std::isfinite(t.p.y) && std::isfinite(t.p.z) && std::isfinite(t.q.x) &&
           std::isfinite(t.q.y) && std::isfinite(t.q.z) && std::isfinite(t.q.w);
}

// Two boxes stacked on the ground, a free body hanging from the world on a
// D6 joint, and a two-link articulation lying on the ground: everything a
// finiteOutOfRangeInput but absurd value can reach.
struct Stack
{
    OutOfRangeInputErrorLog errors;
    TestWorld w{SceneDesc{}, &errors};
    RigidDynamic* lower = nullptr;
    RigidDynamic* upper = nullptr;
    RigidDynamic* hanging = nullptr;
    D6Joint* d6 = nullptr;
    Articulation* articulation = nullptr;
    ArticulationLink* root = nullptr;
    ArticulationLink* child = nullptr;

    Stack()
    {
        w.ground();
        lower = w.dynamicBox({0, 0.25f, 0}, {0.25f, 0.25f, 0.25f});
        upper = w.dynamicBox({0, 0.75f, 0}, {0.25f, 0.25f, 0.25f});
        hanging = w.dynamicBox({-3, 1.5f, 0}, {0.1f, 0.1f, 0.1f});
        d6 = w.physics->createD6Joint(nullptr, Transform{Vec3{-3, 2, 0}}, hanging, Transform{Vec3{0, 0.5f, 0}});
        for (D6Axis a : {D6Axis::Twist, D6Axis::Swing1, D6Axis::Swing2})
            d6->setMotion(a, D6Motion::Free);
        articulation = w.physics->createArticulation();
        root = articulation->createLink(nullptr, Transform{Vec3{3, 0.2f, 0}});
        root->createShape(BoxGeometry{{0.2f, 0.2f, 0.2f}}, *w.material);
        child = articulation->createLink(root, Transform{Vec3{3.6f, 0.2f, 0}});
        child->createShape(BoxGeometry{{0.2f, 0.1f, 0.1f}}, *w.material);
        child->inboundJoint()->setParentPose(Transform{Vec3{0.3f, 0, 0}});
        child->inboundJoint()->setChildPose(Transform{Vec3{-0.3f, 0, 0}});
        const float density[] = {1000.0f};
        root->updateMassAndInertia(density);
        child->updateMassAndInertia(density);
        w.scene->addArticulation(*articulation);
    }

    std::vector<Transform> poses() const
    {
        return {lower->globalPose(), upper->globalPose(), hanging->globalPose(), root->globalPose(),
                child->globalPose()};
    }
};

// A mass that is not positive would stop the solver dividing by it: the
// layer reports it and keeps the mass it had.
struct OutOfRangeInputMassCase
{
    const char* name;
    void (*call)(Stack&);
    float (*read)(const Stack&);
};

const OutOfRangeInputMassCase kMassCases[] = {
    {"dynamicNegativeMass", [](Stack& s) { s.lower->setMass(-1.0f); }, [](const Stack& s) { return s.lower->mass(); }},
    {"dynamicNegativeInertia", [](Stack& s) { s.lower->setMassSpaceInertia({1, -1, 1}); },
     [](const Stack& s) { return s.lower->massSpaceInertia().y; }},
    {"linkZeroMass", [](Stack& s) { s.child->setMass(0.0f); }, [](const Stack& s) { return s.child->mass(); }},
    {"linkNegativeMass", [](Stack& s) { s.child->setMass(-2.0f); }, [](const Stack& s) { return s.child->mass(); }},
    {"linkZeroInertia", [](Stack& s) { s.child->setMassSpaceInertia({0, 0, 0}); },
     [](const Stack& s) { return s.child->massSpaceInertia().x; }},
};

class MassOutOfRange : public ::testing::TestWithParam<OutOfRangeInputMassCase>
{
};

TEST_P(MassOutOfRange, IsReportedAndKeepsTheMass)
{
    const OutOfRangeInputMassCase& c = GetParam();
    Stack s;
    s.w.step(2);
    const float before = c.read(s);
    c.call(s);
    ASSERT_EQ(s.errors.messages.size(), 1u);
    EXPECT_NE(s.errors.messages[0].find("refused"), std::string::npos) << s.errors.messages[0];
    EXPECT_EQ(c.read(s), before);
    s.w.step(10);
    for (const Transform& t : s.poses())
        EXPECT_TRUE(finiteOutOfRangeInput(t));
}

INSTANTIATE_TEST_SUITE_P(OutOfRangeInputTest, MassOutOfRange, ::testing::ValuesIn(kMassCases),
                         [](const ::testing::TestParamInfo<OutOfRangeInputMassCase>& info) { return std::string(info.param.name); });

// Finite values far past anything physical: a velocity change, a velocity,
// gravity, a step or a size that float arithmetic inside the solver cannot
// survive. Each is reported; every body stays finiteOutOfRangeInput and the stack stands.
struct HugeCase
{
    const char* name;
    void (*call)(Stack&);
};

constexpr float kHuge = 3e38f;

const HugeCase kHugeCases[] = {
    {"impulse", [](Stack& s) { s.lower->addForce({kHuge, 0, 0}, ForceMode::Impulse); }},
    {"velocityChange", [](Stack& s) { s.lower->addForce({0, kHuge, 0}, ForceMode::VelocityChange); }},
    {"force", [](Stack& s) { s.lower->addForce({kHuge, 0, 0}, ForceMode::Force); }},
    {"forcesAddingUpPastFloat",
     [](Stack& s) {
         s.lower->addForce({kHuge, 0, 0}, ForceMode::Force);
         s.lower->addForce({kHuge, 0, 0}, ForceMode::Force);
     }},
    {"angularImpulse", [](Stack& s) { s.lower->addTorque({0, kHuge, 0}, ForceMode::Impulse); }},
    {"torque", [](Stack& s) { s.lower->addTorque({kHuge, 0, 0}, ForceMode::Force); }},
    {"forceAtPos", [](Stack& s) { s.lower->addForceAtPos({kHuge, 0, 0}, {0, 0.5f, 0}, ForceMode::Impulse); }},
    {"linearVelocity", [](Stack& s) { s.lower->setLinearVelocity({kHuge, 0, 0}); }},
    {"angularVelocity", [](Stack& s) { s.lower->setAngularVelocity({0, 0, kHuge}); }},
    {"linkImpulse", [](Stack& s) { s.child->addForce({0, kHuge, 0}, ForceMode::Impulse); }},
    {"linkVelocity", [](Stack& s) { s.child->setLinearVelocity({0, kHuge, 0}); }},
    {"gravity", [](Stack& s) { s.w.scene->setGravity({0, -kHuge, 0}); }},
    {"boxShape",
     [](Stack& s) {
         EXPECT_EQ(s.upper->createShape(BoxGeometry{{1e30f, 1e30f, 1e30f}}, *s.w.material), nullptr);
     }},
    {"boxGeometry",
     [](Stack& s) {
         Shape* shape = nullptr;
         s.upper->getShapes({&shape, 1});
         shape->setGeometry(BoxGeometry{{1e30f, 0.25f, 0.25f}});
     }},
    {"sphereShape",
     [](Stack& s) { EXPECT_EQ(s.upper->createShape(SphereGeometry{1e30f}, *s.w.material), nullptr); }},
    // A body put, or a drive made stiff, past anything a scene holds.
    {"globalPose", [](Stack& s) { s.upper->setGlobalPose(Transform{Vec3{1e30f, 0.75f, 0}}); }},
    {"linkGlobalPose", [](Stack& s) { s.child->setGlobalPose(Transform{Vec3{3.6f, 1e30f, 0}}); }},
    {"driveStiffness",
     [](Stack& s) {
         D6JointDrive drive;
         drive.stiffness = 1e30f;
         s.d6->setDrive(D6Drive::X, drive);
     }},
    {"driveDamping",
     [](Stack& s) {
         D6JointDrive drive;
         drive.damping = 1e30f;
         s.d6->setDrive(D6Drive::Twist, drive);
     }},
    // A joint asked to close more than its whole error, or to open it.
    {"jointErrorReductionPastOne", [](Stack& s) { s.d6->setErrorReduction(1.5f); }},
    {"jointErrorReductionBelowZero", [](Stack& s) { s.d6->setErrorReduction(-0.5f); }},
};

class HugeInput : public ::testing::TestWithParam<HugeCase>
{
};

// Refused outright: the scene runs on exactly as one that never saw it.
TEST_P(HugeInput, IsRefusedAndChangesNothing)
{
    const HugeCase& c = GetParam();
    static const std::vector<Transform> expected = [] {
        Stack clean;
        clean.w.step(60);
        EXPECT_TRUE(clean.errors.messages.empty());
        return clean.poses();
    }();
    Stack s;
    s.w.step(2);
    c.call(s);
    s.w.step(58);
    ASSERT_FALSE(s.errors.messages.empty());
    const std::vector<Transform> got = s.poses();
    for (size_t i = 0; i < got.size(); ++i)
    {
        ASSERT_TRUE(finiteOutOfRangeInput(got[i])) << "body " << i;
        EXPECT_EQ(got[i], expected[i]) << "body " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(OutOfRangeInputTest, HugeInput, ::testing::ValuesIn(kHugeCases),
                         [](const ::testing::TestParamInfo<HugeCase>& info) { return std::string(info.param.name); });

TEST(OutOfRangeInputTest, HugeGravityInTheDescriptionIsRefused)
{
    OutOfRangeInputErrorLog errors;
    TestWorld w(SceneDesc{}, &errors);
    SceneDesc d;
    d.gravity = {0, -kHuge, 0};
    EXPECT_EQ(w.physics->createScene(d), nullptr);
    EXPECT_EQ(errors.messages.size(), 1u);
}

// A step longer than a second is cut to one second, with a report: the
// stack still stands.
TEST(OutOfRangeInputTest, LongStepIsCutToOneSecond)
{
    Stack s;
    s.w.step(30);
    const Vec3 before = s.upper->globalPose().p;
    s.w.step(1, 1e30f);
    ASSERT_EQ(s.errors.messages.size(), 1u);
    s.w.step(30);
    for (const Transform& t : s.poses())
        ASSERT_TRUE(finiteOutOfRangeInput(t));
    EXPECT_LT((s.upper->globalPose().p - before).length(), 0.05f);
}

// Whatever still turns bodies non-finiteOutOfRangeInput inside a step (here a bounce so
// strong that the contact impulse overflows) is caught after the step:
// each such body goes back to where it last was finiteOutOfRangeInput, asleep, with a
// report, and the scene runs on finiteOutOfRangeInput.
TEST(OutOfRangeInputTest, BodiesTurnedNonFiniteByTheStepGoBackAsleep)
{
    Stack s;
    s.w.step(30);
    Material* bouncy = s.w.physics->createMaterial(0.5f, 0.5f, kHuge);
    RigidDynamic* ball = s.w.physics->createRigidDynamic(Transform{Vec3{0, 1.2f, 0}});
    ball->createShape(BoxGeometry{{0.1f, 0.1f, 0.1f}}, *bouncy);
    const float density[] = {1000.0f};
    ball->updateMassAndInertia(density);
    s.w.scene->addActor(*ball);
    ball->setLinearVelocity({0, -5, 0});
    auto all = [&] {
        std::vector<Transform> poses = s.poses();
        poses.push_back(ball->globalPose());
        return poses;
    };
    std::vector<Transform> before;
    int step = 0;
    for (; step < 30 && s.errors.messages.empty(); ++step)
    {
        before = all();
        s.w.step();
    }
    ASSERT_FALSE(s.errors.messages.empty()) << "the bounce never overflowed";
    for (const std::string& m : s.errors.messages)
        EXPECT_NE(m.find("non-finite"), std::string::npos) << m;
    const std::vector<Transform> after = all();
    for (size_t i = 0; i < after.size(); ++i)
        ASSERT_TRUE(finiteOutOfRangeInput(after[i])) << "body " << i;
    // The ball is where the step found it, at rest and asleep.
    EXPECT_EQ(after.back(), before.back());
    EXPECT_TRUE(ball->isSleeping());
    EXPECT_EQ(ball->linearVelocity(), Vec3{});
    EXPECT_EQ(ball->angularVelocity(), Vec3{});
    s.w.step(30);
    const std::vector<Transform> later = all();
    for (size_t i = 0; i < later.size(); ++i)
        ASSERT_TRUE(finiteOutOfRangeInput(later[i])) << "body " << i;
    // The stack under it still stands.
    EXPECT_LT((later[1].p - before[1].p).length(), 0.05f);
}

} // namespace
} // namespace physicstest
