// The behaviour node inside a network: its connection update (order indices,
// first-frame state), the packing of its input control parameters into the
// behaviour parameter state, its output control parameters, and a few frames
// of a network whose output is a behaviour node over a fake rig.

#include "RecordingBehaviour.h"

#include "SR/AttribDataBehaviour.h"
#include "SR/BehaviourModule.h"
#include "SR/OperatorHit.h"
#include "SR/OperatorOrientationInFreefall.h"
#include "SR/BehaviourNode.h"
#include "SR/NetworkCharacter.h"
#include "SR/PerformanceBehaviourNode.h"
#include "SR/RigPhysicsAccess.h"

#include "FakeRig.h"
#include "KR/AttribDataTypes.h"
#include "KR/AttribSemantics.h"
#include "KR/CharacterController.h"
#include "KR/CoreRegistration.h"
#include "KR/Dispatcher.h"
#include "KR/Manager.h"
#include "KR/Network.h"
#include "KR/NetworkDef.h"
#include "KR/NodeDef.h"
#include "KR/Task.h"
#include "KR/TaskQueue.h"
#include "PhysicsLayer/PhysicsLayer.h"
#include "QMP/DataBuffer.h"
#include "QMP/Matrix34.h"
#include "QMP/Memory.h"
#include "QMP/FastHeapAllocator.h"
#include "QMP/FreelistMemoryAllocator.h"
#include "LoadedBundle.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace somatratest {
namespace {

constexpr int32_t kBehaviourID = 5;

class NullController : public KR::CharacterControllerInterface
{
public:
    void resetRequestedProperties() override {}
};

// Root 0 over behaviour nodes 1 and 2 (the same behaviour); node 3 only
// holds control-parameter values on its eight output pins. Node 1 reads them
// through its input pins: a float, a pin of semantic 20, a vector4, an
// unconnected float, a float, a bool, a physics object pointer, an int and a
// float pin fed a vector3.
std::string pairNetwork(uint32_t id)
{
    const std::string node = R"("deleteInstance": "nodeBehaviourDeleteInstance",
        "updateConnections": "nodeBehaviourUpdateConnections",
        "findGeneratingNode": "nodeBehaviourFindGeneratingNodeForSemantic")";
    const std::string attribs = R"("attribs": [{"behaviourSetup": {"behaviourID": 5, "inputs": [65535]}},
        {"behaviourParameters": {"ints": [7, 7, 7], "floats": [10, 11, 12, 13, 14, 15, 16, 17],
          "inputSemantics": [25, 20, 27, 25, 25, 21, 23, 24, 25],
          "outputSemantics": [21, 22, 23, 24, 25, 26, 27]}}])";
    return R"({"assets": [
      {"id": 100, "rig": {"parents": [-1, 0, 1, 2], "trajectoryBone": 0, "rootBone": 1,
        "boneNames": ["Trajectory", "Part0", "Part1", "Part2"],
        "bindPose": [{"position": [0, 0, 0], "attitude": [0, 0, 0, 1]},
                     {"position": [0, 1, 0], "attitude": [0, 0, 0, 1]},
                     {"position": [0, 0.5, 0], "attitude": [0, 0, 0, 1]},
                     {"position": [0, 0.5, 0], "attitude": [0, 0, 0, 1]}]}},
      {"id": )" + std::to_string(id) + R"(, "networkDef": {
        "animSets": 1,
        "queuingTables": [{}],
        "outputCPTables": [[]],
        "semanticLookupTables": [{"nodeType": 9, "entries": {"RIG": 0}},
                                 {"nodeType": 400, "entries": {"NODE_SPECIFIC_DEF": 0, "BEHAVIOUR_PARAMETERS": 1}},
                                 {"nodeType": 1, "entries": {}}],
        "nodes": [
          {"type": 9, "children": [1, 2, 3], "queuingTable": 0, "deleteInstance": "nodeShareDeleteInstanceNULL",
           "updateConnections": "nodeShareUpdateConnectionsNULL",
           "attribs": [{"objectRef": {"type": 21, "id": 100}}]},
          {"type": 400, "parent": 0, "flags": 32, "queuingTable": 0, "outputCPPins": 7,
           "inputCPs": [[3, 0], [3, 1], [3, 2], [65535, 0], [3, 3], [3, 4], [3, 5], [3, 6], [3, 7]],
           )" + node + ", " + attribs + R"(},
          {"type": 400, "parent": 0, "flags": 32, "queuingTable": 0, "outputCPPins": 7, )" + node + ", " + attribs +
           R"(},
          {"type": 1, "parent": 0, "queuingTable": 0, "outputCPPins": 8,
           "deleteInstance": "nodeShareDeleteInstanceNULL", "updateConnections": "nodeShareUpdateConnectionsNULL"}],
        "nodeNames": [{"id": 0, "name": "Network"}]}}]})";
}

