/*
 * Checks the static table of module classes against a built network and against itself. The table
 * describes a tree by class name: each entry lists its children's labels and classes, and a mask
 * of the block kinds the class has. The tests look entries up by name, walk the tree from
 * MyNetwork and compare the totals, so adding or moving a module means updating the counts here as
 * well.
 */
#include "QMBipedBehaviours/Network/Blocks.h"
#include "QMBipedBehaviours/Network/Modules.h"
#include "SR/PhysicsSerialisationBuffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {


// Counts the class itself plus everything below it, so a leaf gives 1 and a child class listed
// twice is counted twice. An unknown name fails the expectation and adds 0. The recursion ends
// only because no class contains itself, directly or through its children.
int32_t countInstances(const char* className)
{
    const QMBipedBehaviours::ModuleClassInfo* info = QMBipedBehaviours::findModuleClassInfo(className);
    EXPECT_NE(info, nullptr) << className;
    if (!info)
        return 0;
    int32_t total = 1;
    for (int32_t i = 0; i < info->numChildren; ++i)
        total += countInstances(info->childClassNames[i]);
    return total;
}

// Every module of a built network answers its class's table entry; a leaf
// has no children and no labels, and nothing answers past its child count.
TEST(ModulesTest, EveryModuleAnswersItsTableEntry)
{
    QMBipedBehaviours::MyNetwork network(1u);
    uint32_t count = 0;
    QMBipedBehaviours::getModuleClassInfos(count);
    ASSERT_EQ(count, 86u);
    std::set<std::string> classesSeen;
    // Ids run without gaps from 0 to 112, one for each of the 113 modules in the tree.
    for (int32_t id = 0; id < 113; ++id)
    {
        SR::Module* module = network.getModule(id);
        ASSERT_NE(module, nullptr) << id;
        const QMBipedBehaviours::ModuleClassInfo* info = QMBipedBehaviours::findModuleClassInfo(module->getClassName());
        ASSERT_NE(info, nullptr) << id;
        classesSeen.insert(info->className);
        EXPECT_EQ(module->getNumChildren(), info->numChildren) << info->className;
        for (int32_t i = 0; i < info->numChildren; ++i)
        {
            EXPECT_STREQ(module->getChildLabel(i), info->childNames[i]);
            EXPECT_STREQ(module->getChild(i)->getClassName(), info->childClassNames[i]);
        }
        // One below the range, the first index past it and one well past it; for a leaf the second
        // of these is index 0.
        for (int32_t i : {-1, info->numChildren, info->numChildren + 5})
        {
            EXPECT_EQ(module->getChildLabel(i), nullptr) << info->className << " " << i;
            EXPECT_EQ(module->getChild(i), nullptr) << info->className << " " << i;
        }
    }
    // Each name seen came from the table, so equal sizes mean that every class in it occurs in the
    // network at least once.
    EXPECT_EQ(classesSeen.size(), size_t(count));
}

TEST(ModulesTest, ChildCountsOfTheParents)
{
    const std::map<std::string, int32_t> expected = {
        {"MyNetwork", 40}, {"Arm", 13}, {"Leg", 8}, {"Head", 6}, {"HazardManagement", 6},
        {"Spine", 5}, {"BodyFrame", 4}, {"BalanceManagement", 3}, {"BodySection", 3}};
    uint32_t count = 0;
    const QMBipedBehaviours::ModuleClassInfo* const* infos = QMBipedBehaviours::getModuleClassInfos(count);
    for (uint32_t c = 0; c < count; ++c)
    {
        auto it = expected.find(infos[c]->className);
        // A class missing from the map must be a leaf, so a new parent class fails here until it
        // is listed.
        EXPECT_EQ(infos[c]->numChildren, it == expected.end() ? 0 : it->second) << infos[c]->className;
    }
}

TEST(ModulesTest, TreeHas113ModulesAndEachClassOneOwnerClass)
{
    EXPECT_EQ(countInstances("MyNetwork"), 113);

    uint32_t count = 0;
    const QMBipedBehaviours::ModuleClassInfo* const* infos = QMBipedBehaviours::getModuleClassInfos(count);
    std::map<std::string, std::string> ownerOf;
    for (uint32_t c = 0; c < count; ++c)
        for (int32_t i = 0; i < infos[c]->numChildren; ++i)
        {
            // emplace keeps the first owner and returns that entry, so a second, different owner
            // shows up as a mismatch. The same owner listing a class twice passes.
            auto [it, inserted] = ownerOf.emplace(infos[c]->childClassNames[i], infos[c]->className);
            EXPECT_EQ(it->second, infos[c]->className) << infos[c]->childClassNames[i];
        }
    // All 86 classes but the root, which no class lists as a child.
    EXPECT_EQ(ownerOf.size(), 85u);
}

} // namespace

namespace {

TEST(ModulesTest, BlockKindsPerClass)
{
    using namespace QMBipedBehaviours;
    uint32_t count = 0;
    const ModuleClassInfo* const* infos = getModuleClassInfos(count);
    uint32_t withUserInputs = 0;
    for (uint32_t c = 0; c < count; ++c)
    {
        const ModuleClassInfo& info = *infos[c];
        const std::string name = info.className;
        EXPECT_NE(info.blockKinds, 0) << name;
        // No bit may be set beyond the known kinds: shifting those out must leave nothing.
        EXPECT_EQ(info.blockKinds >> kNumBlockKinds, 0) << name;
        const bool user = info.blockKinds & (1u << kBlockUserInputs);
        const bool inputs = info.blockKinds & (1u << kBlockInputs);
        EXPECT_FALSE(user && inputs) << name << ": user inputs and inputs";
        if (user)
        {
            ++withUserInputs;
            EXPECT_NE(name.find("BehaviourInterface"), std::string::npos) << name;
        }
    }
    EXPECT_EQ(withUserInputs, 3u);
    // Equality with a single bit also checks that the class has no other kind of block.
    EXPECT_EQ(findModuleClassInfo("MyNetwork")->blockKinds, 1u << kBlockData);
    EXPECT_EQ(findModuleClassInfo("EyesBehaviourInterface")->blockKinds, 1u << kBlockFeedbackInputs);
    // 0x3b is 111011 in binary: of the six lowest bits only bit 2 is clear.
    EXPECT_EQ(findModuleClassInfo("Arm")->blockKinds, 0x3bu); // all but user inputs
    EXPECT_EQ(findModuleClassInfo("NoSuchModule"), nullptr);
}

} // namespace

