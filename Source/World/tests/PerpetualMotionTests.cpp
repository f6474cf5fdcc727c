// Placement data and perpetual motion, as object specs give them.

#include "DynamicObject/PerpetualMotion.h"
#include "DynamicObject/PlacementData.h"

#include "DynamicObject/DynamicObject.h"
#include "DynamicObject/DynamicObjectSpecification.h"
#include "Entity/Physics/PhysicsEntity.h"
#include "TestObjects.h"
#include "WorldFixtures.h"

#include "StandInLog.h"

#include "TavFile.h"
#include "TavJSON.h"
#include "TempDir.h"

#include "platform/physics/Material.h"
#include "platform/physics/Physics.h"
#include "platform/physics/RigidDynamic.h"
#include "platform/physics/Scene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

namespace pp = platform::physics;

namespace perpetual_motion_tests {

// Each row loads one block and compares all five fields. The z limit has no switch of its own: the
// key being there turns it on, so a value of 0 still constrains, while "{}" leaves the object free
// on z.
TEST(PlacementData, ReadsTheBlockWithPresenceSettingTheZConstraint)
{
    const struct {
        const char* name;
        const char* json; // null: no block
        bool canMove, canRotate, constrained;
        float z;
        bool stackable;
    } cases[] = {
        {"no block", nullptr, true, true, false, 0.0f, false},
        {"empty block", "{}", true, true, false, 0.0f, false},
        {"constrained at 0", R"({"PLACEMENT_CONSTRAINT_Z_AXIS": 0})", true, true, true, 0.0f, false},
        {"constrained at 2.5", R"({"PLACEMENT_CONSTRAINT_Z_AXIS": 2.5})", true, true, true, 2.5f, false},
        {"fixed and stackable",
         R"({"CanMoveInObjectPlacement": false, "CanRotateInObjectPlacement": false, "PLACEMENT_STACKABLE": true})",
         false, false, false, 0.0f, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TavJSON document;
        if (c.json)
        {
            ASSERT_EQ(document.Parse(c.json, std::strlen(c.json)), 1);
        }
        PlacementData data;
        // Load is given a struct that already holds values no row expects. The "no block" and "{}"
        // rows pass only if Load puts every field back to its default, here z from 9 to 0 and
        // constrained from true to false.
        data.zConstraint = 9.0f;
        data.constrainedOnZ = true;
        // A null root is how an object spec without the block reaches Load, so it must be accepted
        // and give the same defaults as an empty block.
        PlacementData::Load(c.json ? document.GetRoot() : nullptr, data);
        EXPECT_EQ(data.canMove, c.canMove);
        EXPECT_EQ(data.canRotate, c.canRotate);
        EXPECT_EQ(data.constrainedOnZ, c.constrained);
        EXPECT_FLOAT_EQ(data.zConstraint, c.z);
        EXPECT_EQ(data.stackable, c.stackable);
    }
}

// The first entry turns ApplyAsForce off and the second leaves it out. The second must come back
// as true, so nothing set by one entry may carry over to the next. An entry that names no actor
// gets the name "InvalidActor".
TEST(PerpetualMotionData, EachActorEntryStartsFromItsDefaults)
{
    const char* text = R"({"Actors": [{"Actor": "Wheel", "AngularForce": [0, 2, 0], "ApplyAsForce": false},
                                      {"LinearForce": [1, 0, 0]}]})";
    TavJSON document;
    ASSERT_EQ(document.Parse(text, std::strlen(text)), 1);
    PerpetualMotionData data;
    PerpetualMotionData::Load(document.GetRoot(), data);
    ASSERT_EQ(data.entries.size(), 2u);
    EXPECT_STREQ(data.entries[0].actorName.CStr(), "Wheel");
    EXPECT_TRUE(data.entries[0].hasAngularForce);
    EXPECT_FALSE(data.entries[0].hasLinearForce);
    EXPECT_FALSE(data.entries[0].applyAsForce);
    EXPECT_FLOAT_EQ(data.entries[0].angularForce[1], 2.0f);
    EXPECT_STREQ(data.entries[1].actorName.CStr(), "InvalidActor");
    EXPECT_TRUE(data.entries[1].hasLinearForce);
    EXPECT_FALSE(data.entries[1].hasAngularForce);
    EXPECT_TRUE(data.entries[1].applyAsForce);
}