// Root 0 over one behaviour node 1, whose transforms, pre-physics marker and
// root motion the network asks for; the rig has three parts in a chain.
std::string outputNetwork(uint32_t id)
{
    return R"({"assets": [
      {"id": 100, "rig": {"parents": [-1, 0, 1, 2], "trajectoryBone": 0, "rootBone": 1,
        "boneNames": ["Trajectory", "Part0", "Part1", "Part2"],
        "bindPose": [{"position": [0, 0, 0], "attitude": [0, 0, 0, 1]},
                     {"position": [0, 1, 0], "attitude": [0, 0, 0, 1]},
                     {"position": [0, 0.5, 0], "attitude": [0, 0, 0, 1]},
                     {"position": [0, 0.5, 0], "attitude": [0, 0, 0, 1]}]}},
      {"id": )" + std::to_string(id) + R"(, "networkDef": {
        "animSets": 1,
        "queuingTables": [
          {"CHARACTER_CONTROLLER_UPDATED": "nodeNetworkQueueUpdateCharacterController",
           "PHYSICS_UPDATED": "nodeNetworkQueueUpdatePhysics",
           "ROOT_UPDATED": "nodeNetworkQueueUpdateRoot",
           "MERGED_PHYSICS_RIG_TRANSFORM_BUFFER": "nodeNetworkQueueMergePhysicsRigTransformBuffer"},
          {"PRE_PHYSICS_TRANSFORMS": "nodeBehaviourQueueUpdateTransformsPrePhysics",
           "TRANSFORM_BUFFER": "nodeBehaviourQueueUpdateTransformsPostPhysics",
           "TRAJECTORY_DELTA_TRANSFORM": "nodeBehaviourQueueUpdateTrajectory"}],
        "outputCPTables": [[]],
        "semanticLookupTables": [{"nodeType": 9, "entries": {"RIG": 0, "ANIM_TO_PHYSICS_MAP": 1}},
                                 {"nodeType": 400, "entries": {"NODE_SPECIFIC_DEF": 0, "BEHAVIOUR_PARAMETERS": 1}}],
        "nodes": [
          {"type": 9, "children": [1], "queuingTable": 0, "deleteInstance": "nodeNetworkDeleteInstance",
           "updateConnections": "nodeShareUpdateConnectionsChildren",
           "findGeneratingNode": "nodeNetworkFindGeneratingNodeForSemantic",
           "attribs": [{"objectRef": {"type": 21, "id": 100}},
                       {"animToPhysicsMap": {"channels": 4, "partChannels": [1, 2, 3]}}]},
          {"type": 400, "parent": 0, "flags": 32, "queuingTable": 1,
           "deleteInstance": "nodeBehaviourDeleteInstance",
           "updateConnections": "nodeBehaviourUpdateConnections",
           "findGeneratingNode": "nodeBehaviourFindGeneratingNodeForSemantic",
           "attribs": [{"behaviourSetup": {"behaviourID": 5, "inputs": [65535]}},
                       {"behaviourParameters": {"ints": [], "floats": [1.5]}}]}],
        "nodeNames": [{"id": 0, "name": "Network"}, {"id": 1, "name": "Behaviour"}]}}]})";
}

// outputNetwork with node 1 a performance behaviour node.
std::string performanceNetwork(uint32_t id)
{
    std::string text = outputNetwork(id);
    auto replace = [&](const std::string& from, const std::string& to) {
        text.replace(text.find(from), from.size(), to);
    };
    replace(R"("PRE_PHYSICS_TRANSFORMS": "nodeBehaviourQueueUpdateTransformsPrePhysics")",
            R"("PRE_PHYSICS_TRANSFORMS": "nodePerformanceBehaviourQueueUpdateTransformsPrePhysics")");
    replace(R"("updateConnections": "nodeBehaviourUpdateConnections")",
            R"("updateConnections": "nodePerformanceBehaviourUpdateConnections")");
    return text;
}

// Root 0 over a limb-info node 1 measuring joint 3 (the chain's last part,
// in radians, no reference turn) over the behaviour node 2.
std::string limbInfoNetwork(uint32_t id)
{
    std::string text = outputNetwork(id);
    auto replace = [&](const std::string& from, const std::string& to) {
        text.replace(text.find(from), from.size(), to);
    };
    replace(R"("TRAJECTORY_DELTA_TRANSFORM": "nodeBehaviourQueueUpdateTrajectory"}],)",
            R"("TRAJECTORY_DELTA_TRANSFORM": "nodeBehaviourQueueUpdateTrajectory"},
               {"TRANSFORM_BUFFER": "nodeLimbInfoQueueTransforms",
                "TRAJECTORY_DELTA_TRANSFORM": "queuePassThroughChild0"}],)");
    replace(R"({"nodeType": 400,)", R"({"nodeType": 401, "entries": {"CP_UINT": 0, "CP_INT": 1, "CP_BOOL": 2,
                                                               "CP_VECTOR4": 3}},
                                 {"nodeType": 400,)");
    replace(R"({"type": 400, "parent": 0, "flags": 32,)",
            R"({"type": 401, "parent": 0, "children": [2], "queuingTable": 2, "outputCPPins": 2,
           "deleteInstance": "nodeShareDeleteInstanceWithChildren",
           "updateConnections": "nodeShareUpdateConnectionsChildren",
           "findGeneratingNode": "filterNodeFindGeneratingNodeForSemantic",
           "attribs": [{"uint": 3}, {"int": 0}, {"bool": true}, {"vector4": [0, 0, 0, 1]}]},
          {"type": 400, "parent": 1, "flags": 32,)");
    replace(R"({"id": 1, "name": "Behaviour"})", R"({"id": 1, "name": "LimbInfo"}, {"id": 2, "name": "Behaviour"})");
    return text;
}

