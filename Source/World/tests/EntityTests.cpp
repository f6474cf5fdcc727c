/*
 * Checks the global entity list, the label container and the entity sets read from a JSON file.
 * Entities join the list on construction and leave it on destruction, so the list tests turn on
 * scope and on the order in which objects die. The set tests share a fixture that points the file
 * system at a temporary directory; a test writes its JSON there before EntitySystem::Initialise
 * reads it, and Deinitialise empties the sets again. The last test counts, in a recorded physics
 * log, what shutdown releases.
 */
#include "Entity/Entity.h"
#include "Entity/EntityLabel.h"
#include "Entity/EntitySetManager.h"
#include "EntitySystem.h"
#include "WorldFixtures.h"

#include "StandInLog.h"
#include "TavHashId.h"

#include "TavFile.h"
#include "TavJSON.h"
#include "TempDir.h"

#include "platform/physics/Joints.h"
#include "platform/physics/Physics.h"
#include "platform/physics/RecordingPhysics.h"
#include "platform/physics/RigidDynamic.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using worldtest::TestEntity;

// Follows GetNext only, so a comparison with the result proves the forward links; the tail and the
// backward links need their own checks.
std::vector<Entity*> ListedEntities()
{
    std::vector<Entity*> entities;
    for (Entity* entity = Entity::GetHead(); entity; entity = entity->GetNext())
        entities.push_back(entity);
    return entities;
}

TEST(EntityList, FindByKindGivesTheOldestAndKindZeroTheOldestNeverGivenOne)
{
    const uint32_t tumbo = TavHashId("Tumbo").GetId();
    const uint32_t chicken = TavHashId("SK_Chicken").GetId();
    TestEntity first;
    first.SetKind(chicken);
    TestEntity second;
    TestEntity third;
    third.SetKind(tumbo);
    TestEntity fourth;
    fourth.SetKind(tumbo);
    EXPECT_EQ(Entity::FindByKind(tumbo), &third);
    EXPECT_EQ(Entity::FindByKind(chicken), &first);
    // Zero is not a wildcard: the oldest entity is first, but it has a kind, so the answer is
    // second.
    EXPECT_EQ(Entity::FindByKind(0), &second);
    EXPECT_EQ(Entity::FindByKind(TavHashId("SK_Squirrel").GetId()), nullptr);
}

TEST(EntityList, RemovingKeepsOrderAndCountAndTheOnlyOneLeavesItEmpty)
{
    // The list is shared by the whole process, so an entity left over from elsewhere would upset
    // every head, tail and count below.
    ASSERT_EQ(Entity::GetCount(), 0);
    {
        TestEntity only;
        EXPECT_EQ(Entity::GetHead(), &only);
        EXPECT_EQ(Entity::GetTail(), &only);
        EXPECT_EQ(Entity::GetCount(), 1);
    }
    EXPECT_EQ(Entity::GetHead(), nullptr);
    EXPECT_EQ(Entity::GetTail(), nullptr);
    EXPECT_EQ(Entity::GetCount(), 0);

    TestEntity a;
    // Two of the four live on the heap so that they can be destroyed while a and c stay in scope.
    auto b = std::make_unique<TestEntity>();
    TestEntity c;
    auto d = std::make_unique<TestEntity>();
    EXPECT_EQ(ListedEntities(), (std::vector<Entity*>{&a, b.get(), &c, d.get()}));
    b.reset(); // from the middle
    EXPECT_EQ(ListedEntities(), (std::vector<Entity*>{&a, &c, d.get()}));
    EXPECT_EQ(Entity::GetCount(), 3);
    EXPECT_EQ(c.GetPrevious(), &a);
    d.reset(); // the tail
    EXPECT_EQ(Entity::GetTail(), &c);
    EXPECT_EQ(c.GetNext(), nullptr);
    EXPECT_EQ(Entity::GetCount(), 2);
}

TEST(EntityList, TheTargetPointIsThePositionWithWZero)
{
    TestEntity entity;
    QMP::Vector3 point;
    bool valid = false;
    EXPECT_EQ(entity.GetTargetPoint(&point, &valid), 0);
    EXPECT_TRUE(valid);
    EXPECT_EQ(point.x, 1.0f);
    EXPECT_EQ(point.z, 3.0f);
    EXPECT_EQ(point.w, 0.0f);
    EXPECT_FALSE(entity.IsSaved());
    EXPECT_EQ(entity.GetPhysics(), nullptr);
}