// Objects on a Bullet scene without gravity, so a push is the only change
// of motion.
class PerpetualMotionTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The resource directory has to be known and the file system running before any object is
        // added, because Pushed writes each physics file to the temporary directory and names it
        // in the spec by its relative path.
        TavFile::SetResourceDirectory(m_temp.Str().c_str());
        TavFile::InitialiseFileSystem();
        standins::Reset();
        m_physics = pp::createBulletPhysics();
        ASSERT_NE(m_physics, nullptr);
        m_context.physics = m_physics;
        m_context.scene = m_physics->createScene(pp::SceneDesc{});
        m_context.scene->setGravity(pp::Vec3{0, 0, 0});
        m_context.defaultMaterial = m_physics->createMaterial(0.5f, 0.5f, 0.0f);
        m_objects = std::make_unique<worldtest::TestObjects>(m_temp.Path(), m_context);
        DynamicObject::InitialiseSystem();
    }
    void TearDown() override
    {
        // The objects go first, while the physics that their actors were made with still exists;
        // the file system is shut down last.
        m_objects.reset();
        // GoogleTest runs TearDown even when an assertion in SetUp has failed, so the physics can
        // still be null here.
        if (m_physics)
            m_physics->release();
        standins::Reset();
        TavFile::ShutdownFileSystem();
    }

    // A 0.5 m box of the density (a static actor for density -1), pushed
    // by the "Motion" block.
    DynamicObject* Pushed(float density, const std::string& motion, float x)
    {
        // Blueprints are shared by physics file: one file per object.
        const std::string physics = "Media/Objects/Test/pushed" + std::to_string(m_extra.size()) + ".json";
        // The number in the name is the count of fragments stored so far: the first object gets
        // pushed0.json and the next pushed1.json, because the push_back below raises the count on
        // every call.
        worldtest::WriteFile(m_temp.Path(), physics.c_str(),
                             R"({"Name": "box", "Joints": [], "Shapes": [{"Name": "body", "Type": "box", "Size": [50, 50, 50]}]})");
        worldtest::TestSpec spec;
        spec.body = false;
        // The fragment starts with a comma, so it has to follow another member of the object it is
        // put into. The "box" key under PHYSICS_DATA matches the actor name in the physics file,
        // and "Motion" sits beside it.
        m_extra.push_back(R"(, "PHYSICS_PATH": ")" + physics + R"(", "PHYSICS_DATA": {"box": {"Density": )" +
                          std::to_string(density) + "}, \"Motion\": " + motion + "}");
        // The spec takes a bare pointer, so the text is kept in m_extra and outlives the Add call.
        spec.extra = m_extra.back().c_str();
        DynamicObject* object = m_objects->Add(spec);
        worldtest::TestObjects::SetPosition(object, x, 0.0f, 0.0f);
        return object;
    }
    // The cast is unchecked. It holds only for objects made with a positive density; the root of
    // an object made with density -1 is a static actor and must not be passed here.
    static pp::RigidDynamic* Body(DynamicObject* object)
    {
        return static_cast<pp::RigidDynamic*>(object->GetPhysics()->GetRootActor());
    }
    // Objects are updated before the scene is simulated, so whatever an update adds to a body
    // takes effect in the same step. The loop walks the global list and therefore moves on all
    // objects, not just the one a test looks at.
    void Step(float dt)
    {
        for (DynamicObject* object = DynamicObject::GetHead(); object; object = object->GetNextObject())
            DynamicObject::UpdateObject(object, dt);
        m_context.scene->simulate(dt);
        // Passing true waits for the step to finish, so velocities read after Step are the new
        // ones.
        m_context.scene->fetchResults(true);
    }

    tavtest::TempDir m_temp;
    pp::Physics* m_physics = nullptr;
    PhysicsBuildContext m_context;
    std::unique_ptr<worldtest::TestObjects> m_objects;
    // One fragment for each call of Pushed; the size also numbers the physics files.
    std::vector<std::string> m_extra;
};