// Records which parts are switched to simulation.
class SwitchingAccess : public SomatraTesting::FakeRigPhysicsAccess
{
public:
    void makePartDynamic(KR::PhysicsRig::Part& part) const override { switched.push_back(&part); }
    mutable std::vector<const KR::PhysicsRig::Part*> switched;
};

// The fake rig matching the networks' animation rig: three parts in a chain.
SomatraTesting::FakeRigDesc chainDesc()
{
    SomatraTesting::FakeRigDesc desc;
    desc.jointParents = {0, 1};
    desc.offsets = {{0, 1, 0}, {0, 0.5f, 0}, {0, 0.5f, 0}};
    return desc;
}

class BehaviourNetwork : public testing::Test
{
protected:
    void SetUp() override
    {
        KR::Manager::initLibrary();
        dispatcher = KR::DispatcherBasic::create();
        KR::registerPhysicsModule(1, &dispatcher);
        SR::registerBehaviourModule(1, &dispatcher);
        KR::Manager::allocateSemanticTables();
        KR::registerCoreTasks(dispatcher);
        KR::registerCoreAttribSemanticsWithNames();
        SR::registerBehaviourSemanticNames();
        temp = QMP::FastHeapAllocator::create(256 * 1024);
        persistent = QMP::FreelistMemoryAllocator::create();
    }
    void load(const std::string& json, uint32_t id)
    {
        std::string error;
        ASSERT_TRUE(bundle.load(json, error)) << error;
        auto* def = static_cast<KR::NetworkDef*>(KR::Manager::findObjectByID(id));
        ASSERT_NE(def, nullptr);
        net = KR::Network::create(def, dispatcher, temp, persistent, &controller);
        ASSERT_NE(net, nullptr);
    }
    void TearDown() override
    {
        if (net)
        {
            SR::setCharacter(net, nullptr);
            KR::setPhysicsRig(net, nullptr);
            net->destroy();
        }
        QMP::FreelistMemoryAllocator::destroy(persistent);
        QMP::FastHeapAllocator::destroy(temp);
        dispatcher->destroy();
        KR::Manager::termLibrary();
    }
    KR::NodeDef* node(uint16_t id) { return net->getNetworkDef()->getNodeDef(id); }
    int32_t ownOrderIndex(uint16_t id)
    {
        KR::NodeBinEntry* e = net->getAttribDataNodeBinEntry(KR::ATTRIB_SEMANTIC_CP_INT, id, KR::kAnyTarget,
                                                             KR::kAnyFrame, KR::kAnySet);
        return e ? static_cast<KR::AttribDataInt*>(e->m_attribDataHandle.m_attribData)->m_value : -99;
    }
    // Holds `attrib` on node 3's output pin for every frame.
    void feedPin(uint16_t pin, KR::AttribDataHandle handle)
    {
        KR::OutputCPPin* out = net->getOutputCPPin(3, pin);
        out->m_attribDataHandle = handle;
        out->m_lastUpdateFrame = KR::kFrameNever;
    }
    // Node 3's pins: a float, a float on a pin of semantic 20 (skipped, no
    // slot), a vector4, a float, a bool, a physics object pointer, an int and
    // a vector3 on a float pin (counts as unconnected).
    void feedPins()
    {
        KR::AttribDataHandle h;
        KR::AttribDataFloat::create(h, *persistent, 1.5f);
        feedPin(0, h);
        KR::AttribDataFloat::create(h, *persistent, 99.0f);
        feedPin(1, h);
        KR::AttribDataVector4::create(h, *persistent, QMP::Quat{1, 2, 3, 4});
        feedPin(2, h);
        KR::AttribDataFloat::create(h, *persistent, 9.0f);
        feedPin(3, h);
        KR::AttribDataBool::create(h, *persistent, true);
        feedPin(4, h);
        KR::AttribDataPhysicsObjectPointer::create(h, *persistent, &object);
        feedPin(5, h);
        KR::AttribDataInt::create(h, *persistent, -3);
        feedPin(6, h);
        KR::AttribDataVector3::create(h, *persistent, QMP::Vector3{5, 6, 7});
        feedPin(7, h);
    }
    void loadPair(uint32_t id)
    {
        load(pairNetwork(id), id);
        feedPins();
    }
    SR::AttribDataBehaviourState* behaviourState(uint16_t id)
    {
        KR::NodeBinEntry* e = net->getAttribDataNodeBinEntry(KR::ATTRIB_SEMANTIC_NODE_SPECIFIC_STATE_2, id,
                                                             KR::kAnyTarget, KR::kAnyFrame, KR::kAnySet);
        return e ? static_cast<SR::AttribDataBehaviourState*>(e->m_attribDataHandle.m_attribData) : nullptr;
    }