TEST(EntityLabels, AddRemoveAndContains)
{
    EntityLabel labels;
    EXPECT_EQ(labels.Add(7), 1);
    EXPECT_EQ(labels.Add(9), 2);
    // Duplicates are kept and Add returns the new count, so the labels are now 7, 9, 7.
    EXPECT_EQ(labels.Add(7), 3);
    labels.Remove(7); // the first occurrence only
    EXPECT_TRUE(labels.Contains(7));
    EXPECT_EQ(std::vector<uint32_t>(labels.GetLabels().begin(), labels.GetLabels().end()),
              (std::vector<uint32_t>{9, 7}));
    labels.Remove(42); // absent: nothing
    EXPECT_EQ(labels.GetLabels().size(), 2u);
    const uint32_t more[] = {1, 2};
    labels.AddAll(more);
    EXPECT_EQ(std::vector<uint32_t>(labels.GetLabels().begin(), labels.GetLabels().end()),
              (std::vector<uint32_t>{9, 7, 1, 2}));
    // One 7 was left after the first removal, so this one takes the last and leaves 9, 1, 2.
    labels.Remove(7);
    EXPECT_FALSE(labels.Contains(7));
}

class EntitySetsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TavFile::SetResourceDirectory(m_temp.Str().c_str());
        TavFile::InitialiseFileSystem();
        standins::Reset();
        standins::SetRecording(true);
    }
    void TearDown() override
    {
        // Runs while the file system is still up, and may be a second call in a row, since a test
        // can already have shut the system down.
        EntitySystem::Deinitialise();
        standins::Reset();
        TavFile::ShutdownFileSystem();
    }
    tavtest::TempDir m_temp;
};

// Joins path and id with a bar so that one comparison covers content and order; an absent value
// leaves its side empty, as in "c.dop|".
std::vector<std::string> SetsAsText()
{
    std::vector<std::string> sets;
    for (int32_t i = 0; i < EntitySetManager::GetCount(); ++i) {
        const EntitySet* set = EntitySetManager::GetSet(i);
        sets.push_back(std::string(set->scenePath.CStr()) + "|" + set->id.CStr());
    }
    return sets;
}

TEST_F(EntitySetsTest, TheFirstOfAnIdIsFoundAMissingIdIsEmptyAndARestartReadsTheSameSets)
{
    worldtest::WriteFile(m_temp.Path(), EntitySetManager::kSetsPath,
                         R"({"Sets": [{"SCENE_PATH": "a.dop", "SHOPPING_DATA": "set_x"},
                                      {"SCENE_PATH": "b.dop", "SHOPPING_DATA": "set_x"},
                                      {"SCENE_PATH": "c.dop"},
                                      {"SHOPPING_DATA": 4}]})");
    EntitySystem::Initialise();
    // The number 4 given as an id reads as empty, and an entry with neither value still counts as
    // a set.
    const std::vector<std::string> expected = {"a.dop|set_x", "b.dop|set_x", "c.dop|", "|"};
    EXPECT_EQ(SetsAsText(), expected);
    ASSERT_NE(EntitySetManager::FindSet("set_x"), nullptr);
    EXPECT_STREQ(EntitySetManager::FindSet("set_x")->scenePath.CStr(), "a.dop");
    ASSERT_NE(EntitySetManager::FindSet(""), nullptr);
    // The third and fourth sets both have an empty id, and the earlier one wins.
    EXPECT_STREQ(EntitySetManager::FindSet("")->scenePath.CStr(), "c.dop");
    EXPECT_EQ(EntitySetManager::FindSet("set_y"), nullptr);

    EntitySystem::Deinitialise();
    EXPECT_EQ(EntitySetManager::GetCount(), 0);
    EntitySystem::Initialise();
    EXPECT_EQ(SetsAsText(), expected);
}

TEST_F(EntitySetsTest, AMissingFileOrSetsArrayGivesNoSets)
{
    EntitySystem::Initialise();
    EXPECT_EQ(EntitySetManager::GetCount(), 0);
    EntitySystem::Deinitialise();
    // Here the key exists but holds an object instead of an array, which gives no sets either.
    worldtest::WriteFile(m_temp.Path(), EntitySetManager::kSetsPath, R"({"Sets": {"SCENE_PATH": "a.dop"}})");
    EntitySystem::Initialise();
    EXPECT_EQ(EntitySetManager::GetCount(), 0);
}

TEST_F(EntitySetsTest, ShutDownReleasesTheAttachmentsStillListed)
{
    platform::physics::RecordingPhysics physics;
    platform::physics::RigidActor* actor = physics.createRigidDynamic({});
    platform::physics::D6Joint* joint = physics.createD6Joint(nullptr, {}, actor, {});
    ASSERT_NE(joint, nullptr);
    auto attachment = std::make_unique<EntityAttachment>();
    attachment->joint = joint;
    attachment->name.AssignCString("balloon");
    EntitySystem::GetAttachments().push_back(std::move(attachment));
    // Drops the calls logged during the setup, so the count below covers shutdown alone.
    physics.clearLog();
    // Must happen inside the test: the physics is a local and is already gone when TearDown runs.
    EntitySystem::Deinitialise();
    EXPECT_TRUE(EntitySystem::GetAttachments().empty());
    EXPECT_EQ(physics.logMatching("release").size(), 1u);
    // The actor stays the test's to release, and doing so after the count keeps it out of the
    // single release expected.
    actor->release();
}

} // namespace
