/*
 * Drives a HeldItemManager through its events and direct calls, with items made from a small id
 * table and attach points at fixed joints. An id is looked up in the static table, its
 * specification gives the object, and a slot holds it until it shrinks away, is dropped or is
 * deleted by the world. The manager handles events and clears up shrunken items in its Update,
 * while growth and shrinking advance in the item's own Update, so tests have to step both. The
 * last two tests check the collision filter bits of a held item and the push on a decor object.
 */
#include "Decor.h"
#include "HeldItem/HeldItem.h"
#include "HeldItem/HeldItemManager.h"

#include "DynamicObject/DynamicObjectSpecification.h"
#include "StandInLog.h"
#include "TestObjects.h"

#include "TavFile.h"
#include "Entity/Physics/PhysicsEntity.h"
#include "platform/physics/RigidActor.h"
#include "platform/physics/Shape.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

class HeldItemTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        standins::Reset();
        TavFile::SetResourceDirectory(m_resources.Str().c_str());
        TavFile::InitialiseFileSystem();
        m_objects = std::make_unique<worldtest::TestObjects>(m_resources.Path());
        worldtest::TestSpec spec;
        spec.name = "ST_Acorn";
        m_objects->Register(spec);
        // Three kinds of entry: a usable one with a fractional id, one without an id, and one
        // whose specification is not registered. The third still loads and fails later, when an
        // item is asked for.
        Load(R"({"HeldItems": [{"id": 410.7, "name": "acorn", "specFilename": "ST_Acorn"},
                               {"name": "no id", "specFilename": "ST_Acorn"},
                               {"id": 411, "name": "nothing", "specFilename": "ST_Missing"}]})");
        m_manager.Initialise(nullptr);
        for (int32_t slot = 0; slot < HeldItemManager::kSlotCount; ++slot)
            m_manager.SetAttachPoint(slot, {m_joint[slot].position, m_joint[slot].rotation});
    }
    // The held items go while their objects and table still exist. The id table is static, so it
    // has to be unloaded here or it would outlast the test.
    void TearDown() override
    {
        m_manager.DeleteHeldItems();
        HeldItemManager::UnloadHeldItemIds();
        m_objects.reset();
        TavFile::ShutdownFileSystem();
        standins::Reset();
    }
    static void Load(const std::string& json) { HeldItemManager::LoadHeldItemIdsFrom(json.c_str(), json.size()); }
    // The span points into the caller's braced list, which lives until the end of that statement,
    // so it is good for this Update and no longer.
    void Step(std::initializer_list<HeldItemManager::Event> events = {}, bool outOfAction = false)
    {
        m_manager.Update(std::span<const HeldItemManager::Event>(events.begin(), events.size()), outOfAction);
    }

    struct Joint {
        float position[3] = {1.0f, 1.0f, 0.0f};
        float rotation[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    };
    tavtest::TempDir m_resources;
    std::unique_ptr<worldtest::TestObjects> m_objects;
    Joint m_joint[HeldItemManager::kSlotCount];
    HeldItemManager m_manager;
};

TEST_F(HeldItemTest, TheIdTableTruncatesIdsAndSkipsEntriesWithout)
{
    const auto& entries = HeldItemManager::GetEntries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].id, 410);
    EXPECT_STREQ(entries[0].specName.CStr(), "ST_Acorn");
    EXPECT_EQ(entries[1].id, 411);
}

// A step of 0.025 s is a quarter of the 0.1 s growth. The first Update still shows 0, so full size
// is reached on the fifth, and the sixth shows that the scale stops at 1.
TEST_F(HeldItemTest, AnItemGrowsInOverATenthOfASecond)
{
    Step({{HeldItemManager::kSpawnSlot0, 410}});
    HeldItem* item = m_manager.GetHeldItem(0);
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->IsHeld());
    EXPECT_FLOAT_EQ(item->GetScale(), 0.0f);
    const float expected[] = {0.0f, 0.25f, 0.5f, 0.75f, 1.0f, 1.0f};
    for (float scale : expected) {
        item->Update(0.025f);
        EXPECT_NEAR(item->GetScale(), scale, 1e-5f);
    }
    // A second spawn into the full slot is ignored.
    Step({{HeldItemManager::kSpawnSlot0, 410}});
    EXPECT_EQ(m_manager.GetHeldItem(0), item);
}