    KR::Dispatcher* dispatcher = nullptr;
    NullController controller;
    KinetraTools::LoadedBundle bundle;
    QMP::FastHeapAllocator* temp = nullptr;
    QMP::FreelistMemoryAllocator* persistent = nullptr;
    KR::Network* net = nullptr;
    int object = 0;
};

TEST_F(BehaviourNetwork, OrderIndicesCountTheFramesBehaviourNodesAndStartAgainNextFrame)
{
    loadPair(1);
    BareCharacter bare(kBehaviourID);
    SR::setCharacter(net, bare.character);
    net->setCurrentFrameNo(5);
    EXPECT_EQ(SR::nodeBehaviourUpdateConnections(node(1), net), 1);
    EXPECT_EQ(SR::nodeBehaviourUpdateConnections(node(2), net), 2);
    EXPECT_EQ(ownOrderIndex(1), 0);
    EXPECT_EQ(ownOrderIndex(2), 1);
    EXPECT_EQ(bare.behaviour->getUpdateOrder(), 1);
    KR::NodeBinEntry* counter =
        net->getAttribDataNodeBinEntry(KR::ATTRIB_SEMANTIC_CP_INT, 0, KR::kAnyTarget, 5, KR::kAnySet);
    ASSERT_NE(counter, nullptr);
    EXPECT_EQ(static_cast<KR::AttribDataInt*>(counter->m_attribDataHandle.m_attribData)->m_value, 2);
    // Each node starts the behaviour on its first active frame only.
    EXPECT_EQ(bare.behaviour->starts, 2);

    net->setCurrentFrameNo(6);
    SR::nodeBehaviourUpdateConnections(node(2), net);
    EXPECT_EQ(ownOrderIndex(2), 0);
    EXPECT_EQ(bare.behaviour->getUpdateOrder(), 0);
    EXPECT_EQ(bare.behaviour->starts, 2);
    // The parameter state starts from the definition's defaults.
    SR::AttribDataBehaviourState* state = behaviourState(2);
    ASSERT_NE(state, nullptr);
    ASSERT_EQ(state->m_floats->m_numValues, 8u);
    EXPECT_EQ(state->m_floats->values<float>()[7], 17.0f);
    ASSERT_EQ(state->m_ints->m_numValues, 3u);
    EXPECT_EQ(state->m_ints->values<uint32_t>()[0], 7u);
}

// The character runs one of each behaviour, which two nodes may both play (a
// state and the state that follows it): each node's instance holds one start
// of it, so deleting one of the two leaves it running under the other, and
// it stops with the last; nothing stays running once no node holds an
// instance, however the nodes came and went.
TEST_F(BehaviourNetwork, EachNodeInstanceHoldsOneStartOfItsBehaviour)
{
    loadPair(10);
    BareCharacter bare(kBehaviourID);
    SR::setCharacter(net, bare.character);
    net->setCurrentFrameNo(5);
    net->updateNodeInstanceConnections(1, 0);
    net->updateNodeInstanceConnections(2, 0);
    ASSERT_EQ(bare.behaviour->starts, 2);
    EXPECT_EQ(bare.behaviour->getActiveCount(), 2);
    net->setCurrentFrameNo(6);
    SR::nodeBehaviourDeleteInstance(node(1), net, 0);
    EXPECT_EQ(behaviourState(1), nullptr);
    EXPECT_EQ(bare.behaviour->getActiveCount(), 1) << "running under the node that plays it on";
    // Node 1 plays it again and goes again; node 2 holds it throughout.
    net->updateNodeInstanceConnections(1, 0);
    EXPECT_EQ(bare.behaviour->starts, 3);
    EXPECT_EQ(bare.behaviour->getActiveCount(), 2);
    net->setCurrentFrameNo(9);
    SR::nodeBehaviourDeleteInstance(node(1), net, 0);
    EXPECT_EQ(bare.behaviour->getActiveCount(), 1);
    SR::nodeBehaviourDeleteInstance(node(2), net, 0);
    EXPECT_EQ(bare.behaviour->getActiveCount(), 0) << "left running with no node playing it";
    EXPECT_EQ(bare.behaviour->stops, bare.behaviour->starts);
    // Deleting a node with no instance stops nothing again.
    SR::nodeBehaviourDeleteInstance(node(1), net, 0);
    EXPECT_EQ(bare.behaviour->stops, 3);
    EXPECT_EQ(bare.behaviour->getActiveCount(), 0);
}

