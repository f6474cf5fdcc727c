/*
 * Passes NaN and both infinities to setters of bodies, articulation links, joints, shapes,
 * materials and the scene, and to several creators, and expects each call to be refused with one
 * reported message. Scenery builds a small world, and the kSetters table pairs a test name with a
 * call into it. nonFiniteCases crosses that table with the three bad values to give the parameters
 * of NonFiniteInput. Each case runs its own Scenery and compares the final poses bit by bit, in
 * effect, with an untouched run, so construction and the total step count must match on both
 * sides.
 */
#include "PhysicsTestWorld.h"

#include "platform/physics/Articulation.h"
#include "platform/physics/Joints.h"
#include "platform/physics/Queries.h"
#include "platform/physics/Shape.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace physicstest {
namespace {

// Collects reports so that a test can count them and read their text. Each message is copied into
// a std::string, so it stays readable after the callback has returned.
struct ErrorLog final : ErrorCallback
{
    std::vector<std::string> messages;
    void reportError(const char* message) override { messages.emplace_back(message); }
};

// A small scene with one of every object a setter can reach: a box at rest,
// a kinematic hook with a body hanging from it on a distance joint, a body
// held to the world by a D6 joint with a drive, and a two-link articulation
// falling onto the ground.
struct Scenery
{
    // Declared before w because w is built with a pointer to it. Members are destroyed in reverse
    // order, so the log also outlives the world that reports to it.
    ErrorLog errors;
    TestWorld w{SceneDesc{}, &errors};
    RigidDynamic* box = nullptr;
    Shape* boxShape = nullptr;
    RigidDynamic* hook = nullptr;
    RigidDynamic* hanging = nullptr;
    RigidDynamic* swinging = nullptr;
    DistanceJoint* rope = nullptr;
    D6Joint* d6 = nullptr;
    Articulation* articulation = nullptr;
    ArticulationLink* root = nullptr;
    ArticulationLink* child = nullptr;

    Scenery()
    {
        // The constructor is the fixed starting state for both the reference run and the tested
        // runs. Changing a position or the order of creation here changes both alike, but anything
        // that varies from one construction to the next would break the exact comparison.
        w.ground();
        // The half extent of 0.5 equals the height of the centre, so the box spans y = 0 to 1 and
        // starts in contact with the ground instead of falling onto it.
        box = w.dynamicBox({0, 0.5f, 0}, {0.5f, 0.5f, 0.5f});
        // The link shapes below are created with this material, so their landing is set up without
        // bounce.
        w.material->setRestitution(0.0f);
        Shape* shapes[1];
        box->getShapes(shapes, 0);
        boxShape = shapes[0];
        hook = w.dynamicBox({3, 2, 0}, {0.05f, 0.05f, 0.05f});
        // Being kinematic, the hook is not pulled down by gravity or by the rope. The
        // setKinematicTarget case also needs this, so that its refusal comes from the bad pose and
        // not from the kind of body.
        hook->setKinematic(true);
        hanging = w.dynamicBox({3.5f, 2, 0}, {0.1f, 0.1f, 0.1f});
        rope = w.physics->createDistanceJoint(hook, Transform{}, hanging, Transform{});
        // Both joint frames sit at the body origins, which start 0.5 apart, so the rope begins
        // slack. Falling straight down, the body draws it taut after about 0.33, since the square
        // root of 0.6² - 0.5² is 0.33.
        rope->setMaxDistance(0.6f);
        rope->setMaxDistanceEnabled(true);
        swinging = w.dynamicBox({-3, 2, 0.5f}, {0.1f, 0.1f, 0.1f});
        // The two frames meet at the start: the body is at z = 0.5 and its local frame at z =
        // -0.5, which gives the world anchor (-3, 2, 0). The joint therefore has no initial error
        // to correct.
        d6 = w.physics->createD6Joint(nullptr, Transform{Vec3{-3, 2, 0}}, swinging, Transform{Vec3{0, 0, -0.5f}});
        // With the three angular axes free, the body can swing about the anchor under gravity, and
        // the slerp drive has rotation to act on.
        for (D6Axis a : {D6Axis::Twist, D6Axis::Swing1, D6Axis::Swing2})
            d6->setMotion(a, D6Motion::Free);
        d6->setDrive(D6Drive::Slerp, D6JointDrive{10.0f, 1.0f});

        articulation = w.physics->createArticulation();
        root = articulation->createLink(nullptr, Transform{Vec3{0, 2, 3}});
        root->createShape(BoxGeometry{{0.2f, 0.2f, 0.2f}}, *w.material);
        child = articulation->createLink(root, Transform{Vec3{0.6f, 2, 3}});
        child->createShape(CapsuleGeometry{0.1f, 0.2f}, *w.material);
        // The joint frames coincide as well: 0 + 0.3 from the root and 0.6 - 0.3 from the child
        // both give x = 0.3.
        child->inboundJoint()->setParentPose(Transform{Vec3{0.3f, 0, 0}});
        child->inboundJoint()->setChildPose(Transform{Vec3{-0.3f, 0, 0}});
        // With the limit enabled, the jointSetSwingLimit case addresses a limit that is in force.
        child->inboundJoint()->setSwingLimitEnabled(true);
        // Mass is derived from the shapes, so this follows createShape. At density 1000 the root
        // box with sides of 0.4 weighs 64, and the child capsule about 16.8.
        const float density[] = {1000.0f};
        root->updateMassAndInertia(density);
        child->updateMassAndInertia(density);
        // Added last, once links, joint frames and masses are all in place.
        w.scene->addArticulation(*articulation);
    }

