#include "SR/AttribDataBehaviour.h"
#include "SR/BehaviourNode.h"
#include "SR/NetworkCharacter.h"

#include "FakeRig.h"
#include "KR/AttribDataTypes.h"
#include "KR/AttribSemantics.h"
#include "KR/NodeDef.h"
#include "KR/Task.h"
#include "PhysicsLayer/PhysicsLayer.h"

#include "LoadedBundle.h"
#include "KR/CharacterController.h"
#include "KR/CoreRegistration.h"
#include "KR/Dispatcher.h"
#include "KR/Manager.h"
#include "KR/Network.h"
#include "KR/NetworkDef.h"
#include "QMP/FastHeapAllocator.h"
#include "QMP/FreelistMemoryAllocator.h"

#include <gtest/gtest.h>

#include <string>

namespace somatratest {
namespace {

class NetworkCharacterNullController : public KR::CharacterControllerInterface
{
public:
    void resetRequestedProperties() override {}
};

constexpr const char* kOneNodeNetwork = R"({"assets": [
  {"id": 1, "networkDef": {
    "animSets": 1,
    "queuingTables": [{}],
    "outputCPTables": [[]],
    "semanticLookupTables": [{"nodeType": 9, "entries": {}}, {"nodeType": 1, "entries": {}}],
    "nodes": [
      {"type": 9, "children": [1], "queuingTable": 0, "deleteInstance": "nodeShareDeleteInstanceNULL",
       "updateConnections": "nodeShareUpdateConnectionsNULL"},
      {"type": 1, "parent": 0, "queuingTable": 0, "deleteInstance": "nodeShareDeleteInstanceNULL",
       "updateConnections": "nodeShareUpdateConnectionsNULL"}],
    "nodeNames": [{"id": 0, "name": "Network"}]}}]})";

class NetworkCharacter : public testing::Test
{
protected:
    void SetUp() override
    {
        KR::Manager::initLibrary();
        dispatcher = KR::DispatcherBasic::create();
        KR::Manager::allocateSemanticTables();
        KR::registerCoreTasks(dispatcher);
        KR::registerCoreAttribSemanticsWithNames();
        SR::registerBehaviourAttribDataTypes();
        std::string error;
        ASSERT_TRUE(bundle.load(kOneNodeNetwork, error)) << error;
        auto* def = static_cast<KR::NetworkDef*>(KR::Manager::findObjectByID(1));
        ASSERT_NE(def, nullptr);
        temp = QMP::FastHeapAllocator::create(64 * 1024);
        persistent = QMP::FreelistMemoryAllocator::create();
        net = KR::Network::create(def, dispatcher, temp, persistent, &controller);
        ASSERT_NE(net, nullptr);
    }
    void TearDown() override
    {
        if (net)
            net->destroy();
        if (persistent)
            QMP::FreelistMemoryAllocator::destroy(persistent);
        if (temp)
            QMP::FastHeapAllocator::destroy(temp);
        dispatcher->destroy();
        KR::Manager::termLibrary();
    }
    uint32_t characterEntries() const
    {
        uint32_t count = 0;
        for (KR::NodeBinEntry* e = net->getNodeBin(0)->m_attributes; e; e = e->m_next)
            count += e->m_address.m_semantic == SR::kAttribSemanticCharacter;
        return count;
    }

    KR::Dispatcher* dispatcher = nullptr;
    NetworkCharacterNullController controller;
    KinetraTools::LoadedBundle bundle;
    QMP::FastHeapAllocator* temp = nullptr;
    QMP::FreelistMemoryAllocator* persistent = nullptr;
    KR::Network* net = nullptr;
};

TEST_F(NetworkCharacter, SettingTwiceKeepsOneEntryAndNullDetaches)
{
    EXPECT_EQ(SR::getCharacter(net), nullptr);
    auto* first = reinterpret_cast<SR::Character*>(uintptr_t(0x1000));
    auto* second = reinterpret_cast<SR::Character*>(uintptr_t(0x2000));
    SR::setCharacter(net, first);
    EXPECT_EQ(SR::getCharacter(net), first);
    SR::setCharacter(net, second);
    EXPECT_EQ(SR::getCharacter(net), second);
    EXPECT_EQ(characterEntries(), 1u);
    SR::setCharacter(net, nullptr);
    EXPECT_EQ(SR::getCharacter(net), nullptr);
    EXPECT_EQ(characterEntries(), 1u);
}

TEST_F(NetworkCharacter, NullOnAFreshNetworkMakesAnEntryHoldingNull)
{
    SR::setCharacter(net, nullptr);
    EXPECT_EQ(characterEntries(), 1u);
    EXPECT_EQ(SR::getCharacter(net), nullptr);
}

// Deleting a behaviour node's instance drops the rig reference its state
// holds, once, and leaves the rig alone when the state holds none.
TEST_F(NetworkCharacter, DeletingABehaviourNodeDropsItsRigReferenceOnce)
{
    SomatraTesting::FakeScene scene;
    SomatraTesting::FakeRig rig(SomatraTesting::bipedRigDesc(), &scene);
    KR::setPhysicsRig(net, &rig);
    const KR::NodeDef* node = net->getNetworkDef()->getNodeDef(1);
    for (bool referencing : {true, false})
    {
        SCOPED_TRACE(referencing);
        rig.addReference();
        KR::AttribDataHandle handle;
        KR::AttribData* state = KR::AttribDataPhysicsNodeState::create(handle, *persistent, 6);
        ASSERT_NE(state, nullptr);
        state->bytes()[32] = referencing ? 1 : 0;
        net->addAttribData({1, KR::kAnyTarget, KR::ATTRIB_SEMANTIC_NODE_SPECIFIC_STATE, KR::kAnySet,
                            KR::kValidAllFrames},
                           handle, KR::kLifespanPermanent);
        SR::nodeBehaviourDeleteInstance(node, net, 1);
        EXPECT_EQ(rig.getRefCount(), referencing ? 0 : 1);
        // The state went with the instance: a second delete changes nothing.
        SR::nodeBehaviourDeleteInstance(node, net, 1);
        EXPECT_EQ(rig.getRefCount(), referencing ? 0 : 1);
        if (!referencing)
            rig.removeReference();
    }
    KR::setPhysicsRig(net, nullptr);
}

