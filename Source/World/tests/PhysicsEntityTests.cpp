/*
 * Builds physics entities from small JSON blueprints on a recording physics and checks the
 * resulting filter words, records, name lookups, locators, poses and clean-up. Read parses the
 * physics file and the settings by actor name into a blueprint, and Build turns that into actors,
 * shapes and joints in the fixture's scene. Shapes are entered in the global grabbable set only if
 * it exists when they are built, so a test that needs it creates it before Build. TearDown
 * destroys the set after the test's own entities are gone.
 */
#include "Entity/Entity.h"
#include "Entity/Physics/PhysicsEntity.h"
#include "WorldFixtures.h"
#include "GrabbableSet.h"

#include "SR/ContactFeedback.h"

#include "TavJSON.h"

#include "platform/physics/Joints.h"
#include "platform/physics/RecordingPhysics.h"
#include "platform/physics/RigidDynamic.h"
#include "platform/physics/Scene.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace pp = platform::physics;

namespace {

class PhysicsEntityTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_context.physics = &m_physics;
        m_context.scene = m_physics.createScene(pp::SceneDesc{});
        m_context.defaultMaterial = m_physics.createMaterial(1.0f, 1.0f, 0.0f);
    }
    // This also runs after tests that never created the set.
    void TearDown() override { SR::destroyGrabbableActorSet(); }

    std::unique_ptr<PhysicsBlueprint> Read(const std::string& file, const std::string& physicsData = "{}")
    {
        // Both documents end with this function while the blueprint lives on, so a blueprint must
        // not keep pointers into the JSON. The parse checks use EXPECT because ASSERT cannot be
        // used in a function that returns a value.
        TavJSON document;
        TavJSON data;
        EXPECT_EQ(document.Parse(file.data(), file.size()), 1) << file;
        EXPECT_EQ(data.Parse(physicsData.data(), physicsData.size()), 1) << physicsData;
        return PhysicsBlueprint::Read(document.GetRoot(), data.GetRoot(), &m_physics);
    }
    std::unique_ptr<PhysicsEntity> Build(const PhysicsBlueprint& blueprint, const PhysicsLocatorSet* locators = nullptr)
    {
        // The entity has no owner here. Tests that follow an actor or shape back to its Entity
        // build into a PhysicsEntity of their own.
        auto entity = std::make_unique<PhysicsEntity>(nullptr);
        blueprint.Build(*entity, pp::Transform(), locators, m_context);
        return entity;
    }

    pp::RecordingPhysics m_physics;
    PhysicsBuildContext m_context;
};

// A name containing "grabbable" in either case leaves 0x8000000 out of word0. An enabled shape
// adds 4 if dynamic or 2 if static, and a disabled one adds nothing. Word1 is 1, with 0x28 added
// for a dynamic actor unless it is walkable: a plain enabled dynamic box gets 0x8000004 and 0x29.
TEST_F(PhysicsEntityTest, ShapeFilterWordsFollowTheNameAndTheActorsFlags)
{
    SR::createGrabbableActorSet();
    struct Case {
        const char* name;
        const char* shapeName;
        const char* actorData;
        uint32_t word0, word1;
        bool registered;
    } cases[] = {
        {"Grabbable, enabled, dynamic", "handleGrabbable", R"({"Density": 10})", 4u, 0x28u | 1u, true},
        {"grabbable, enabled, static", "grabbable_rim", R"({"Density": 0})", 2u, 1u, true},
        {"plain, enabled, dynamic", "body", R"({"Density": 10})", 0x8000000u | 4u, 0x28u | 1u, true},
        {"plain, disabled, dynamic", "body", R"({"Density": 10, "SomatraDisabled": true})", 0x8000000u, 0x29u, false},
        {"walkable dynamic", "body", R"({"Density": 10, "WalkableOn": true, "SomatraDisabled": true})", 0x8000000u,
         1u, false},
        {"plain, disabled, static", "body", R"({"Density": -1, "SomatraDisabled": true})", 0x8000000u, 1u, false},
    };
    for (const Case& c : cases) {
        // The actor is called "thing" in every row, and the same key in the physics data is what
        // attaches the settings to it.
        auto blueprint = Read(std::string(R"({"Name": "thing", "Joints": [], "Shapes": [{"Name": ")") + c.shapeName +
                                  R"(", "Type": "box", "Size": [10, 10, 10]}]})",
                              std::string(R"({"thing": )") + c.actorData + "}");
        auto entity = Build(*blueprint);
        ASSERT_EQ(entity->GetActorRecords().size(), 1u) << c.name;
        const PhysicsShapeRecord& shape = *entity->GetActorRecords()[0]->shapes.at(0);
        const pp::FilterData simulation = shape.shape->simulationFilterData();
        EXPECT_EQ(simulation.word0, c.word0) << c.name;
        EXPECT_EQ(simulation.word1, c.word1) << c.name;
        // Scene queries see the same words as the simulation, so a change to one has to be made to
        // the other.
        EXPECT_EQ(shape.shape->queryFilterData(), simulation) << c.name;
        EXPECT_EQ(shape.IsGrabbable(), c.registered) << c.name;
        // The flag on the record and the entry in the global set must agree. Enabled shapes are
        // registered whatever their name, as the plain enabled row shows.
        EXPECT_EQ(GrabbableSet::Lookup(shape.shape) != nullptr, c.registered) << c.name;
        EXPECT_EQ(shape.shape->userData, &shape) << c.name;
    }
}