    // The order is fixed, because results are compared by index: a failure on "body 2" means
    // hanging, and 4 and 5 are the two links.
    std::vector<Transform> poses() const
    {
        return {box->globalPose(), hook->globalPose(), hanging->globalPose(), swinging->globalPose(),
                root->globalPose(), child->globalPose()};
    }
};

// The bad value sits in the middle between two finite ones, so a check of the first component
// alone would let it through.
Vec3 vec(float bad) { return {0.5f, bad, 0.5f}; }
// pose spoils only the position and turned only the rotation, so between them the cases show that
// both halves of a Transform are checked.
Transform pose(float bad) { return Transform{Vec3{bad, 1, 0}}; }
Transform turned(float bad) { return Transform{Vec3{0, 1, 0}, Quat{bad, 0, 0, 1}}; }

struct SetterCase
{
    const char* name;
    // A plain function pointer is enough because the lambdas in the table capture nothing; all
    // they need comes in through the Scenery.
    void (*call)(Scenery&, float bad);
};

// Each entry makes one call with one bad argument and keeps the others finite, so the single
// expected report can only be about that argument. Where the call returns a bool, the entry also
// expects false. To cover a new setter, add an entry with a unique name; the three bad values are
// applied to it automatically.
const SetterCase kSetters[] = {
    {"setGlobalPose", [](Scenery& s, float b) { s.box->setGlobalPose(pose(b)); }},
    {"setGlobalPoseRotation", [](Scenery& s, float b) { s.box->setGlobalPose(turned(b)); }},
    {"setKinematicTarget", [](Scenery& s, float b) { EXPECT_FALSE(s.hook->setKinematicTarget(pose(b))); }},
    {"setCMassLocalPose", [](Scenery& s, float b) { s.box->setCMassLocalPose(pose(b)); }},
    {"setMass", [](Scenery& s, float b) { s.box->setMass(b); }},
    {"setMassSpaceInertia", [](Scenery& s, float b) { s.box->setMassSpaceInertia(vec(b)); }},
    {"updateMassAndInertiaCentre",
     [](Scenery& s, float b) {
         // The density is valid, which leaves the centre as the only reason for the update to
         // fail.
         const float d[] = {500.0f};
         const Vec3 centre = vec(b);
         EXPECT_FALSE(s.box->updateMassAndInertia(d, &centre));
     }},
    {"setMassAndUpdateInertia", [](Scenery& s, float b) { EXPECT_FALSE(s.box->setMassAndUpdateInertia(b)); }},
    {"setLinearVelocity", [](Scenery& s, float b) { s.box->setLinearVelocity(vec(b)); }},
    {"setAngularVelocity", [](Scenery& s, float b) { s.box->setAngularVelocity(vec(b)); }},
    {"addForce", [](Scenery& s, float b) { s.box->addForce(vec(b), ForceMode::Impulse); }},
    {"addTorque", [](Scenery& s, float b) { s.box->addTorque(vec(b), ForceMode::Acceleration); }},
    {"addForceAtPosForce", [](Scenery& s, float b) { s.box->addForceAtPos(vec(b), {0, 1, 0}); }},
    {"addForceAtPosPoint", [](Scenery& s, float b) { s.box->addForceAtPos({1, 0, 0}, vec(b)); }},
    {"setLinearDamping", [](Scenery& s, float b) { s.box->setLinearDamping(b); }},
    {"setAngularDamping", [](Scenery& s, float b) { s.box->setAngularDamping(b); }},
    {"setMaxAngularVelocity", [](Scenery& s, float b) { s.box->setMaxAngularVelocity(b); }},
    {"setSleepThreshold", [](Scenery& s, float b) { s.box->setSleepThreshold(b); }},
    {"wakeUp", [](Scenery& s, float b) { s.box->wakeUp(b); }},
    {"setContactReportThreshold", [](Scenery& s, float b) { s.box->setContactReportThreshold(b); }},
    {"linkSetGlobalPose", [](Scenery& s, float b) { s.child->setGlobalPose(pose(b)); }},
    {"linkSetCMassLocalPose", [](Scenery& s, float b) { s.child->setCMassLocalPose(turned(b)); }},
    {"linkSetMass", [](Scenery& s, float b) { s.child->setMass(b); }},
    {"linkSetMassSpaceInertia", [](Scenery& s, float b) { s.child->setMassSpaceInertia(vec(b)); }},
    {"linkSetMassAndUpdateInertia", [](Scenery& s, float b) { EXPECT_FALSE(s.child->setMassAndUpdateInertia(b)); }},
    {"linkSetLinearVelocity", [](Scenery& s, float b) { s.child->setLinearVelocity(vec(b)); }},
    {"linkSetAngularVelocity", [](Scenery& s, float b) { s.root->setAngularVelocity(vec(b)); }},
    {"linkAddForce", [](Scenery& s, float b) { s.child->addForce(vec(b)); }},
    {"linkAddTorque", [](Scenery& s, float b) { s.child->addTorque(vec(b), ForceMode::Impulse); }},
    {"linkAddForceAtPos", [](Scenery& s, float b) { s.child->addForceAtPos({0, 1, 0}, vec(b)); }},
    {"linkSetLinearDamping", [](Scenery& s, float b) { s.child->setLinearDamping(b); }},
    {"linkSetAngularDamping", [](Scenery& s, float b) { s.root->setAngularDamping(b); }},
    {"linkSetMaxAngularVelocity", [](Scenery& s, float b) { s.child->setMaxAngularVelocity(b); }},
    {"jointSetParentPose", [](Scenery& s, float b) { s.child->inboundJoint()->setParentPose(pose(b)); }},
    {"jointSetChildPose", [](Scenery& s, float b) { s.child->inboundJoint()->setChildPose(turned(b)); }},
    {"jointSetTargetOrientation", [](Scenery& s, float b) { s.child->inboundJoint()->setTargetOrientation({0, b, 0, 1}); }},
    {"jointSetTargetVelocity", [](Scenery& s, float b) { s.child->inboundJoint()->setTargetVelocity(vec(b)); }},
    {"jointSetStiffness", [](Scenery& s, float b) { s.child->inboundJoint()->setStiffness(b); }},
    {"jointSetDamping", [](Scenery& s, float b) { s.child->inboundJoint()->setDamping(b); }},
    {"jointSetTangentialDamping", [](Scenery& s, float b) { s.child->inboundJoint()->setTangentialDamping(b); }},
    {"jointSetInternalCompliance", [](Scenery& s, float b) { s.child->inboundJoint()->setInternalCompliance(b); }},
    {"jointSetExternalCompliance", [](Scenery& s, float b) { s.child->inboundJoint()->setExternalCompliance(b); }},
    {"jointSetSwingLimit", [](Scenery& s, float b) { s.child->inboundJoint()->setSwingLimit(0.5f, b); }},
    {"jointSetTwistLimit", [](Scenery& s, float b) { s.child->inboundJoint()->setTwistLimit(b, 0.5f); }},
    {"articulationSetSleepThreshold", [](Scenery& s, float b) { s.articulation->setSleepThreshold(b); }},
    {"articulationWakeUp", [](Scenery& s, float b) { s.articulation->wakeUp(b); }},
    {"articulationSetSeparationTolerance", [](Scenery& s, float b) { s.articulation->setSeparationTolerance(b); }},
    {"shapeSetLocalPose", [](Scenery& s, float b) { s.boxShape->setLocalPose(pose(b)); }},
    {"shapeSetGeometry", [](Scenery& s, float b) { s.boxShape->setGeometry(BoxGeometry{vec(b)}); }},
    {"shapeSetContactOffset", [](Scenery& s, float b) { s.boxShape->setContactOffset(b); }},
    {"shapeSetRestOffset", [](Scenery& s, float b) { s.boxShape->setRestOffset(b); }},
    {"materialSetStaticFriction", [](Scenery& s, float b) { s.w.material->setStaticFriction(b); }},
    {"materialSetDynamicFriction", [](Scenery& s, float b) { s.w.material->setDynamicFriction(b); }},
    {"materialSetRestitution", [](Scenery& s, float b) { s.w.material->setRestitution(b); }},
    {"sceneSetGravity", [](Scenery& s, float b) { s.w.scene->setGravity(vec(b)); }},
    {"d6SetLocalPose", [](Scenery& s, float b) { s.d6->setLocalPose(1, pose(b)); }},
    {"d6SetProjectionTolerances", [](Scenery& s, float b) { s.d6->setProjectionTolerances(b, 0.1f); }},
    {"d6SetErrorReduction", [](Scenery& s, float b) { s.d6->setErrorReduction(b); }},
    {"d6SetLinearLimit", [](Scenery& s, float b) { s.d6->setLinearLimit(b); }},
    {"d6SetTwistLimit",
     [](Scenery& s, float b) {
         // Only one field is replaced and the rest keep their defaults, so the limit is refused
         // for that field alone.
         D6TwistLimit l;
         l.upper = b;
         s.d6->setTwistLimit(l);
     }},
    {"d6SetSwingLimit",
     [](Scenery& s, float b) {
         D6SwingLimit l;
         // The bad value goes into the spring here, not into an angle, to show that the other
         // fields of a limit are checked too.
         l.spring = b;
         s.d6->setSwingLimit(l);
     }},
    {"d6SetDrive", [](Scenery& s, float b) { s.d6->setDrive(D6Drive::Slerp, D6JointDrive{b, 1.0f}); }},
    {"d6SetDrivePosition", [](Scenery& s, float b) { s.d6->setDrivePosition(turned(b)); }},
    {"d6SetDriveVelocity", [](Scenery& s, float b) { s.d6->setDriveVelocity({}, vec(b)); }},
    {"distanceSetMaxDistance", [](Scenery& s, float b) { s.rope->setMaxDistance(b); }},
    {"distanceSetLocalPose", [](Scenery& s, float b) { s.rope->setLocalPose(0, pose(b)); }},
};

struct NonFiniteCase
{
    SetterCase setter;
    float bad;
    const char* badName;
};

std::vector<NonFiniteCase> nonFiniteCases()
{
    std::vector<NonFiniteCase> cases;
    const float inf = std::numeric_limits<float>::infinity();
    for (const SetterCase& s : kSetters)
    {
        // The three values get past different careless checks: NaN makes every ordered comparison
        // false, so a test such as b < 0 misses it, while plus infinity passes a lower bound and
        // minus infinity an upper one.
        cases.push_back({s, std::numeric_limits<float>::quiet_NaN(), "NaN"});
        cases.push_back({s, inf, "Inf"});
        cases.push_back({s, -inf, "MinusInf"});
    }
    return cases;
}

class NonFiniteInput : public ::testing::TestWithParam<NonFiniteCase>
{
};

// The setter reports the value and changes nothing: the scene runs exactly
// as one that never saw the call, and queries still find what is there.
TEST_P(NonFiniteInput, IsRefusedAndChangesNothing)
{
    const NonFiniteCase& c = GetParam();
    // The scene left alone, worked out once (runs are deterministic).
    static const std::vector<Transform> expected = [] {
        Scenery clean;
        clean.w.step(30);
        EXPECT_TRUE(clean.errors.messages.empty());
        return clean.poses();
    }();
    Scenery s;
    // Two steps before the call and 28 after it make the same 30 as the clean run. Stepping first
    // means the setter meets a scene already in motion, with the links falling.
    s.w.step(2);
    c.setter.call(s, c.bad);
    // Checked before the remaining steps, so the count covers the setter itself. ASSERT is needed
    // because the next line reads messages[0].
    ASSERT_EQ(s.errors.messages.size(), 1u);
    EXPECT_NE(s.errors.messages[0].find("refused"), std::string::npos) << s.errors.messages[0];
    s.w.step(28);
    const std::vector<Transform> got = s.poses();
    // Equality is exact, with no tolerance: even a tiny disturbance left by the refused call
    // should show up as a difference.
    for (size_t i = 0; i < got.size(); ++i)
        EXPECT_EQ(got[i], expected[i]) << "body " << i;
    QueryHit hit;
    // The ray starts at y = 5 and points down at the box, whose top is near y = 1, so it should
    // hit after about 4 of its 10 units. This would fail if a bad pose or size had reached the
    // query structures.
    ASSERT_TRUE(s.w.scene->raycastSingle({0, 5, 0}, {0, -1, 0}, 10.0f, HitFlag::Default, hit));
    EXPECT_EQ(hit.actor, s.box);
}

INSTANTIATE_TEST_SUITE_P(NonFiniteInputTest, NonFiniteInput, ::testing::ValuesIn(nonFiniteCases()),
                         [](const ::testing::TestParamInfo<NonFiniteCase>& info) {
                             // Joins the two names, giving for example setMassNaN. GoogleTest
                             // requires these names to be unique and free of punctuation, hence
                             // MinusInf instead of a sign.
                             return std::string(info.param.setter.name) + info.param.badName;
                         });

TEST(NonFiniteInputTest, CreatorsRefuseNonFinitePoses)
{
    ErrorLog errors;
    TestWorld w(SceneDesc{}, &errors);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(w.physics->createRigidDynamic(pose(nan)), nullptr);
    EXPECT_EQ(w.physics->createRigidStatic(turned(nan)), nullptr);
    // A valid body, so that in the two joint calls below the frame is the only bad argument, once
    // in its position and once in its rotation.
    RigidDynamic* a = w.dynamicBox({0, 1, 0}, {0.1f, 0.1f, 0.1f});
    EXPECT_EQ(w.physics->createD6Joint(a, pose(nan), nullptr, Transform{}), nullptr);
    EXPECT_EQ(w.physics->createDistanceJoint(nullptr, Transform{}, a, turned(nan)), nullptr);
    Articulation* art = w.physics->createArticulation();
    EXPECT_EQ(art->createLink(nullptr, pose(nan)), nullptr);
    // One report for each of the five refused creations; the valid body and the empty articulation
    // must add none.
    EXPECT_EQ(errors.messages.size(), 5u);
}

} // namespace
} // namespace physicstest
