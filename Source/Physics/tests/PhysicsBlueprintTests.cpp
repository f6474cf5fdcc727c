/*
 * Tests how physics blueprints are read from JSON and built into actors and joints. Most tests
 * parse a blueprint text and a property text, pass both roots to PhysicsBlueprint::Read and build
 * the result into a RecordingTarget on a recording physics, then check the blueprint's fields, the
 * objects made or the log of calls. The cooking test at the end runs on the physics that
 * PhysXUtils sets up and prepares mesh shapes from a model written in memory. PlacementBuildFlag
 * is shared state that has to be lowered again after use.
 */
#include "PhysicsBlueprint.h"

#include "PhysXUtils.h"
#include "Tav3dDatabase.h"
#include "TavJSON.h"
#include "TavModelWriter.h"

#include "platform/physics/Mesh.h"

#include "platform/physics/Joints.h"
#include "platform/physics/Material.h"
#include "platform/physics/RecordingPhysics.h"
#include "platform/physics/RigidDynamic.h"
#include "platform/physics/Scene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace pp = platform::physics;

namespace {

constexpr float kPi = 3.14159265358979f;

// What a build made, in order.
class RecordingTarget final : public PhysicsBuildTarget {
public:
    // One CreateActor call. The pointers are not owned: nothing here releases the actor or its
    // shapes.
    struct Actor {
        std::string name;
        pp::RigidActor* actor = nullptr;
        // A shape that could not be made keeps its place as null, so an index here is also the
        // index in the blueprint's shape list.
        std::vector<pp::Shape*> shapes;
        std::vector<std::string> locators;
    };
    void CreateActor(const PhysicsActorBlueprint& blueprint, const char* name, pp::RigidActor& actor,
                     std::span<pp::Shape* const> shapes, bool, const PhysicsLocatorSet* locators) override
    {
        Actor made{name, &actor, {shapes.begin(), shapes.end()}, {}};
        std::vector<const PhysicsLocator*> own;
        // A locator belongs to the actor's blueprint or to one of its shapes, so both kinds of
        // owner are looked up, the actor first.
        if (locators) {
            locators->GetFor(&blueprint, own);
            for (const auto& shape : blueprint.shapes)
                locators->GetFor(shape.get(), own);
        }
        for (const PhysicsLocator* locator : own)
            made.locators.push_back(locator->name.CStr());
        actors.push_back(made);
    }
    void CreateJoint(const PhysicsJointBlueprint&, pp::D6Joint& joint) override { joints.push_back(&joint); }

    std::vector<Actor> actors;
    std::vector<pp::D6Joint*> joints;
};

class PhysicsBlueprintTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_scene = m_physics.createScene(pp::SceneDesc{});
        m_material = m_physics.createMaterial(1.0f, 1.0f, 0.0f);
        m_context.physics = &m_physics;
        m_context.scene = m_scene;
        m_context.defaultMaterial = m_material;
    }
    // TearDown runs even when a failed ASSERT has left the test body early, so a raised flag
    // cannot turn a later test's static actors dynamic.
    void TearDown() override { PlacementBuildFlag = false; }

    // ASSERT needs a void function, so a parse failure is noted with EXPECT and the read still
    // runs. physicsData maps the name of an actor or joint to its properties. Both documents are
    // locals and are gone by the time the caller uses the blueprint.
    std::unique_ptr<PhysicsBlueprint> Read(const std::string& file, const std::string& physicsData = "{}")
    {
        TavJSON document;
        TavJSON data;
        EXPECT_EQ(document.Parse(file.data(), file.size()), 1) << file;
        EXPECT_EQ(data.Parse(physicsData.data(), physicsData.size()), 1) << physicsData;
        return PhysicsBlueprint::Read(document.GetRoot(), data.GetRoot(), &m_physics);
    }
    RecordingTarget Build(const PhysicsBlueprint& blueprint, const PhysicsLocatorSet* locators = nullptr)
    {
        RecordingTarget target;
        blueprint.Build(target, pp::Transform(pp::Vec3{1.0f, 0.0f, 0.0f}), locators, m_context);
        return target;
    }
    // A joint file with the given rotation freedoms about x, y, z.
    static std::string JointFile(const char* minimum, const char* maximum, const char* axis = "[1, 0, 0]")
    {
        // There is no "Joints" key here, which is why the file reads as a joint. Its properties
        // are found under "hinge", and the child actor is "door".
        return std::string(R"({"Name": "hinge", "FreedomRotationMin": )") + minimum +
               R"(, "FreedomRotationMax": )" + maximum + R"(, "TwistAxis": )" + axis +
               R"(, "Child": {"Name": "door", "Shapes": [{"Name": "slab", "Type": "box", "Size": [100, 200, 10]}]}})";
    }

    pp::RecordingPhysics m_physics;
    pp::Scene* m_scene = nullptr;
    pp::Material* m_material = nullptr;
    PhysicsBuildContext m_context;
};