TEST_F(HeldItemTest, AShrunkItemIsDestroyedAndAShrinkOnAnEmptySlotDoesNothing)
{
    Step({{HeldItemManager::kShrinkSlot0, 0}});
    EXPECT_EQ(m_manager.GetHeldItem(0), nullptr);
    Step({{HeldItemManager::kSpawnSlot0, 410}});
    HeldItem* item = m_manager.GetHeldItem(0);
    // Five updates bring the item to full size, and the same number after the shrink event bring
    // it back to 0.
    for (int i = 0; i < 5; ++i)
        item->Update(0.025f);
    Step({{HeldItemManager::kShrinkSlot0, 0}});
    for (int i = 0; i < 5; ++i)
        item->Update(0.025f);
    EXPECT_FLOAT_EQ(item->GetScale(), 0.0f);
    EXPECT_FALSE(item->IsDestroyed());
    // Reaching scale 0 does not destroy the item; the manager does that in its next Update, which
    // also empties the slot. The item can still be read right after, as destroying it here sets a
    // mark.
    Step();
    EXPECT_TRUE(item->IsDestroyed());
    EXPECT_EQ(m_manager.GetHeldItem(0), nullptr);
}

// No item has been updated, so all three are still at scale 0 when let go. Being dropped sets them
// to full size at their joint at (1, 1), starts the countdown and empties the slots, while the
// items themselves live on.
TEST_F(HeldItemTest, KnockedOutOfActionTheOwnerDropsEverything)
{
    Step({{HeldItemManager::kSpawnSlot0, 410}, {HeldItemManager::kSpawnSlot1, 410}});
    HeldItem* held = m_manager.HoldItem(2, 410);
    HeldItem* first = m_manager.GetHeldItem(0);
    HeldItem* second = m_manager.GetHeldItem(1);
    ASSERT_TRUE(first && second && held);
    Step({}, true);
    for (HeldItem* item : {first, second, held}) {
        EXPECT_FALSE(item->IsHeld());
        EXPECT_FLOAT_EQ(item->GetDestroyCountdown(), HeldItemManager::kKnockedOutCountdown);
        EXPECT_FLOAT_EQ(item->GetScale(), 1.0f);
        // Still growing when let go: full size at the joint.
        float at[4];
        item->GetRootPosition(at);
        EXPECT_NEAR(at[0], 1.0f, 1e-4f);
        EXPECT_NEAR(at[1], 1.0f, 1e-4f);
    }
    for (int32_t slot = 0; slot < HeldItemManager::kSlotCount; ++slot)
        EXPECT_EQ(m_manager.GetHeldItem(slot), nullptr);
}

// Id 999 has no entry, and 411 has one whose specification does not exist; both leave the slot
// empty. The random id gives null on an empty table, and with a single entry its draw can only be
// 410.
TEST_F(HeldItemTest, UnknownAndRandomIdsWithNoEntrySpawnNothing)
{
    Step({{HeldItemManager::kSpawnSlot0, 999}, {HeldItemManager::kSpawnSlot1, 411}});
    EXPECT_EQ(m_manager.GetHeldItem(0), nullptr);
    EXPECT_EQ(m_manager.GetHeldItem(1), nullptr);
    HeldItemManager::UnloadHeldItemIds();
    EXPECT_EQ(m_manager.HoldItem(0, HeldItemManager::kRandomId), nullptr);
    Load(R"({"HeldItems": [{"id": 410, "name": "acorn", "specFilename": "ST_Acorn"}]})");
    EXPECT_NE(m_manager.HoldItem(0, HeldItemManager::kRandomId), nullptr);
}

