#include "QMBipedBehaviours/Modules.h"
#include "SR/PhysicsSerialisationBuffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

#include "ModuleFactories.inc"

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

TEST(ModulesTest, EveryClassAnswersItsTableEntry)
{
    uint32_t count = 0;
    const QMBipedBehaviours::ModuleClassInfo* const* infos = QMBipedBehaviours::getModuleClassInfos(count);
    ASSERT_EQ(count, 86u);
    ASSERT_EQ(std::size(kFactories), size_t(count));
    for (uint32_t c = 0; c < count; ++c)
    {
        std::unique_ptr<SR::Module> module(kFactories[c].make());
        const QMBipedBehaviours::ModuleClassInfo& info = *infos[c];
        EXPECT_STREQ(module->getClassName(), kFactories[c].name);
        EXPECT_STREQ(info.className, kFactories[c].name);
        EXPECT_EQ(module->getNumChildren(), info.numChildren) << info.className;
        for (int32_t i = 0; i < info.numChildren; ++i)
            EXPECT_STREQ(module->getChildLabel(i), info.childNames[i]);
        for (int32_t i : {-1, info.numChildren, info.numChildren + 5})
        {
            EXPECT_EQ(module->getChildLabel(i), nullptr) << info.className << " " << i;
            EXPECT_EQ(module->getChild(i), nullptr) << info.className << " " << i;
        }
        EXPECT_EQ(module->getOwner(), nullptr);
    }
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
            auto [it, inserted] = ownerOf.emplace(infos[c]->childClassNames[i], infos[c]->className);
            EXPECT_EQ(it->second, infos[c]->className) << infos[c]->childClassNames[i];
        }
    EXPECT_EQ(ownerOf.size(), 85u);
}

TEST(ModulesTest, NamesOfChosenChildren)
{
    QMBipedBehaviours::MyNetwork root;
    EXPECT_STREQ(root.getChildLabel(1), "somatraRagdollBehaviourInterface");
    EXPECT_STREQ(root.getChildLabel(32), "arms[0]");
    EXPECT_STREQ(root.getChildLabel(39), "sceneProbes");
    EXPECT_STREQ(root.getClassName(), "MyNetwork");
    EXPECT_EQ(root.getDataAllocator(), root.getDataAllocator());
    EXPECT_NE(root.getDataAllocator(), nullptr);

    QMBipedBehaviours::Arm arm;
    EXPECT_STREQ(arm.getChildLabel(7), "reachForBodyPart");
    EXPECT_STREQ(arm.getChildLabel(12), "writhe");
    QMBipedBehaviours::HazardManagement hazard;
    EXPECT_STREQ(hazard.getChildLabel(4), "chestImpactPredictor");

    QMBipedBehaviours::SomatraRagdollBehaviourInterface ragdoll;
    EXPECT_STREQ(ragdoll.getClassName(), "SomatraRagdollBehaviourInterface");
    ragdoll.create(&root, -1);
    EXPECT_EQ(ragdoll.getOwner(), &root);
    EXPECT_EQ(ragdoll.getChildIndex(), -1);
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
    EXPECT_EQ(findModuleClassInfo("MyNetwork")->blockKinds, 1u << kBlockData);
    EXPECT_EQ(findModuleClassInfo("EyesBehaviourInterface")->blockKinds, 1u << kBlockFeedbackInputs);
    EXPECT_EQ(findModuleClassInfo("Arm")->blockKinds, 0x3bu); // all but user inputs
    EXPECT_EQ(findModuleClassInfo("NoSuchModule"), nullptr);
}

} // namespace

namespace {

// A leaf that stores and restores one word, or fails when told to.
class WordModule : public QMBipedBehaviours::ArmGrab
{
public:
    WordModule(int32_t word, std::vector<int32_t>* log) : m_word(word), m_log(log) {}
    bool saveState(KR::PhysicsSerialisationBuffer& buffer) override
    {
        m_log->push_back(m_word);
        return !m_fail && buffer.addValue(m_word);
    }
    bool loadState(KR::PhysicsSerialisationBuffer& buffer) override
    {
        m_log->push_back(m_word);
        return buffer.getValue(m_word);
    }
    bool m_fail = false;
    int32_t m_word;
    std::vector<int32_t>* m_log;
};

class LinkedArm : public QMBipedBehaviours::Arm
{
public:
    void link(int32_t i, SR::Module* child) { m_children[i] = child; }
};

TEST(ModulesTest, StoreAndRestoreStopAtTheFirstFailingChild)
{
    std::vector<int32_t> log;
    std::vector<std::unique_ptr<WordModule>> children;
    LinkedArm arm;
    for (int32_t i = 0; i < 13; ++i)
    {
        children.push_back(std::make_unique<WordModule>(i, &log));
        arm.link(i, children.back().get());
    }
    EXPECT_EQ(arm.getChild(12), children[12].get());

    // Room for 13 words: the whole subtree goes in, last child first.
    int32_t memory[13];
    KR::PhysicsSerialisationBuffer buffer(memory, sizeof(memory));
    ASSERT_TRUE(arm.saveState(buffer));
    EXPECT_EQ(log.front(), 12);

    // A child that fails stops the walk there and the store reports it.
    log.clear();
    children[8]->m_fail = true;
    KR::PhysicsSerialisationBuffer again(memory, sizeof(memory));
    EXPECT_FALSE(arm.saveState(again));
    EXPECT_EQ(log.back(), 8);
    EXPECT_EQ(again.getUsed(), 4u * 4u);

    // A restore from a buffer that ends early fails at the first short read.
    log.clear();
    KR::PhysicsSerialisationBuffer shortRead(memory, 5 * sizeof(int32_t));
    EXPECT_FALSE(arm.loadState(shortRead));
    EXPECT_EQ(log.size(), 6u);
}

} // namespace