// Size holds full extents in centimetres, dimensions hold radii or half lengths in metres: a box
// of 10, 20, 30 gives 0.05, 0.1, 0.15.
TEST_F(PhysicsBlueprintTest, ShapeSizesAreCentimetresTurnedIntoDimensions)
{
    // A capsule gives its radius, then half its straight part. For [20, 100, 30] the wider of X
    // and Z sets the radius, 30 / 2 = 15 cm, and the half length is 100 / 2 - 15 = 35 cm. For [40,
    // 20, 40] that sum is 10 - 20 = -10 cm, so the floor of 0.001 applies. The unknown type cone
    // falls back to a box, and a trimesh ignores its size.
    struct Case {
        const char* shape;
        int32_t type;
        float dimensions[3];
    } cases[] = {
        {R"({"Type": "capsule", "Size": [20, 100, 30]})", PhysicsShapeBlueprint::kCapsule, {0.15f, 0.35f, 0.0f}},
        {R"({"Type": "capsule", "Size": [40, 20, 40]})", PhysicsShapeBlueprint::kCapsule, {0.2f, 0.001f, 0.0f}},
        {R"({"Type": "sphere", "Size": [50, 0, 0]})", PhysicsShapeBlueprint::kSphere, {0.25f, 0.0f, 0.0f}},
        {R"({"Type": "box", "Size": [10, 20, 30]})", PhysicsShapeBlueprint::kBox, {0.05f, 0.1f, 0.15f}},
        {R"({"Type": "cone", "Size": [10, 20, 30]})", PhysicsShapeBlueprint::kBox, {0.05f, 0.1f, 0.15f}},
        {R"({"Type": "trimesh", "Size": [10, 20, 30]})", PhysicsShapeBlueprint::kTriangleMesh, {0.0f, 0.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        TavJSON document;
        ASSERT_EQ(document.Parse(c.shape, std::strlen(c.shape)), 1);
        PhysicsShapeBlueprint shape;
        shape.Load(document.GetRoot());
        EXPECT_EQ(shape.type, c.type) << c.shape;
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(shape.dimensions[i], c.dimensions[i], 1e-6f) << c.shape << " " << i;
    }
}

// The file's capsule stands along Y, so Load has to add a quarter turn to the rotation it reads.
// [0, 0, 0, 2] is an unturned quaternion of length 2, which also covers a rotation that is not
// normalised.
TEST_F(PhysicsBlueprintTest, ACapsuleIsTurnedOntoTheShapesYAxisAndMeshesDefaultToTheirName)
{
    const char* text = R"({"Name": "pole", "Type": "capsule", "Size": [10, 50, 10], "Rotation": [0, 0, 0, 2]})";
    TavJSON document;
    ASSERT_EQ(document.Parse(text, std::strlen(text)), 1);
    PhysicsShapeBlueprint capsule;
    capsule.Load(document.GetRoot());
    const pp::Vec3 axis = capsule.rotation.rotate({1.0f, 0.0f, 0.0f});
    EXPECT_NEAR(axis.y, 1.0f, 1e-6f); // the physics capsule's X lies along the shape's Y
    const char* mesh = R"({"Name": "col_rock", "Type": "convexmesh", "Custom": "Grabbable"})";
    ASSERT_EQ(document.Parse(mesh, std::strlen(mesh)), 1);
    PhysicsShapeBlueprint rock;
    rock.Load(document.GetRoot());
    EXPECT_STREQ(rock.meshName.CStr(), "col_rock");
    EXPECT_STREQ(rock.custom.CStr(), "Grabbable");
}

// The "Joints" key decides the form of a file: when present, even empty, the root is an actor;
// when absent, the root is a joint with its actor under "Child".
TEST_F(PhysicsBlueprintTest, AnEmptyJointsArrayMakesOneActorAndNoJointsAJointToTheWorld)
{
    auto actorFile = Read(R"({"Name": "ball", "Joints": [], "Shapes": [{"Name": "s", "Type": "sphere", "Size": [20, 0, 0]}]})");
    ASSERT_TRUE(actorFile->rootActor);
    EXPECT_FALSE(actorFile->rootJoint);
    RecordingTarget one = Build(*actorFile);
    ASSERT_EQ(one.actors.size(), 1u);
    EXPECT_EQ(one.actors[0].shapes.size(), 1u);
    EXPECT_NE(one.actors[0].shapes[0], nullptr);
    EXPECT_TRUE(one.joints.empty());

    auto jointFile = Read(JointFile("[0, 0, 0]", "[0, 0, 0]"));
    ASSERT_TRUE(jointFile->rootJoint);
    RecordingTarget pinned = Build(*jointFile);
    ASSERT_EQ(pinned.actors.size(), 1u);
    EXPECT_EQ(pinned.actors[0].name, "door");
    ASSERT_EQ(pinned.joints.size(), 1u);
    // The parent comes first and the child second; a root joint has no parent actor to put in the
    // first place.
    pp::RigidActor* first = nullptr;
    pp::RigidActor* second = nullptr;
    pinned.joints[0]->actors(first, second);
    EXPECT_EQ(first, nullptr); // the world
    EXPECT_EQ(second, pinned.actors[0].actor);
}

// Properties are looked up by the actor's name, crate. Without friction or restitution the
// material stays null, whatever else is given.
TEST_F(PhysicsBlueprintTest, ActorPropertiesDefaultsAndAMaterialOnlyWithFrictionOrRestitution)
{
    const std::string file = R"({"Name": "crate", "Joints": []})";
    auto defaults = Read(file);
    EXPECT_EQ(defaults->rootActor->density, 100.0f);
    EXPECT_EQ(defaults->rootActor->angularDamping, 0.7f);
    EXPECT_EQ(defaults->rootActor->linearDamping, 0.0f);
    EXPECT_TRUE(defaults->rootActor->somatraEnabled);
    EXPECT_EQ(defaults->rootActor->material, nullptr);
    EXPECT_TRUE(defaults->materials.empty());

    auto damped = Read(file, R"({"crate": {"Density": 5, "AngularDamping": 0.1, "SomatraDisabled": true, "WalkableOn": true}})");
    EXPECT_EQ(damped->rootActor->density, 5.0f);
    EXPECT_EQ(damped->rootActor->angularDamping, 0.1f);
    EXPECT_FALSE(damped->rootActor->somatraEnabled);
    EXPECT_TRUE(damped->rootActor->walkableOn);
    EXPECT_EQ(damped->rootActor->material, nullptr);

    // Restitution alone is enough for a material, and the friction left out falls back to 1.
    // Giving restitution also selects Max, so the bouncier of two touching surfaces decides;
    // friction alone, as in sticky below, does not.
    auto bouncy = Read(file, R"({"crate": {"Restitution": 0.5}})");
    ASSERT_NE(bouncy->rootActor->material, nullptr);
    EXPECT_EQ(bouncy->rootActor->material->staticFriction(), 1.0f);
    EXPECT_EQ(bouncy->rootActor->material->restitution(), 0.5f);
    EXPECT_EQ(bouncy->rootActor->material->frictionCombineMode(), pp::CombineMode::Multiply);
    EXPECT_EQ(bouncy->rootActor->material->restitutionCombineMode(), pp::CombineMode::Max);
    auto sticky = Read(file, R"({"crate": {"StaticFriction": 2}})");
    ASSERT_NE(sticky->rootActor->material, nullptr);
    EXPECT_NE(sticky->rootActor->material->restitutionCombineMode(), pp::CombineMode::Max);
}

TEST_F(PhysicsBlueprintTest, DensityMinusOneIsStaticUnlessPlacementRebuildsIt)
{
    auto blueprint = Read(R"({"Name": "bench", "Joints": [], "Shapes": [{"Name": "s", "Type": "box", "Size": [10, 10, 10]}]})",
                          R"({"bench": {"Density": -1}})");
    RecordingTarget still = Build(*blueprint);
    ASSERT_EQ(still.actors.size(), 1u);
    EXPECT_EQ(still.actors[0].actor->kind(), pp::ActorKind::Static);

    PlacementBuildFlag = true;
    // Cleared so that the mass entry counted below comes from the second build.
    m_physics.clearLog();
    RecordingTarget placed = Build(*blueprint);
    ASSERT_EQ(placed.actors.size(), 1u);
    EXPECT_EQ(placed.actors[0].actor->kind(), pp::ActorKind::Dynamic);
    const std::vector<std::string> mass = m_physics.logMatching("updateMassAndInertia");
    ASSERT_EQ(mass.size(), 1u);
    // The placed actor's mass is worked out with 10000 in place of -1. The blueprint itself keeps
    // -1, so the substitute lasts for that build alone.
    EXPECT_NE(mass[0].find("10000"), std::string::npos) << mass[0];
    EXPECT_EQ(blueprint->rootActor->density, -1.0f);
}

TEST_F(PhysicsBlueprintTest, TheTwistAxisFrameTakesTheAxisOntoX)
{
    PhysicsJointBlueprint joint;
    // Two axes get the identity instead of a turn: -X, which already lies along the X line, and
    // zero, which has no direction to turn.
    joint.SetTwistAxis({-1.0f, 0.0f, 0.0f});
    EXPECT_EQ(joint.frame, pp::Quat());
    joint.SetTwistAxis({0.0f, 0.0f, 0.0f});
    EXPECT_EQ(joint.frame, pp::Quat());
    for (const pp::Vec3 axis : {pp::Vec3{0.0f, 2.0f, 0.0f}, pp::Vec3{0.0f, 0.0f, 1.0f}, pp::Vec3{1.0f, 1.0f, 0.0f}}) {
        joint.SetTwistAxis(axis);
        // The vector is stored as given, so {0, 2, 0} keeps its length of 2. The frame depends on
        // direction alone, hence the normalized() before the turn.
        EXPECT_EQ(joint.twistAxis, axis);
        const pp::Vec3 onto = joint.frame.rotate(axis.normalized());
        EXPECT_NEAR(onto.x, 1.0f, 1e-5f);
        EXPECT_NEAR(onto.y, 0.0f, 1e-5f);
        EXPECT_NEAR(onto.z, 0.0f, 1e-5f);
    }
}

// X, Y and Z of the rotation freedoms control twist, swing 1 and swing 2, each judged by itself. 0
// to 0 locks, a bound at or beyond 180 degrees either way frees, and the other ranges here limit.
TEST_F(PhysicsBlueprintTest, RotationFreedomsBecomeTwistAndSwingMotions)
{
    // One bound is enough to free an axis: -10 to 180 is free although -10 alone would limit it,
    // and -200 counts as having reached -180.
    struct Case {
        const char* name;
        const char* minimum;
        const char* maximum;
        pp::D6Motion twist, swing1, swing2;
    } cases[] = {
        {"twist limited", "[-30.7, 0, 0]", "[45.9, 0, 0]", pp::D6Motion::Limited, pp::D6Motion::Locked,
         pp::D6Motion::Locked},
        {"reaching 180 frees", "[-10, 0, 0]", "[180, 0, 0]", pp::D6Motion::Free, pp::D6Motion::Locked,
         pp::D6Motion::Locked},
        {"reaching -180 frees", "[0, -200, 0]", "[0, 10, 0]", pp::D6Motion::Locked, pp::D6Motion::Free,
         pp::D6Motion::Locked},
        {"0 to 0 locks", "[0, 0, 0]", "[0, 0, 0]", pp::D6Motion::Locked, pp::D6Motion::Locked, pp::D6Motion::Locked},
        {"swings limited", "[0, -20, -5]", "[0, 10, 40]", pp::D6Motion::Locked, pp::D6Motion::Limited,
         pp::D6Motion::Limited},
    };
    for (const Case& c : cases) {
        auto blueprint = Read(JointFile(c.minimum, c.maximum));
        // Drops the calls of the earlier case, since the limit calls are counted below.
        m_physics.clearLog();
        RecordingTarget built = Build(*blueprint);
        ASSERT_EQ(built.joints.size(), 1u) << c.name;
        pp::D6Joint& joint = *built.joints[0];
        EXPECT_EQ(joint.motion(pp::D6Axis::Twist), c.twist) << c.name;
        EXPECT_EQ(joint.motion(pp::D6Axis::Swing1), c.swing1) << c.name;
        EXPECT_EQ(joint.motion(pp::D6Axis::Swing2), c.swing2) << c.name;
        for (pp::D6Axis axis : {pp::D6Axis::X, pp::D6Axis::Y, pp::D6Axis::Z})
            EXPECT_EQ(joint.motion(axis), pp::D6Motion::Locked) << c.name;
        // Both swings share one cone, so limiting the two together still makes a single
        // setSwingLimit call. The twist has a limit call of its own.
        const bool swingLimited = c.swing1 == pp::D6Motion::Limited || c.swing2 == pp::D6Motion::Limited;
        EXPECT_EQ(m_physics.logMatching("setSwingLimit").size(), swingLimited ? 1u : 0u) << c.name;
        EXPECT_EQ(m_physics.logMatching("setTwistLimit").size(), c.twist == pp::D6Motion::Limited ? 1u : 0u)
            << c.name;
    }
    // The limited twist: whole degrees, truncated toward zero.
    auto blueprint = Read(JointFile("[-30.7, 0, 0]", "[45.9, 0, 0]"));
    RecordingTarget built = Build(*blueprint);
    // -30.7 becomes -30 and 45.9 becomes 45. Rounding down would give -31 and rounding to nearest
    // 46, so the two signs together pin the truncation.
    const pp::D6TwistLimit twist = built.joints[0]->twistLimit();
    EXPECT_NEAR(twist.lower, -30.0f * kPi / 180.0f, 1e-6f);
    EXPECT_NEAR(twist.upper, 45.0f * kPi / 180.0f, 1e-6f);
    EXPECT_EQ(twist.contactDistance, 0.5f);
    // A limited swing: the cone from the largest magnitudes, the soft limit
    // spring 0 when not given.
    auto swings = Read(JointFile("[0, -20, -5]", "[0, 10, 40]"));
    // Y runs from -20 to 10 and Z from -5 to 40, so the angles are 20 and 40 degrees. The cone is
    // symmetric and takes the wider side of each range.
    const pp::D6SwingLimit swing = Build(*swings).joints[0]->swingLimit();
    EXPECT_NEAR(swing.yAngle, 20.0f * kPi / 180.0f, 1e-6f);
    EXPECT_NEAR(swing.zAngle, 40.0f * kPi / 180.0f, 1e-6f);
    EXPECT_EQ(swing.spring, 0.0f);
}

// Joint properties are looked up by the joint's name, hinge. A minimum of -1 on Y, with no maximum
// given, already makes Y free, not limited; X stays at 0 and locked.
TEST_F(PhysicsBlueprintTest, JointPropertiesFreeTranslationsAndSetDrives)
{
    auto blueprint = Read(JointFile("[-10, 0, 0]", "[10, 0, 0]"),
                          R"({"hinge": {"FreedomTranslationMin": [0, -1, 0], "Twist": [5, 2], "Collision": true}})");
    RecordingTarget built = Build(*blueprint);
    pp::D6Joint& joint = *built.joints[0];
    EXPECT_EQ(joint.motion(pp::D6Axis::X), pp::D6Motion::Locked);
    EXPECT_EQ(joint.motion(pp::D6Axis::Y), pp::D6Motion::Free);
    EXPECT_TRUE(joint.collisionEnabled());
    // "Twist" lists stiffness, then damping. The drive is an acceleration drive without the data
    // asking for it.
    const pp::D6JointDrive drive = joint.drive(pp::D6Drive::Twist);
    EXPECT_EQ(drive.stiffness, 5.0f);
    EXPECT_EQ(drive.damping, 2.0f);
    EXPECT_TRUE(drive.acceleration);
}

// The parent is created first, so that the joint has both of its actors, but is finished last. The
// arm has no "Joints" key and is still an actor, because it is a joint's child; the key settles
// the form of a file's root.
TEST_F(PhysicsBlueprintTest, ChildrenAreMadeJoinedAndAddedBeforeTheParentsMassAndAdd)
{
    auto blueprint = Read(R"({"Name": "base", "Shapes": [{"Name": "b", "Type": "box", "Size": [10, 10, 10]}],
        "Joints": [{"Name": "j", "Child": {"Name": "arm", "Shapes": [{"Name": "a", "Type": "box", "Size": [10, 10, 10]}]}}]})");
    m_physics.clearLog();
    RecordingTarget built = Build(*blueprint);
    ASSERT_EQ(built.actors.size(), 2u);
    EXPECT_EQ(built.actors[0].name, "base"); // the first record is the root
    EXPECT_EQ(built.actors[1].name, "arm");
    // Reduces the log to four calls in the order they were made, so that other entries do not
    // affect the comparison.
    std::vector<std::string> order;
    for (const std::string& entry : m_physics.log()) {
        for (const char* call : {"createRigidDynamic", "createD6Joint", "updateMassAndInertia", "addActor"}) {
            if (entry.find(call) != std::string::npos)
                order.push_back(call);
        }
    }
    // The child is built whole (made, its mass, added), then joined; only
    // then the parent's mass and add.
    const std::vector<std::string> expected = {"createRigidDynamic", "createRigidDynamic", "updateMassAndInertia",
                                               "addActor",           "createD6Joint",      "updateMassAndInertia",
                                               "addActor"};
    EXPECT_EQ(order, expected);
    // The child was added first.
    const std::vector<std::string> adds = m_physics.logMatching("addActor");
    ASSERT_EQ(adds.size(), 2u);
    // Log entries refer to objects by the recorder's names, so nameOf turns the arm's pointer into
    // the text to search for.
    EXPECT_NE(adds[0].find(m_physics.nameOf(built.actors[1].actor)), std::string::npos);
}

// The box has a zero side and the trimesh was never prepared, so neither can be made. Each leaves
// a null in its place, and the sphere is still found at index 2.
TEST_F(PhysicsBlueprintTest, RefusedAndUncookedShapesAreLeftOutAndTheBuildGoesOn)
{
    auto blueprint = Read(R"({"Name": "odd", "Joints": [], "Shapes": [
        {"Name": "flat", "Type": "box", "Size": [0, 10, 10]},
        {"Name": "mesh", "Type": "trimesh"},
        {"Name": "good", "Type": "sphere", "Size": [10, 0, 0]}]})");
    RecordingTarget built = Build(*blueprint);
    ASSERT_EQ(built.actors.size(), 1u);
    ASSERT_EQ(built.actors[0].shapes.size(), 3u);
    EXPECT_EQ(built.actors[0].shapes[0], nullptr);
    EXPECT_EQ(built.actors[0].shapes[1], nullptr);
    EXPECT_NE(built.actors[0].shapes[2], nullptr);
}