// Without a rig the node keeps its physics initialisation filled for the node
// that will start the rig: the bind pose until past frame 1, the controller's
// previous root except in frame 2, where the current one stands for it.
TEST_F(BehaviourNetwork, PhysicsInitialisationFollowsTheFrameCounter)
{
    loadPair(9);
    KR::AttribDataCharacterController* cc = net->getCharacterControllerAttrib();
    ASSERT_NE(cc, nullptr);
    cc->m_worldRootTransform.translation = {1, 0, 0};
    cc->m_prevWorldRootTransform.translation = {2, 0, 0};
    const struct
    {
        uint32_t frame;
        float previousRootX;
    } cases[] = {{0, 2}, {1, 2}, {2, 1}, {3, 2}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.frame);
        net->setCurrentFrameNo(c.frame);
        SR::nodeBehaviourUpdateConnections(node(1), net);
        KR::NodeBinEntry* e = net->getAttribDataNodeBinEntry(KR::ATTRIB_SEMANTIC_PHYSICS_INITIALISATION, 1,
                                                             KR::kAnyTarget, KR::kAnyFrame, KR::kAnySet);
        ASSERT_NE(e, nullptr);
        const KR::AttribData* init = e->m_attribDataHandle.m_attribData;
        QMP::Matrix34 current, previous;
        std::memcpy(&current, init->bytes() + 32, sizeof(current));
        std::memcpy(&previous, init->bytes() + 96, sizeof(previous));
        EXPECT_EQ(current.translation.x, 1.0f);
        EXPECT_EQ(previous.translation.x, c.previousRootX);
        // No earlier pose anywhere: both buffers hold the bind pose.
        const auto* typed = static_cast<const KR::AttribDataPhysicsTrajectoryState*>(init);
        for (uint32_t b = 0; b < 2; ++b)
        {
            const QMP::DataBuffer* pose = typed->getTransforms(b)->m_transformBuffer.get();
            EXPECT_EQ(pose->getPosQuatChannelPos(1)->y, 1.0f);
            EXPECT_EQ(pose->getPosQuatChannelPos(2)->y, 0.5f);
        }
        const KR::AttribData* state = net->getAttribDataNodeBinEntry(KR::ATTRIB_SEMANTIC_NODE_SPECIFIC_STATE, 1,
                                                                     KR::kAnyTarget, KR::kAnyFrame, KR::kAnySet)
                                          ->m_attribDataHandle.m_attribData;
        EXPECT_EQ(state->bytes()[32], 0); // no rig, no reference
        EXPECT_EQ(state->bytes()[33], 1); // the starting node re-anchors the root
    }
}

TEST_F(BehaviourNetwork, InputControlParametersPackIntoTheStateBySemantic)
{
    loadPair(2);
    SR::nodeBehaviourUpdateConnections(node(1), net);
    SR::packBehaviourInputControlParams(node(1), net);
    SR::AttribDataBehaviourState* state = behaviourState(1);
    ASSERT_NE(state, nullptr);
    const float* f = state->m_floats->values<float>();
    const float expected[8] = {1.5f, 1, 2, 3, 4, /* unconnected keeps */ 15, 9, /* wrong type keeps */ 17};
    for (uint32_t j = 0; j < 8; ++j)
        EXPECT_EQ(f[j], expected[j]) << j;
    const uint32_t* ints = state->m_ints->values<uint32_t>();
    EXPECT_EQ(ints[0], 1u);
    EXPECT_EQ(ints[1], 1u); // there is an object; the pointer itself travels whole beside the slot
    EXPECT_EQ(state->m_objects[1], &object);
    EXPECT_EQ(state->m_objects[0], nullptr);
    EXPECT_EQ(ints[2], uint32_t(-3));
}

TEST_F(BehaviourNetwork, OutputControlParametersAreMadeOnFirstUseAndHandedToTheBehaviour)
{
    loadPair(3);
    BareCharacter bare(kBehaviourID);
    SR::setCharacter(net, bare.character);
    net->setCurrentFrameNo(2);
    // The first call answers the attribute it has just made, never null.
    const KR::AttribData* first = SR::nodeBehaviorOutputCPUpdate(node(1), 0, net);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->m_typeID, KR::ATTRIB_TYPE_BOOL);
    EXPECT_EQ(static_cast<const KR::AttribDataBool*>(first)->m_value, 1);
    EXPECT_EQ(SR::nodeBehaviorOutputCPUpdate(node(1), 0, net), first);
    // An unsigned-int pin gets no attribute: the behaviour sees a null value.
    EXPECT_EQ(SR::nodeBehaviorOutputCPUpdate(node(1), 1, net), nullptr);
    // One slot per pin in the node's output order.
    const std::vector<SR::OutputControlParamSlot>& outputs = bare.behaviour->outputs;
    ASSERT_EQ(outputs.size(), 7u);
    for (uint32_t i = 0; i < 7; ++i)
    {
        EXPECT_EQ(outputs[i].value == nullptr, i == 1) << i;
        EXPECT_EQ(net->getOutputCPPin(1, uint16_t(i))->m_lastUpdateFrame, 2u);
    }
    // The physics object pointer's value is a whole native pointer, null at first.
    EXPECT_EQ(*static_cast<void**>(outputs[2].value), nullptr);
    const auto* vector4 =
        static_cast<const KR::AttribDataVector4*>(net->getOutputCPPin(1, 6)->m_attribDataHandle.m_attribData);
    EXPECT_EQ(vector4->m_value.w, 1.0f);
    EXPECT_EQ(static_cast<float*>(outputs[6].value)[3], 1.0f);
}

