#include "FakeNetwork.h"

#include <gtest/gtest.h>

#include <cstring>

namespace somatratest {
namespace {

class ModuleTests : public testing::Test
{
protected:
    void SetUp() override { root.create(nullptr, -1); }
    int32_t count(int index) const { return root.getEnableRecord(index)->count; }

    NetworkLog log;
    FakeRootModule root{log};
};

TEST_F(ModuleTests, EntryOnceAndReenableClears)
{
    root.enableModule(3);
    root.enableModule(3);
    EXPECT_EQ(root.hand0.entries, 1);
    EXPECT_EQ(root.hand0.clears, 1);
    root.disableModule(3);
    EXPECT_TRUE(root.isEnabled(3));
    root.disableModule(3);
    EXPECT_FALSE(root.isEnabled(3));
    EXPECT_EQ(root.hand0.entries, 1);
    root.enableModule(3);
    EXPECT_EQ(root.hand0.entries, 2);
    EXPECT_EQ(root.hand0.clears, 2);
}

TEST_F(ModuleTests, AncestorsAreEnteredTopDownAndLeftNearestFirst)
{
    root.enableAncestors(0);
    EXPECT_TRUE(log.events.empty());
    root.enableAncestors(4);
    EXPECT_EQ(log.events, (std::vector<std::string>{"clear 0", "entry 0", "clear 1", "entry 1"}));
    EXPECT_FALSE(root.isEnabled(4));
    root.disableAncestors(4);
    EXPECT_EQ(count(0), 0);
    EXPECT_EQ(count(1), 0);
}

TEST_F(ModuleTests, SubtreeIsEnabledPreOrderAndCountedOncePerRequest)
{
    root.enableModuleAndDescendants(1);
    EXPECT_EQ(log.events, (std::vector<std::string>{"clear 1", "entry 1", "clear 3", "entry 3", "clear 4", "entry 4"}));
    root.enableModule(3);
    root.disableModuleAndDescendants(1);
    EXPECT_EQ(count(1), 0);
    EXPECT_EQ(count(3), 1);
    EXPECT_EQ(count(4), 0);
}

TEST_F(ModuleTests, OutOfTableIndicesDoNothing)
{
    root.enableModule(-1);
    root.enableModule(6);
    root.disableModuleAndDescendants(99);
    EXPECT_TRUE(log.events.empty());
    EXPECT_EQ(root.getEnableRecord(6), nullptr);
}

TEST_F(ModuleTests, ClearAllDataRecursiveIsDepthFirst)
{
    root.clearBlocksRecursive();
    EXPECT_EQ(log.events, (std::vector<std::string>{"clear 0", "clear 1", "clear 3", "clear 4", "clear 2", "clear 5"}));
}

TEST_F(ModuleTests, NameListDeduplicatesAndTheRootHasNoOwner)
{
    char names[4][16] = {};
    char owners[4][16] = {};
    uint32_t counter = 0;
    root.collectModuleNames(&names[0][0], &owners[0][0], 16, counter, 4);
    ASSERT_EQ(counter, 3u);
    EXPECT_STREQ(names[0], "MyNetwork");
    EXPECT_STREQ(owners[0], "");
    EXPECT_STREQ(names[1], "Arm");
    EXPECT_STREQ(owners[1], "MyNetwork");
    EXPECT_STREQ(names[2], "Hand");
    EXPECT_STREQ(owners[2], "Arm");
}

TEST_F(ModuleTests, NameListStopsWhenFull)
{
    char names[2][8] = {};
    char owners[2][8] = {};
    uint32_t counter = 0;
    root.collectModuleNames(&names[0][0], &owners[0][0], 8, counter, 2);
    EXPECT_EQ(counter, 2u);
    EXPECT_STREQ(names[1], "Arm");
}

TEST_F(ModuleTests, RootModuleIsFoundFromAnyModule)
{
    EXPECT_EQ(root.hand2.getRootModule(), &root);
    EXPECT_EQ(root.getRootModule(), &root);
    EXPECT_EQ(root.arm1.getChildIndex(), 1);
    EXPECT_EQ(root.hand2.getChildIndex(), -1);
}

TEST_F(ModuleTests, StoreAndRestoreStopAtTheFirstFailure)
{
    auto& buffer = *reinterpret_cast<KR::PhysicsSerialisationBuffer*>(&log);
    EXPECT_TRUE(root.saveState(buffer));
    EXPECT_EQ(log.events, (std::vector<std::string>{"store 2", "store 5", "store 1", "store 4", "store 3"}));
    log.events.clear();
    log.failStoreAt = 2;
    EXPECT_FALSE(root.saveState(buffer));
    EXPECT_EQ(log.events, (std::vector<std::string>{"store 2"}));
    log.events.clear();
    log.failRestoreAt = 4;
    EXPECT_FALSE(root.loadState(buffer));
    EXPECT_EQ(log.events, (std::vector<std::string>{"restore 2", "restore 5", "restore 1", "restore 4"}));
}

TEST_F(ModuleTests, LeafStoresNothingAndSucceeds)
{
    auto& buffer = *reinterpret_cast<KR::PhysicsSerialisationBuffer*>(&log);
    EXPECT_TRUE(root.hand0.saveChildrenState(buffer));
    EXPECT_TRUE(log.events.empty());
}

TEST_F(ModuleTests, SeedComesFromTheClockAndCanBeSet)
{
    EXPECT_NE(root.getSeed(), 0u);
    root.setSeed(1234);
    EXPECT_EQ(root.getSeed(), 1234u);
}

} // namespace
} // namespace somatratest