// A locator is tied to the actor or to a shape by name. "handle" finds COL_handle, so the prefix
// may be left out, and "toy" is the actor itself. Lengths go from centimetres to metres: a radius
// of 20 becomes 0.2.
TEST_F(PhysicsBlueprintTest, LocatorTypesAssociatesAndHotspotsData)
{
    auto blueprint = Read(R"({"Name": "toy", "Joints": [], "Shapes": [{"Name": "COL_handle", "Type": "box", "Size": [1, 1, 1]}]})");
    const char* locatorText = R"({"Locators": [
        {"Name": "grip", "Type": "hotspot navpoint", "Associate": "handle", "Position": [100, 0, 50], "Radius": 20},
        {"Name": "top", "Type": "", "Associate": "toy"},
        {"Name": "lost", "Type": "touch", "Associate": "nothing"},
        {"Name": "hook", "Type": "attachwaypoint", "Associate": "COL_handle"}]})";
    TavJSON locators;
    ASSERT_EQ(locators.Parse(locatorText, std::strlen(locatorText)), 1);
    PhysicsLocatorSet set;
    blueprint->LoadLocators(locators.GetRoot(), set);
    ASSERT_EQ(set.GetCount(), 3u); // "lost" names nothing
    // This pointer is read again after ApplyHotspotsData, which therefore has to change the
    // locator in place.
    PhysicsLocator* grip = set.Find(*blueprint, "grip");
    ASSERT_NE(grip, nullptr);
    EXPECT_EQ(grip->flags, 8u | 16u | 32u);
    EXPECT_NEAR(grip->position[0], 1.0f, 1e-6f);
    EXPECT_NEAR(grip->radius, 0.2f, 1e-6f);
    EXPECT_EQ(set.Find(*blueprint, "top")->flags, 1u);
    EXPECT_EQ(set.Find(*blueprint, "hook")->flags, 2u | 4u);
    EXPECT_EQ(set.Find(*blueprint, "lost"), nullptr);

    // Entries are matched to locators by name, so "nobody" has no effect. For grip the flags go
    // from 56 to 40, losing 16. In "Exclude" the two names give 1 and 4, and the number 7 adds
    // nothing.
    const char* specText = R"({"HOTSPOTS_DATA": {"hotspots": [
        {"name": "grip", "type": "grab", "Priority": 3, "Exclude": ["tumbo", "object", 7]},
        {"name": "nobody", "type": "throw"}]}})";
    TavJSON spec;
    ASSERT_EQ(spec.Parse(specText, std::strlen(specText)), 1);
    blueprint->ApplyHotspotsData(spec.GetRoot(), set);
    EXPECT_EQ(grip->flags, 8u | 32u);
    EXPECT_EQ(grip->priority, 3);
    EXPECT_EQ(grip->exclusion, 1u | 4u);
}