TEST_F(BehaviourNetwork, PostPhysicsWithoutARigQueuesTheBindPoseTaskAndTrajectoryTheAnimatedDelta)
{
    loadPair(4);
    SR::nodeBehaviourUpdateConnections(node(1), net);
    EXPECT_EQ(net->getCharacterControllerOverride(), 0);
    net->startUpdate(0.1f, false, false, false, false);
    KR::TaskQueue* queue = net->getTaskQueue();
    KR::Task* consumer = queue->createIndependentTask(
        KR::Manager::getCreateReferenceTaskID(KR::ATTRIB_SEMANTIC_TRANSFORM_BUFFER), 0, 2);
    consumer->m_params[0].init(KR::ATTRIB_SEMANTIC_TRANSFORM_BUFFER, 1, KR::kAnyTarget, KR::TPARAM_FLAG_INPUT,
                               net->getCurrentFrameNo(), 0, 0);
    consumer->m_params[1].init(KR::ATTRIB_SEMANTIC_TRAJECTORY_DELTA_TRANSFORM, 1, KR::kAnyTarget,
                               KR::TPARAM_FLAG_INPUT, net->getCurrentFrameNo(), 0, 0);
    KR::Task* pose = SR::nodeBehaviourQueueUpdateTransformsPostPhysics(node(1), queue, net, consumer,
                                                                        &consumer->m_params[0]);
    ASSERT_NE(pose, nullptr);
    EXPECT_EQ(pose->m_taskid, 134u);
    KR::Task* trajectory =
        SR::nodeBehaviourQueueUpdateTrajectory(node(1), queue, net, consumer, &consumer->m_params[1]);
    ASSERT_NE(trajectory, nullptr);
    EXPECT_EQ(trajectory->m_taskid, 181u);
    EXPECT_EQ(trajectory->m_numParams, 1u);
    // Asked again this frame: the request joins the queued task.
    EXPECT_EQ(SR::nodeBehaviourQueueUpdateTrajectory(node(1), queue, net, consumer, &consumer->m_params[1]),
              nullptr);
    temp->reset();
}

TEST_F(BehaviourNetwork, ABehaviourNodeReadsTheRigPoseBackEachFrame)
{
    load(outputNetwork(5), 5);
    SomatraTesting::FakeScene scene;
    SomatraTesting::FakeRig rig(chainDesc(), &scene);
    KR::setPhysicsRig(net, &rig);
    BareCharacter bare(kBehaviourID, {true});
    SR::setCharacter(net, bare.character);
    net->addPostUpdateAccess(1, KR::ATTRIB_SEMANTIC_TRANSFORM_BUFFER, 1, true);
    int64_t warmedUp = 0;
    for (int frame = 0; frame < 4; ++frame)
    {
        if (frame == 2)
            warmedUp = QMP::Memory::allocatedBytes();
        SCOPED_TRACE(frame);
        net->startUpdate(1.0f / 60.0f, false, true, true, false);
        int state = -1;
        for (int k = 0; k < 8 && state != 0; ++k)
        {
            KR::Task* stoppedAt = nullptr;
            state = net->update(&stoppedAt);
            // The physics step: the whole chain rises a quarter metre.
            if (stoppedAt && stoppedAt->m_taskid == 158)
                for (uint32_t p = 0; p < rig.partCount(); ++p)
                    rig.part(p).transform.translation.y += 0.25f;
        }
        ASSERT_EQ(state, 0);
        const QMP::DataBuffer* pose = net->getRootTransformsWithBindPoseFill();
        ASSERT_NE(pose, nullptr);
        ASSERT_EQ(pose->getLength(), 4u);
        EXPECT_NEAR(pose->getPosQuatChannelPos(1)->y, rig.part(0).transform.translation.y, 1e-5f);
        EXPECT_NEAR(pose->getPosQuatChannelPos(1)->y, 1.0f + 0.25f * float(frame + 1), 1e-5f);
        EXPECT_NEAR(pose->getPosQuatChannelPos(2)->y, 0.5f, 1e-5f); // the parts kept their spacing
        temp->reset();
    }
    // After the first frames nothing more is taken from the system.
    EXPECT_EQ(QMP::Memory::allocatedBytes(), warmedUp);
    // The node holds one reference; its behaviour ran every frame on the
    // default pose of its one unconnected input.
    EXPECT_EQ(rig.getRefCount(), 1);
    EXPECT_EQ(bare.behaviour->starts, 1);
    ASSERT_EQ(bare.behaviour->inputs.size(), 4u);
    EXPECT_FALSE(bare.behaviour->inputs[0].connected);
    EXPECT_EQ(bare.behaviour->inputs[0].numParts, 3u);
    EXPECT_EQ(bare.behaviour->controlParams.size(), 4u);
    SR::nodeBehaviourDeleteInstance(node(1), net, 1);
    EXPECT_EQ(rig.getRefCount(), 0);
    EXPECT_EQ(bare.behaviour->stops, 1);
}