// The shape is enabled by default, but no set was created before Build, so there was nothing to
// register it with.
TEST_F(PhysicsEntityTest, WithoutTheRegistryAnEnabledShapeIsNotGrabbable)
{
    auto blueprint = Read(R"({"Name": "t", "Joints": [], "Shapes": [{"Name": "s", "Type": "box", "Size": [10, 10, 10]}]})");
    auto entity = Build(*blueprint);
    EXPECT_FALSE(entity->GetActorRecords()[0]->shapes[0]->IsGrabbable());
}

TEST_F(PhysicsEntityTest, NoActorsGivesTheEmptyBoundsAndGetActorsFillsAtMostItsRoom)
{
    PhysicsEntity empty(nullptr);
    pp::Vec3 centre{9.0f, 9.0f, 9.0f};
    pp::Vec3 size;
    empty.GetWorldBounds(centre, size);
    // With nothing to enclose, the size is negative on every axis, which real bounds cannot be.
    // The centre is written too: the 9s put in beforehand must become 0.
    EXPECT_EQ(size, (pp::Vec3{-2.0e8f, -2.0e8f, -2.0e8f}));
    EXPECT_EQ(centre, (pp::Vec3{0.0f, 0.0f, 0.0f}));
    pp::RigidActor* room[2] = {};
    EXPECT_EQ(empty.GetActors(room), 0u);

    auto blueprint = Read(R"({"Name": "a", "Shapes": [{"Name": "s", "Type": "box", "Size": [10, 10, 10]}], "Joints": [
        {"Name": "j1", "Child": {"Name": "b", "Shapes": [{"Name": "s", "Type": "box", "Size": [10, 10, 10]}]}},
        {"Name": "j2", "Child": {"Name": "c", "Shapes": [{"Name": "s", "Type": "box", "Size": [10, 10, 10]}]}}]})");
    auto entity = Build(*blueprint);
    ASSERT_EQ(entity->GetActorRecords().size(), 3u);
    // The third slot holds an address that is no actor and is only compared. The span covers two
    // slots for three actors, so a write past its end would change this value.
    pp::RigidActor* guarded[3] = {nullptr, nullptr, reinterpret_cast<pp::RigidActor*>(&room)};
    EXPECT_EQ(entity->GetActors(std::span<pp::RigidActor*>(guarded, 2)), 2u);
    EXPECT_EQ(guarded[0], entity->GetRootActor());
    EXPECT_EQ(guarded[2], reinterpret_cast<pp::RigidActor*>(&room)); // untouched past the room
    EXPECT_EQ(entity->GetJointRecords().size(), 2u);
    // The file starts with an actor, so there are joints between actors but none that holds the
    // root.
    EXPECT_EQ(entity->GetRootJointRecord(), nullptr);
    EXPECT_NE(entity->FindJointByName("j2"), nullptr);
    // Joint names are matched with case, unlike the names of sub-instances.
    EXPECT_EQ(entity->FindJointByName("J2"), nullptr);
}