// A null root has no "Joints" key, so the result takes the joint form. Its child exists but has no
// shapes, so rootJoint->child can still be followed.
TEST_F(PhysicsBlueprintTest, AnUnreadableFileGivesAJointWithAnEmptyChild)
{
    auto blueprint = PhysicsBlueprint::Read(nullptr, nullptr, nullptr);
    ASSERT_TRUE(blueprint->rootJoint);
    EXPECT_FALSE(blueprint->rootActor);
    EXPECT_TRUE(blueprint->rootJoint->child->shapes.empty());
    // Locators need a root actor.
    TavJSON locators;
    const char* text = R"({"Locators": [{"Name": "x", "Associate": ""}]})";
    ASSERT_EQ(locators.Parse(text, std::strlen(text)), 1);
    PhysicsLocatorSet set;
    // With no rootActor to tie locators to, nothing is added to the set.
    blueprint->LoadLocators(locators.GetRoot(), set);
    EXPECT_EQ(set.GetCount(), 0u);
}

} // namespace

// ---- Cooking mesh shapes from a model written by the model writer.

namespace {

// Starts and stops the PhysXUtils physics around each test. Blueprints and build targets are
// locals of the test body, so they are gone before TearDown destroys the database and then shuts
// the physics down.
class PhysicsBlueprintCookingTest : public ::testing::Test {
protected:
    void SetUp() override { PhysXUtils::Initialise(); }
    void TearDown() override
    {
        Tav3dDatabase::Destroy(m_database);
        PhysXUtils::Shutdown();
    }
    // A model whose root scene `root` holds the cube sub-scene "rock".
    Tav3dDatabase* Load(const char* root)
    {
        tavmodel::Model model;
        model.version = "blueprint 1";
        tavmodel::Scene scene;
        scene.name = root;
        tavmodel::Scene rock;
        rock.name = "rock";
        rock.mesh = 0;
        // push_back copies, so rock must be complete before this; the same holds for scene when it
        // goes into the model.
        scene.children.push_back(rock);
        model.meshes = {tavmodel::MakeCube("cube", 2.0f, -1)};
        model.scenes = {scene};
        std::vector<uint8_t> bytes;
        std::string error;
        EXPECT_TRUE(tavmodel::WriteModel(model, &bytes, &error)) << error;
        Tav3dLoadError loadError;
        // Kept in the member so that TearDown can destroy it. A second Load in one test would
        // overwrite the pointer and lose the first database.
        m_database = Tav3dDatabase::CreateFromMemory(nullptr, "rock.bof", bytes, Tav3dDatabase::kFlagPlainFile,
                                                     &loadError);
        EXPECT_NE(m_database, nullptr) << loadError.text;
        return m_database;
    }
    Tav3dDatabase* m_database = nullptr;
};

// A mesh shape looks for the sub-scene named by its "mesh" key, or by its own name when there is
// no key. Two shapes reach "rock" this way, one by each route.
TEST_F(PhysicsBlueprintCookingTest, MeshShapesCookFromTheirSubSceneAndTheUnfoundStayUncooked)
{
    const char* file = R"({"Name": "pile", "Joints": [], "Shapes": [
        {"Name": "COL_rock", "Type": "trimesh", "mesh": "rock"},
        {"Name": "rock", "Type": "convexmesh"},
        {"Name": "COL_pebble", "Type": "trimesh"}]})";
    const char* data = R"({"pile": {"Density": 0}})";
    TavJSON document;
    TavJSON properties;
    ASSERT_EQ(document.Parse(file, std::strlen(file)), 1);
    ASSERT_EQ(properties.Parse(data, std::strlen(data)), 1);
    auto blueprint = PhysicsBlueprint::Read(document.GetRoot(), properties.GetRoot(), PhysXUtils::GetPhysics());
    // Found in the third root scene tried.
    Tav3dDatabase* database = Load("ANIMATION");
    ASSERT_NE(database, nullptr);
    // This step belongs between Read and Build, because Build leaves out mesh shapes that have not
    // been cooked.
    blueprint->PrepareMeshes(*database);
    const auto& shapes = blueprint->rootActor->shapes;
    ASSERT_NE(shapes[0]->triangleMesh, nullptr);
    // A cube has 6 faces of 2 triangles each, 12 in all.
    EXPECT_EQ(shapes[0]->triangleMesh->triangleCount(), 12u);
    EXPECT_NE(shapes[1]->convexMesh, nullptr);
    EXPECT_FALSE(shapes[2]->HasCookedMesh()); // no sub-scene "COL_pebble"

    // A second preparation cooks nothing again.
    pp::TriangleMesh* cooked = shapes[0]->triangleMesh;
    blueprint->PrepareMeshes(*database);
    EXPECT_EQ(shapes[0]->triangleMesh, cooked);

    // The build makes the two cooked shapes and leaves the third out.
    RecordingTarget target;
    PhysicsBuildContext context = PhysicsBuildContext::FromEngine();
    blueprint->Build(target, pp::Transform(), nullptr, context);
    ASSERT_EQ(target.actors.size(), 1u);
    EXPECT_NE(target.actors[0].shapes[0], nullptr);
    EXPECT_NE(target.actors[0].shapes[1], nullptr);
    EXPECT_EQ(target.actors[0].shapes[2], nullptr);
    // The target does not release what it records, so the actor is released by hand while the
    // physics is still running.
    target.actors[0].actor->release();
}

} // namespace