// The limb-info node over the behaviour node measures the read-back pose
// each frame into its pins and passes it on.
TEST_F(BehaviourNetwork, LimbInfoMeasuresTheReadBackPoseIntoItsPins)
{
    load(limbInfoNetwork(8), 8);
    SomatraTesting::FakeScene scene;
    SomatraTesting::FakeRig rig(chainDesc(), &scene);
    KR::setPhysicsRig(net, &rig);
    BareCharacter bare(kBehaviourID, {true});
    SR::setCharacter(net, bare.character);
    net->addPostUpdateAccess(1, KR::ATTRIB_SEMANTIC_TRANSFORM_BUFFER, 1, true);
    for (int frame = 0; frame < 3; ++frame)
    {
        SCOPED_TRACE(frame);
        net->startUpdate(1.0f / 60.0f, false, true, true, false);
        int state = -1;
        for (int k = 0; k < 8 && state != 0; ++k)
        {
            KR::Task* stoppedAt = nullptr;
            state = net->update(&stoppedAt);
            if (stoppedAt && stoppedAt->m_taskid == 158)
                for (uint32_t p = 0; p < rig.partCount(); ++p)
                    rig.part(p).transform.translation.y += 0.25f;
        }
        ASSERT_EQ(state, 0);
        const float rootHeight = 1.0f + 0.25f * float(frame + 1);
        const QMP::DataBuffer* pose = net->getRootTransformsWithBindPoseFill();
        ASSERT_NE(pose, nullptr);
        EXPECT_NEAR(pose->getPosQuatChannelPos(1)->y, rootHeight, 1e-5f); // passed through
        const auto* position =
            static_cast<const KR::AttribDataVector3*>(net->getOutputCPPin(1, 0)->m_attribDataHandle.m_attribData);
        const auto* orientation =
            static_cast<const KR::AttribDataVector3*>(net->getOutputCPPin(1, 1)->m_attribDataHandle.m_attribData);
        ASSERT_NE(position, nullptr);
        ASSERT_NE(orientation, nullptr);
        // Joint 3 lies two spacings above the root joint, unturned.
        EXPECT_NEAR(position->m_value.y, rootHeight + 1.0f, 1e-5f);
        EXPECT_NEAR(orientation->m_value.x, 0.0f, 1e-6f);
        temp->reset();
    }
}

// A performance node joining a rig another node holds takes its reference in
// the connection update; its task then only re-anchors the root, moves no
// part and switches only the parts whose channels the mask selects.
TEST_F(BehaviourNetwork, PerformanceNodeJoinsAHeldRigAndSwitchesOnlyMaskedParts)
{
    load(performanceNetwork(6), 6);
    SomatraTesting::FakeScene scene;
    SomatraTesting::FakeRig rig(chainDesc(), &scene);
    KR::setPhysicsRig(net, &rig);
    SwitchingAccess access;
    SR::setRigPhysicsAccess(&access);
    rig.addReference(); // another physical node
    rig.part(2).transform.translation = {4, 5, 6};

    EXPECT_EQ(SR::nodePerformanceBehaviourUpdateConnections(node(1), net), 1);
    EXPECT_EQ(rig.getRefCount(), 2);
    KR::NodeBinEntry* stateEntry = net->getAttribDataNodeBinEntry(KR::ATTRIB_SEMANTIC_NODE_SPECIFIC_STATE, 1,
                                                                  KR::kAnyTarget, KR::kAnyFrame, KR::kAnySet);
    ASSERT_NE(stateEntry, nullptr);
    KR::AttribData* state = stateEntry->m_attribDataHandle.m_attribData;
    EXPECT_EQ(state->bytes()[32], 1); // referencing
    EXPECT_EQ(state->bytes()[33], 1); // the task re-anchors the root

    net->startUpdate(0.1f, false, false, false, false);
    KR::TaskQueue* queue = net->getTaskQueue();
    KR::Task* consumer = queue->createIndependentTask(
        KR::Manager::getCreateReferenceTaskID(KR::ATTRIB_SEMANTIC_PRE_PHYSICS_TRANSFORMS), 0, 1);
    consumer->m_params[0].init(KR::ATTRIB_SEMANTIC_PRE_PHYSICS_TRANSFORMS, 1, KR::kAnyTarget, KR::TPARAM_FLAG_INPUT,
                               net->getCurrentFrameNo(), 0, 0);
    KR::Task* task = SR::nodePerformanceBehaviourQueueUpdateTransformsPrePhysics(node(1), queue, net, consumer,
                                                                                 &consumer->m_params[0]);
    ASSERT_NE(task, nullptr);
    ASSERT_EQ(task->m_taskid, 183u);
    ASSERT_EQ(task->m_numParams, 11u);
    EXPECT_EQ(task->m_params[4].m_attribDataHandle.m_attribData, state);
    // Channels 1 and 3 (parts 0 and 2) are the node's.
    KR::AttribDataHandle mask;
    auto* flags = static_cast<KR::AttribDataArray*>(KR::AttribDataBoolArray::create(mask, *temp, 4));
    flags->values<uint8_t>()[1] = 1;
    flags->values<uint8_t>()[3] = 1;
    task->m_params[7].m_attribDataHandle = mask;
    dispatcher->setTaskQueue(queue);
    KR::Dispatcher::TaskParameters p{task->m_params, task->m_numParams, dispatcher};
    SR::TaskPerformanceBehaviourUpdateTransformsPrePhysics(&p);

    EXPECT_NE(task->m_params[3].m_attribDataHandle.m_attribData, nullptr); // the marker
    EXPECT_EQ(state->bytes()[33], 0);
    EXPECT_EQ(rig.getRefCount(), 2);
    EXPECT_EQ(rig.part(2).transform.translation.x, 4.0f); // not placed again
    ASSERT_EQ(access.switched.size(), 2u);
    EXPECT_EQ(access.switched[0], &rig.part(0));
    EXPECT_EQ(access.switched[1], &rig.part(2));
    SR::setRigPhysicsAccess(nullptr);
    temp->reset();
    rig.removeReference();
    rig.removeReference();
}