TEST_F(PerpetualMotionTest, AnAccelerationChangesEveryMassAlikeAndAForceByItsMass)
{
    const char* acceleration = R"({"Actors": [{"Actor": "box", "LinearForce": [0, 0, 2], "ApplyAsForce": false}]})";
    const char* force = R"({"Actors": [{"Actor": "box", "LinearForce": [0, 0, 2]}]})";
    // The boxes are 0.5 m wide and stand 3 m apart, which leaves 2.5 m between neighbours, so no
    // contact disturbs the velocities.
    DynamicObject* lightA = Pushed(10.0f, acceleration, 0.0f);
    DynamicObject* heavyA = Pushed(80.0f, acceleration, 3.0f);
    DynamicObject* lightF = Pushed(10.0f, force, 6.0f);
    DynamicObject* heavyF = Pushed(80.0f, force, 9.0f);
    for (DynamicObject* object : {lightA, heavyA, lightF, heavyF})
        ASSERT_EQ(object->GetPerpetualMotion()->GetPairs().size(), 1u);
    // The densities differ by a factor of 8. More than 4 is enough here: with equal momentum the
    // heavy box then moves at under a quarter of the light one's speed, well inside the factor of
    // 0.5 checked at the end.
    ASSERT_GT(Body(heavyA)->mass(), 4.0f * Body(lightA)->mass());

    const float dt = 1.0f / 60.0f;
    for (int i = 0; i < 30; ++i)
        Step(dt);
    // Applied every frame unchanged: 2 m/s² for half a second.
    EXPECT_NEAR(Body(lightA)->linearVelocity().z, 1.0f, 0.02f);
    EXPECT_NEAR(Body(heavyA)->linearVelocity().z, 1.0f, 0.02f);
    // As a force: the same momentum, so the heavier moves slower.
    const float pLight = Body(lightF)->linearVelocity().z * Body(lightF)->mass();
    const float pHeavy = Body(heavyF)->linearVelocity().z * Body(heavyF)->mass();
    // A force of 2 over 30 steps of 1/60 s gives a momentum of 1 whatever the mass.
    EXPECT_NEAR(pLight, 1.0f, 0.02f);
    EXPECT_NEAR(pHeavy, 1.0f, 0.02f);
    EXPECT_LT(Body(heavyF)->linearVelocity().z, Body(lightF)->linearVelocity().z * 0.5f);
}

// The same three entries are given to a dynamic and to a static box. One names the box, one names
// an actor the object lacks, and one names none.
TEST_F(PerpetualMotionTest, EntriesWhoseActorIsMissingOrNotADynamicBodyAreDropped)
{
    const char* motion = R"({"Actors": [{"Actor": "box", "AngularForce": [0, 1, 0]}, {"Actor": "Wheel",
        "LinearForce": [1, 0, 0]}, {"LinearForce": [1, 0, 0]}]})";
    DynamicObject* dynamic = Pushed(10.0f, motion, 3.0f);
    ASSERT_NE(dynamic->GetPerpetualMotion(), nullptr);
    const auto& pairs = dynamic->GetPerpetualMotion()->GetPairs();
    ASSERT_EQ(pairs.size(), 1u);
    // A pair joins the entry from the data with the actor record it was resolved to.
    EXPECT_STREQ(pairs[0].first->actorName.CStr(), "box");
    EXPECT_EQ(pairs[0].second, dynamic->GetPhysics()->GetRootActorRecord());

    DynamicObject* fixed = Pushed(-1.0f, motion, 0.0f);
    // A motion block whose entries all fall away still gives a motion object, only with no pairs.
    // Null is kept for objects without the block, as checked further down.
    ASSERT_NE(fixed->GetPerpetualMotion(), nullptr);
    EXPECT_TRUE(fixed->GetPerpetualMotion()->GetPairs().empty());

    worldtest::TestSpec plain;
    DynamicObject* unpushed = m_objects->Add(plain);
    worldtest::TestObjects::SetPosition(unpushed, -3.0f, 0.0f, 0.0f);
    EXPECT_EQ(unpushed->GetPerpetualMotion(), nullptr);

    // The torque alone turns the body about y.
    for (int i = 0; i < 10; ++i)
        Step(1.0f / 60.0f);
    EXPECT_GT(Body(dynamic)->angularVelocity().y, 0.0f);
    // Both dropped entries push along x, so any speed on that axis would show that one of them had
    // been applied after all.
    EXPECT_FLOAT_EQ(Body(dynamic)->linearVelocity().x, 0.0f);
}

} // namespace perpetual_motion_tests