TEST_F(NetworkCharacter, BehaviourNodeGeneratesItsPoseSemanticsAndTheGrouperNothing)
{
    KR::NodeDef* node = net->getNetworkDef()->getNodeDef(1);
    struct Case
    {
        uint16_t semantic;
        bool down;
        uint16_t behaviour;
        uint16_t grouper;
    } cases[] = {
        {KR::ATTRIB_SEMANTIC_TRANSFORM_BUFFER, true, 1, 0xFFFF},
        {KR::ATTRIB_SEMANTIC_TRAJECTORY_DELTA_TRANSFORM, false, 1, 0xFFFF},
        {KR::ATTRIB_SEMANTIC_TRAJECTORY_DELTA_TRANSFORM_BUFFER, true, 1, 0xFFFF},
        {KR::ATTRIB_SEMANTIC_PRE_PHYSICS_TRANSFORMS, true, 1, 0xFFFF},
        {KR::ATTRIB_SEMANTIC_OUTPUT_MASK, true, 0xFFFF, 0xFFFF},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.semantic);
        EXPECT_EQ(SR::nodeBehaviourFindGeneratingNodeForSemantic(0, c.down, c.semantic, node, net), c.behaviour);
        if (c.down) // a grouper without children has nobody to ask
        {
            EXPECT_EQ(SR::nodeBehaviourGrouperFindGeneratingNodeForSemantic(0, true, c.semantic, node, net),
                      c.grouper);
        }
    }
}

TEST_F(NetworkCharacter, EmitMessageUpdateKeepsOneZeroAttributePerFrameWithoutACharacter)
{
    KR::NodeDef* node = net->getNetworkDef()->getNodeDef(1);
    EXPECT_EQ(SR::nodeBehaviourEmitMessageUpdate(node, 0, net), nullptr);
    EXPECT_EQ(SR::nodeBehaviourEmitMessageUpdate(node, 0, net), nullptr);
    uint32_t entries = 0;
    for (KR::NodeBinEntry* e = net->getNodeBin(0)->m_attributes; e; e = e->m_next)
        if (e->m_address.m_semantic == KR::ATTRIB_SEMANTIC_EMITTED_MESSAGES)
        {
            ++entries;
            EXPECT_EQ(e->m_address.m_targetNodeID, 1u);
            EXPECT_EQ(static_cast<KR::AttribDataUInt*>(e->m_attribDataHandle.m_attribData)->m_value, 0u);
        }
    EXPECT_EQ(entries, 1u);
}

TEST_F(NetworkCharacter, BehaviourNodeFunctionsRegisterByName)
{
    const uint32_t findBefore = KR::Manager::getNumFindGeneratingNodeForSemanticFns();
    const uint32_t before = KR::Manager::getNumDeleteNodeInstanceFns();
    const uint32_t outputBefore = KR::Manager::getNumOutputCPTasks();
    const uint32_t queuingBefore = KR::Manager::getNumQueuingFns();
    const uint32_t updateBefore = KR::Manager::getNumUpdateNodeConnectionsFns();
    SR::registerBehaviourNodeFns();
    // Per kind, in their fixed order.
    ASSERT_EQ(KR::Manager::getNumOutputCPTasks(), outputBefore + 2);
    EXPECT_STREQ(KR::Manager::getOutputCPTaskName(outputBefore + 1), "nodeBehaviorOutputCPUpdate");
    EXPECT_STREQ(KR::Manager::getOutputCPTaskName(outputBefore + 2), "nodeBehaviourEmitMessageUpdate");
    ASSERT_EQ(KR::Manager::getNumQueuingFns(), queuingBefore + 6);
    EXPECT_STREQ(KR::Manager::getQueuingFnName(queuingBefore + 1), "nodeBehaviourQueueUpdateTransformsPrePhysics");
    EXPECT_STREQ(KR::Manager::getQueuingFnName(queuingBefore + 6), "nodeLimbInfoQueueTrajectoryDeltaAndTransforms");
    ASSERT_EQ(KR::Manager::getNumUpdateNodeConnectionsFns(), updateBefore + 2);
    EXPECT_STREQ(KR::Manager::getUpdateNodeConnectionsFnName(updateBefore + 2),
                 "nodePerformanceBehaviourUpdateConnections");
    ASSERT_EQ(KR::Manager::getNumFindGeneratingNodeForSemanticFns(), findBefore + 2);
    EXPECT_STREQ(KR::Manager::getFindGeneratingNodeForSemanticFnName(findBefore + 2),
                 "nodeBehaviourGrouperFindGeneratingNodeForSemantic");
    ASSERT_EQ(KR::Manager::getNumDeleteNodeInstanceFns(), before + 1);
    EXPECT_STREQ(KR::Manager::getDeleteNodeInstanceFnName(before + 1), "nodeBehaviourDeleteInstance");
}

} // namespace
} // namespace somatratest