TEST_F(BehaviourNetwork, PerformanceTaskWithoutARigMakesItsOutputsAndCountsTheFrame)
{
    load(performanceNetwork(7), 7);
    SR::nodePerformanceBehaviourUpdateConnections(node(1), net);
    EXPECT_EQ(net->getCharacterControllerOverride(), 0);
    net->startUpdate(0.1f, false, false, false, false);
    KR::TaskQueue* queue = net->getTaskQueue();
    KR::Task* consumer = queue->createIndependentTask(
        KR::Manager::getCreateReferenceTaskID(KR::ATTRIB_SEMANTIC_PRE_PHYSICS_TRANSFORMS), 0, 1);
    consumer->m_params[0].init(KR::ATTRIB_SEMANTIC_PRE_PHYSICS_TRANSFORMS, 1, KR::kAnyTarget, KR::TPARAM_FLAG_INPUT,
                               net->getCurrentFrameNo(), 0, 0);
    KR::Task* task = SR::nodePerformanceBehaviourQueueUpdateTransformsPrePhysics(node(1), queue, net, consumer,
                                                                                 &consumer->m_params[0]);
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(SR::nodePerformanceBehaviourQueueUpdateTransformsPrePhysics(node(1), queue, net, consumer,
                                                                          &consumer->m_params[0]),
              nullptr);
    dispatcher->setTaskQueue(queue);
    KR::Dispatcher::TaskParameters p{task->m_params, task->m_numParams, dispatcher};
    SR::TaskPerformanceBehaviourUpdateTransformsPrePhysics(&p);
    ASSERT_NE(task->m_params[3].m_attribDataHandle.m_attribData, nullptr);
    const KR::AttribData* state = task->m_params[4].m_attribDataHandle.m_attribData;
    ASSERT_NE(state, nullptr);
    uint32_t frames = 0;
    std::memcpy(&frames, state->bytes() + 28, 4);
    EXPECT_EQ(frames, 1u);
    temp->reset();
}

TEST_F(BehaviourNetwork, ModuleRegistersTasksAndNamesItsSemantics)
{
    const struct
    {
        uint32_t id;
        const char* name;
    } tasks[] = {{179, "TaskBehaviourUpdateTransformsPrePhysics"},
                 {180, "TaskBehaviourUpdatePhysicalTrajectoryPostPhysics"},
                 {181, "TaskBehaviourUpdateAnimatedTrajectory"},
                 {182, "TaskBehaviourUpdateTransformsPostPhysics"},
                 {183, "TaskPerformanceBehaviourUpdateTransformsPrePhysics"},
                 {203, "TaskLimbInfoUpdateTrajectoryDeltaAndTransforms"},
                 {204, "TaskLimbInfoUpdateTransforms"}};
    for (const auto& t : tasks)
        EXPECT_STREQ(dispatcher->getTaskName(t.id), t.name) << t.id;
    EXPECT_STREQ(KR::Manager::getAttribSemanticName(72), "ATTRIB_SEMANTIC_BODY_DEF");
    EXPECT_STREQ(KR::Manager::getAttribSemanticName(75), "ATTRIB_SEMANTIC_BEHAVIOUR_PARAMETERS");
    EXPECT_STREQ(KR::Manager::getAttribSemanticName(77), "ATTRIB_SEMANTIC_GUIDE_POSE");
    EXPECT_NE(KR::Manager::getAttribDataTypeRelocateFn(SR::kAttribTypeBehaviourParameters), nullptr);
    // The operators come with the module: their attribute types and the hit message.
    EXPECT_NE(KR::Manager::getAttribDataTypeLocateFn(SR::kAttribTypeOperatorHitDef), nullptr);
    EXPECT_NE(KR::Manager::getAttribDataTypeLocateFn(SR::kAttribTypeOperatorOrientationInFreefallState), nullptr);
    EXPECT_NE(KR::Manager::getMessageDataLocateFn(101), nullptr);
}

} // namespace
} // namespace somatratest