// A name matches with or without the "col_" prefix for shapes and the "OBJECT_" prefix for actors,
// but it has to match whole: "Hand" does not find "col_handle", and the bare prefix word "Object"
// finds nothing. The result points at the matrix inside the record, so it is valid only as long as
// the entity.
TEST_F(PhysicsEntityTest, SubInstancesBindIgnoringCaseWithTheirPrefixes)
{
    auto blueprint = Read(R"({"Name": "OBJECT_LID", "Joints": [], "Shapes": [{"Name": "col_handle", "Type": "box", "Size": [10, 10, 10]}]})");
    auto entity = Build(*blueprint);
    EXPECT_EQ(entity->BindSubInstanceToShape("Handle"), &entity->GetActorRecords()[0]->shapes[0]->worldMatrix);
    EXPECT_EQ(entity->BindSubInstanceToShape("col_handle"), &entity->GetActorRecords()[0]->shapes[0]->worldMatrix);
    EXPECT_EQ(entity->BindSubInstanceToShape("Hand"), nullptr);
    EXPECT_EQ(entity->BindSubInstanceToActor("Lid"), &entity->GetActorRecords()[0]->worldMatrix);
    EXPECT_EQ(entity->BindSubInstanceToActor("Object"), nullptr);

    auto plain = Read(R"({"Name": "LID", "Joints": []})");
    auto other = Build(*plain);
    EXPECT_EQ(other->BindSubInstanceToActor("Lid"), &other->GetActorRecords()[0]->worldMatrix);
}

TEST_F(PhysicsEntityTest, ARootJointPinsTheEntityAndDestructionReleasesEverything)
{
    SR::createGrabbableActorSet();
    // The top of this file is a joint with a Child and no shapes, which makes it the root joint.
    // The root actor is then the child, "door".
    auto blueprint = Read(R"({"Name": "pin", "Child": {"Name": "door", "Shapes": [{"Name": "s", "Type": "box", "Size": [10, 10, 10]}]}})");
    auto entity = Build(*blueprint);
    ASSERT_NE(entity->GetRootJointRecord(), nullptr);
    EXPECT_EQ(entity->GetRootActorRecord()->name, TavStringT("door"));
    EXPECT_EQ(entity->FindActorByName("door"), entity->GetRootActor());
    // The pointer is used after the entity is gone, but only as a key to look up and never to read
    // the shape.
    const pp::Shape* shape = entity->GetActorRecords()[0]->shapes[0]->shape;
    EXPECT_NE(GrabbableSet::Lookup(shape), nullptr);
    // Clears the calls logged during the build, so the counts below cover destruction alone.
    m_physics.clearLog();
    entity.reset();
    EXPECT_EQ(GrabbableSet::Lookup(shape), nullptr);
    EXPECT_EQ(m_physics.logMatching("removeActor").size(), 1u);
    EXPECT_EQ(m_physics.logMatching("release").size(), 2u); // the joint and the actor
}

