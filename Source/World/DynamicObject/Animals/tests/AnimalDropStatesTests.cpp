#include "AI/AnimalDropStates.h"
#include "AI/AnimalFsm.h"
#include "AI/AnimalFsmStates.h"
#include "AnimalTestKit.h"

#include <gtest/gtest.h>

namespace {

class AnimalDropTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        animal.world = &world;
        world.animals = {&animal};
        world.character = &player;
        fsm = AnimalFsm::Create("Top", &animal);
        fsm->SetStateCount(2);
        fsm->AddState(1, AnimalFsmStates::CreatePlainState("Elsewhere", fsm));
    }
    void TearDown() override { fsm->Destroy(); }

    AnimalFsmStateDropItemAnimation* AddDrop(float strength)
    {
        auto* drop = AnimalFsmStateDropItemAnimation::Create("Drop Item", fsm);
        // Carries neither an active nor a done flag, so the clip can never end the state; only the
        // item's progress can.
        drop->request = MakeRequest(7, -1, -1);
        // In the animal's own space: 0.153 up and half a metre ahead along +z.
        drop->releaseOffset = QMP::Vector3(0.0f, 0.153f, 0.5f, 0.0f);
        drop->launchStrength = strength;
        drop->item = &item;
        fsm->AddState(0, drop);
        return drop;
    }

    TestAnimal animal;
    TestWorld world;
    TestEntity player;
    TestItem item;
    AnimalFsm* fsm = nullptr;
};

// Shown in the frame its event 63 is sampled, not before, then held at the
// release point (facing +x, the offset turns with the animal) until its
// appear animation ends.
TEST_F(AnimalDropTest, TheItemAppearsInTheFrameOfTheDropEventAndIsHeldWithStrengthZero)
{
    // Hidden and out of the scene beforehand, so that appearing can only be the state's doing.
    item.visible = false;
    item.inScene = false;
    AnimalFsmStateDropItemAnimation* drop = AddDrop(0.0f);
    animal.characterPosition = QMP::Vector3(1.0f, 0.0f, 2.0f, 1.0f);
    // A quarter turn about y carries the forward offset from +z to +x. From (1, 0, 2) the release
    // point becomes (1.5, 0.153, 2).
    animal.characterOrientation.setYRotation(static_cast<float>(M_PI / 2));
    fsm->RequestState(0, 1);
    for (int i = 0; i < 50; ++i) {
        // Neither 12 nor 62, the direct neighbour of the drop event, may trigger the release.
        animal.sampledEvents = {{0, i == 20 ? 62 : 12}};
        fsm->Update(0.1f);
    }
    EXPECT_FALSE(item.visible) << "no drop event yet, however long it plays";
    EXPECT_EQ(world.resourceSounds, 0);
    animal.sampledEvents = {{0, 63}};
    fsm->Update(0.1f);
    EXPECT_TRUE(item.visible);
    EXPECT_TRUE(item.inScene);
    EXPECT_EQ(item.appears, 1);
    EXPECT_EQ(world.resourceSounds, 1);
    EXPECT_NEAR(item.rootPosition.x, 1.5f, 1e-5f);
    EXPECT_NEAR(item.rootPosition.y, 0.153f, 1e-5f);
    EXPECT_NEAR(item.rootPosition.z, 2.0f, 1e-5f);
    EXPECT_TRUE(item.forces.empty());

    animal.sampledEvents.clear();
    // Moved and turned away on purpose; the next update has to bring it back.
    item.rootPosition = QMP::Vector3(9.0f, 9.0f, 9.0f);
    item.rootOrientation = QMP::Quat(0.0f, 1.0f, 0.0f, 0.0f);
    fsm->Update(0.1f);
    EXPECT_NEAR(item.rootPosition.x, 1.5f, 1e-5f) << "held at the release point";
    // The item is held at identity, not at the animal's heading, whose w would be about 0.71.
    EXPECT_FLOAT_EQ(item.rootOrientation.w, 1.0f);
    EXPECT_EQ(fsm->GetCurrentState(), drop);
    item.appearing = false;
    fsm->Update(0.1f);
    EXPECT_NE(fsm->GetCurrentState(), drop) << "the appear animation ended";
}