TEST_F(HeldItemTest, AnItemTheWorldRemovedIsForgotten)
{
    HeldItem* item = m_manager.HoldItem(2, 410);
    ASSERT_NE(item, nullptr);
    // Deletes the item without telling the manager. The slot must then read as null, and neither
    // the knock-out nor the drop may touch the dead object.
    DynamicObject::Delete(item);
    EXPECT_EQ(m_manager.GetHeldItem(2), nullptr);
    Step({}, true);
    EXPECT_EQ(m_manager.DropItem(2, 1.0f), nullptr);
    // The slot takes a new item.
    EXPECT_NE(m_manager.HoldItem(2, 410), nullptr);
}

TEST_F(HeldItemTest, TheCollisionModeSetsOnlyTheCharacterAndSharedBitsAndTellsTheRadar)
{
    static std::vector<std::pair<const DynamicObject*, bool>> radar;
    radar.clear();
    struct Radar final : HeldItem::Game {
        void SetRadarIgnored(const DynamicObject* object, bool ignored) override { radar.emplace_back(object, ignored); }
    };
    static Radar game;
    HeldItem::SetGame(&game);
    HeldItem* bucket = m_manager.HoldItem(2, 410);
    ASSERT_NE(bucket, nullptr);
    platform::physics::RigidActor* root = bucket->GetPhysics() ? bucket->GetPhysics()->GetRootActor() : nullptr;
    ASSERT_NE(root, nullptr);
    platform::physics::Shape* shapes[HeldItem::kMaxShapes] = {};
    const uint32_t count = root->getShapes(shapes);
    ASSERT_GT(count, 0u);
    // Different starting values in the simulation and query words show that each keeps its own
    // other bits and that neither is copied over the other.
    for (uint32_t i = 0; i < count; ++i) {
        platform::physics::FilterData data;
        data.word0 = 7;
        data.word1 = 0x21;
        shapes[i]->setSimulationFilterData(data);
        data.word1 = 0x41;
        shapes[i]->setQueryFilterData(data);
    }
    struct Case {
        int32_t character, radarValue, shared;
        uint32_t bits;
        bool ignored;
    };
    // A character value of 0 sets bit 0x10 and a shared value of 0 sets 0x08, so the first case
    // turns 0x21 into 0x39 and 0x41 into 0x59. The last case must clear both bits again. The radar
    // ignores the item unless its value is 1: 0 and 2 both give true.
    for (const Case& c : {Case{0, 0, 0, 0x18u, true}, Case{1, 1, 0, 0x08u, false}, Case{0, 2, 1, 0x10u, true},
                          Case{1, 1, 1, 0x00u, false}}) {
        bucket->SetCollisionMode(c.character, c.radarValue, c.shared);
        for (uint32_t i = 0; i < count; ++i) {
            EXPECT_EQ(shapes[i]->simulationFilterData().word1, 0x21u | c.bits) << c.character << c.shared;
            EXPECT_EQ(shapes[i]->queryFilterData().word1, 0x41u | c.bits) << c.character << c.shared;
            EXPECT_EQ(shapes[i]->simulationFilterData().word0, 7u);
        }
        ASSERT_FALSE(radar.empty());
        EXPECT_EQ(radar.back().first, bucket);
        EXPECT_EQ(radar.back().second, c.ignored) << c.radarValue;
    }
    // One call for each SetCollisionMode; taking the item in hand, which happened after the radar
    // was set, adds none.
    EXPECT_EQ(radar.size(), 4u);
    // The game pointer is static and would otherwise stay in place for the tests that follow.
    HeldItem::SetGame(nullptr);
}

// Only the sign of a downward y changes: (1, -5, 2) arrives as (1, 5, 2), with the sideways parts
// untouched.
TEST_F(HeldItemTest, DecorTurnsADownwardPushUpward)
{
    worldtest::TestSpec spec;
    spec.name = "ST_Vase";
    DynamicObject* vase = Decor::Create(m_objects->Register(spec), platform::physics::Transform(), nullptr);
    const float down[3] = {1.0f, -5.0f, 2.0f};
    vase->ApplyForceToAllBodies(down);
    float force[3];
    ASSERT_TRUE(m_objects->GetLastForce(vase, force));
    EXPECT_FLOAT_EQ(force[0], 1.0f);
    EXPECT_FLOAT_EQ(force[1], 5.0f);
    EXPECT_FLOAT_EQ(force[2], 2.0f);
}

} // namespace