// Locator "a" names the actor and "b" the shape, without its "COL_" prefix. One loaded set serves
// several builds, and each build makes its own records from it.
TEST_F(PhysicsEntityTest, LocatorsAreCopiedFromTheObjectsOwnSetWithFreshIds)
{
    auto blueprint = Read(R"({"Name": "toy", "Joints": [], "Shapes": [{"Name": "COL_top", "Type": "box", "Size": [10, 10, 10]}]})");
    const char* text = R"({"Locators": [{"Name": "a", "Associate": "toy"}, {"Name": "b", "Type": "hotspot", "Associate": "top"}]})";
    TavJSON locators;
    ASSERT_EQ(locators.Parse(text, std::strlen(text)), 1);
    PhysicsLocatorSet set;
    blueprint->LoadLocators(locators.GetRoot(), set);
    auto first = Build(*blueprint, &set);
    auto second = Build(*blueprint, &set);
    const PhysicsActorRecord& actor = *first->GetActorRecords()[0];
    ASSERT_EQ(actor.locators.size(), 1u);
    ASSERT_EQ(actor.shapes[0]->locators.size(), 1u);
    EXPECT_STREQ(actor.shapes[0]->locators[0]->name.CStr(), "b");
    // Ids run on across entities. If the actor's locator gets n, its shape's gets n + 1, and the
    // first one of the second build gets n + 2.
    EXPECT_EQ(actor.shapes[0]->locators[0]->id, actor.locators[0]->id + 1);
    EXPECT_EQ(second->GetActorRecords()[0]->locators[0]->id, actor.locators[0]->id + 2);
    std::vector<std::pair<PhysicsShapeRecord*, PhysicsLocatorRecord*>> hotspots;
    first->GetShapeLocatorsWithFlags(hotspots, PhysicsLocatorFlag::kGrabHotspot);
    // Only "b" has the type "hotspot", and it sits on a shape.
    EXPECT_EQ(hotspots.size(), 1u);
    // Without a set the records carry none.
    auto bare = Build(*blueprint);
    EXPECT_TRUE(bare->GetActorRecords()[0]->locators.empty());
}

} // namespace

namespace {

using OwnedEntity = worldtest::TestEntity;

TEST_F(PhysicsEntityTest, PosesMoveAsAskedAndActorsAndShapesLeadBackToTheirEntity)
{
    auto blueprint = Read(R"({"Name": "base", "Shapes": [{"Name": "s", "Type": "box", "Size": [10, 10, 10]}], "Joints": [
        {"Name": "j", "Child": {"Name": "post", "Shapes": [{"Name": "p", "Type": "box", "Size": [10, 10, 10]}]}}]})",
                          R"({"post": {"Density": 0}})");
    OwnedEntity owner;
    // Built by hand rather than with the fixture's Build, because the entity needs an owner for
    // the lookups below.
    PhysicsEntity physics(&owner);
    blueprint->Build(physics, pp::Transform(), nullptr, m_context);
    // The sine and cosine of 45 degrees, so the quaternion is a quarter turn about y.
    const float h = 0.70710677f;
    physics.SetRootOrientation(pp::Quat(0.0f, h, 0.0f, h));
    physics.SetRootPosition({1.0f, 2.0f, 3.0f});
    EXPECT_EQ(physics.GetRootPosition(), (pp::Vec3{1.0f, 2.0f, 3.0f}));
    EXPECT_EQ(physics.GetRootOrientation(), pp::Quat(0.0f, h, 0.0f, h)); // kept by the position change
    // An offset, not a target: y goes from 2 to 3 while x and z stay.
    physics.MoveBy({0.0f, 1.0f, 0.0f});
    EXPECT_EQ(physics.GetRootPosition(), (pp::Vec3{1.0f, 3.0f, 3.0f}));
    EXPECT_EQ(physics.FindActorByName("post")->globalPose().p, (pp::Vec3{})); // static: left where it is

    pp::RigidActor* post = physics.FindActorByName("post");
    EXPECT_EQ(Entity::FromActor(post), &owner);
    const PhysicsShapeRecord* shape = physics.FindShapeByActorName("p", "post");
    ASSERT_NE(shape, nullptr);
    // Shape "p" exists, but on "post"; the search must not fall back to other actors.
    EXPECT_EQ(physics.FindShapeByActorName("p", "base"), nullptr);
    EXPECT_EQ(Entity::FromShape(shape->shape), &owner);
    // Changing the filter words must not break the way from a shape to its entity. Word3 then
    // equals this bit exactly, so no other bit was set in it before.
    physics.OrFilterWord3(PhysicsEntity::kObjectCollisionBit);
    EXPECT_EQ(Entity::FromShape(shape->shape), &owner);
    EXPECT_EQ(shape->shape->queryFilterData().word3, PhysicsEntity::kObjectCollisionBit);
    EXPECT_EQ(Entity::FromActor(nullptr), nullptr);
}

} // namespace