// The drop event stays sampled for both updates, yet only one force may result. The push is the
// offset's direction scaled to the strength: the length is about 0.523, which gives 1.46 upwards
// and 4.78 forwards.
TEST_F(AnimalDropTest, AStrengthPushesTheItemOnceFromTheCharacterTowardsTheReleasePoint)
{
    AddDrop(5.0f);
    fsm->RequestState(0, 1);
    animal.sampledEvents = {{0, 63}};
    fsm->Update(0.1f);
    fsm->Update(0.1f);
    ASSERT_EQ(item.forces.size(), 1u);
    const float length = std::sqrt(0.153f * 0.153f + 0.5f * 0.5f);
    EXPECT_NEAR(item.forces[0].y, 5.0f * 0.153f / length, 1e-4f);
    EXPECT_NEAR(item.forces[0].z, 5.0f * 0.5f / length, 1e-4f);
}

// The deed's item is made hidden at the root; cut short during the walk it
// still appears on the navigation mesh, collectable, with its sound.
TEST_F(AnimalDropTest, ADropDeedCutShortStillLeavesTheItemVisibleAndCollectable)
{
    world.itemToSpawn = &item;
    // Differs from the animal's root only in height, so y tells the two places apart: 0.5 where
    // the item is made, 0.1 where it is finally laid.
    world.navPoint = QMP::Vector3(3.0f, 0.1f, 4.0f);
    animal.rootPosition = QMP::Vector3(3.0f, 0.5f, 4.0f);
    auto* deed = AnimalFsmStatePerformDropItem::Create(fsm);
    fsm->AddState(0, deed);
    EXPECT_STREQ(deed->child->GetState(1)->GetName(), "Drop Item Tell");
    fsm->RequestState(0, 1);
    fsm->Update(0.1f);
    ASSERT_EQ(world.spawnedAt.size(), 1u);
    EXPECT_FLOAT_EQ(world.spawnedAt[0].y, 0.5f);
    EXPECT_FALSE(item.visible);
    EXPECT_FALSE(item.inScene);
    EXPECT_FALSE(item.collectable);
    EXPECT_EQ(deed->dropState->item, &item);
    // Leaves the deed after a single update, before any drop event has been sampled.
    fsm->RequestState(1, 1);
    fsm->Update(0.1f);
    EXPECT_TRUE(item.visible);
    EXPECT_TRUE(item.inScene);
    EXPECT_TRUE(item.collectable);
    EXPECT_FLOAT_EQ(item.rootPosition.y, 0.1f);
    EXPECT_EQ(item.appears, 1);
    EXPECT_EQ(world.resourceSounds, 1);
    EXPECT_EQ(item.forgotten, 1);
    // The state lets go of the item on leaving, so a later entry cannot act on the old one.
    EXPECT_EQ(deed->dropState->item, nullptr);

    // Without a character nothing is laid.
    world.character = nullptr;
    fsm->RequestState(0, 1);
    fsm->Update(0.1f);
    // The count is still the one from the first entry.
    EXPECT_EQ(world.spawnedAt.size(), 1u);
}

// 10 experience a level; cut short before its drop event the orb still
// appears where it was made (upright at the animal), collectable.
TEST_F(AnimalDropTest, AnOrbDropCutShortLeavesItsOrbVisibleAndCollectable)
{
    world.itemToSpawn = &item;
    auto* drop = AnimalFsmStateDropXpOrbAnimation::CreateWithRequest("DropXpOrb", fsm, MakeRequest(7, -1, -1));
    fsm->AddState(0, drop);
    animal.rootPosition = QMP::Vector3(2.0f, 0.3f, -1.0f);
    for (const int32_t level : {1, 25}) {
        world.playerLevel = level;
        // Reset in place, so the world's pointer to it stays valid and the second round cannot
        // pass on what the first left behind.
        item = TestItem();
        fsm->RequestState(0, 1);
        fsm->Update(0.1f);
        EXPECT_EQ(world.orbAmounts.back(), 10 * level);
        EXPECT_FALSE(item.visible);
        EXPECT_FALSE(item.inScene);
        fsm->RequestState(1, 1);
        fsm->Update(0.1f);
        EXPECT_TRUE(item.visible);
        EXPECT_TRUE(item.inScene);
        EXPECT_TRUE(item.collectable);
        EXPECT_EQ(item.appears, 1);
    }
    // One orb for each entry: 10 * 1, then 10 * 25.
    EXPECT_EQ(world.orbAmounts, (std::vector<int32_t>{10, 250}));
    EXPECT_FLOAT_EQ(world.spawnedAt.back().x, 2.0f);
    EXPECT_FLOAT_EQ(world.spawnedAt.back().w, 1.0f);
    EXPECT_EQ(drop->orb, nullptr);
}

} // namespace
