// A two-state machine (an idle clip and a walk clip) in a network written
// from a JSON description, played through the host protocol:
//   node 0 the network node; node 1 "Output"; node 2 "Locomotion", the state
//   machine; nodes 3 "Idle" and 4 "Walk" animation sources; node 5 the
//   transition Idle -> Walk and node 6 Walk -> Idle (0.5 s each); node 7
//   "Speed" a float control parameter.
// Idle leaves on the request "Walk"; Walk leaves when Speed drops below 0.5.
// Each clip holds one pose, so the output is Idle's pose, Walk's pose, or
// their blend by the transition's weight.

#include "AssetWriter.h"

#include "KR/AttribDataTypes.h"
#include "KR/AttribSemantics.h"
#include "KR/CoreRegistration.h"
#include "KR/Dispatcher.h"
#include "KR/Manager.h"
#include "KR/Message.h"
#include "KR/Network.h"
#include "KR/NetworkDef.h"
#include "KR/SimpleBundleReader.h"
#include "KR/Task.h"
#include "KR/TaskQueue.h"
#include "Nodes/NodeStateMachine.h"
#include "Nodes/NodeTransit.h"
#include "QMP/DataBuffer.h"
#include "QMP/FastHeapAllocator.h"
#include "QMP/FreelistMemoryAllocator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>

namespace {

KR::Task* queueTransformsAfterRoot(KR::NodeDef* def, KR::TaskQueue* queue, KR::Network* net, KR::Task* dep,
                                   KR::TaskParameter* depParam)
{
    const uint16_t node = def->getNodeID();
    KR::Task* task = queue->createTask(KR::Manager::getCreateReferenceTaskID(KR::ATTRIB_SEMANTIC_TRANSFORM_BUFFER),
                                       node, 3, dep, depParam);
    if (!task)
        return nullptr;
    const uint32_t frame = net->getCurrentFrameNo();
    task->m_params[0].init(KR::ATTRIB_SEMANTIC_TRANSFORM_BUFFER, net->getActiveChildNodeID(node, 0), node,
                           KR::TPARAM_FLAG_INPUT, frame, KR::kAnySet, 0);
    KR::addDependency(task, net, &task->m_params[0]);
    task->m_params[1].init(KR::ATTRIB_SEMANTIC_TRANSFORM_BUFFER, node, KR::kAnyTarget, KR::TPARAM_FLAG_OUTPUT, frame,
                           depParam->m_attribAddress.m_animSetIndex,
                           net->getPostUpdateAccessLifespan(node, KR::ATTRIB_SEMANTIC_TRANSFORM_BUFFER, 0));
    task->m_params[2].init(KR::ATTRIB_SEMANTIC_ROOT_UPDATED, 0, KR::kAnyTarget, KR::TPARAM_FLAG_INPUT, frame,
                           KR::kAnySet, 0);
    KR::addDependency(task, net, &task->m_params[2]);
    return task;
}

// Bone 1 stands at `y` (idle 1, walk 2) and bone 2 at `z`, in every frame.
std::string clipJson(const char* file, float y, float z)
{
    std::string keys;
    for (int f = 0; f < 5; ++f)
        keys += std::string(f ? ", " : "") + "[0, " + std::to_string(y) + ", 0]";
    return std::string(R"({"file": ")") + file + R"(", "format": "asa", "sampleFrequency": 4, "frames": 5,
        "channels": [{"positions": [)" + keys + R"(]}, {"defaultPosition": [0, 0.3, )" + std::to_string(z) + "]}]}";
}

std::string description()
{
    auto source = [](int animation) {
        return R"({"type": 104, "parent": 2, "queuingTable": 4,
          "deleteInstance": "nodeShareDeleteInstanceNoChildren",
          "updateConnections": "nodeShareUpdateConnectionsNULL",
          "findGeneratingNode": "nodeAnimSyncEventsFindGeneratingNodeForSemantic",
          "attribs": [{"bool": true},
            {"sourceAnim": {"animation": )" + std::to_string(animation) + R"(, "rigToAnimMap": 300, "format": "asa",
                            "duration": 1.0}},
            {"sourceEventTracks": {}}]})";
    };
    auto transit = [](int from, int to) {
        return R"({"type": 402, "flags": 8, "parent": 2, "children": [)" + std::to_string(from) + ", " +
               std::to_string(to) + R"(], "queuingTable": 3,
          "deleteInstance": "nodeTransitDeleteInstance", "updateConnections": "nodeTransitUpdateConnections",
          "findGeneratingNode": "nodeTransitFindGeneratingNodeForSemantic",
          "attribs": [{"transit": {"duration": 0.5}}]})";
    };
    const std::string network = R"({"id": 1, "networkDef": {
      "queuingTables": [
        {"CHARACTER_CONTROLLER_UPDATED": "nodeNetworkQueueUpdateCharacterController",
         "PHYSICS_UPDATED": "nodeNetworkQueueUpdatePhysics",
         "ROOT_UPDATED": "nodeNetworkQueueUpdateRoot",
         "MERGED_PHYSICS_RIG_TRANSFORM_BUFFER": "nodeNetworkQueueMergePhysicsRigTransformBuffer"},
        {"UPDATE_TIME_POS": "queuePassThroughChild0", "TRANSFORM_BUFFER": "testQueueTransformsAfterRoot",
         "TRAJECTORY_DELTA_TRANSFORM": "queuePassThroughChild0"},
        {"UPDATE_TIME_POS": "stateMachineNodeQueuePassThrough",
         "TRANSFORM_BUFFER": "stateMachineNodeQueuePassThrough"},
        {"UPDATE_TIME_POS": "nodeTransitQueueUpdateTimePos", "CP_FLOAT": "nodeTransitQueueUpdateTimePos",
         "TRANSFORM_BUFFER": "nodeTransitQueueTransformBuffs"},
        {"UPDATE_SYNC_EVENT_POS": "nodeAnimSyncEventsQueueTimePosDynamicSyncTrack",
         "TIME_POS": "nodeAnimSyncEventsQueueTimePosDynamicSyncTrack",
         "ANIM_SAMPLE_POS": "nodeAnimSyncEventsQueueTimePosDynamicSyncTrack",
         "FRACTION_POS": "nodeAnimSyncEventsQueueTimePosDynamicSyncTrack",
         "LOOPED_ON_UPDATE": "nodeAnimSyncEventsQueueTimePosDynamicSyncTrack",
         "TRANSFORM_BUFFER": "nodeAnimSyncEventsQueueSampleTransformsFromAnimSource",
         "SYNC_EVENT_TRACK": "nodeAnimSyncEventsQueueSyncEventTrack"}],
      "outputCPTables": [[]],
      "semanticLookupTables": [
        {"nodeType": 9, "animSetStride": 1, "entries": {"RIG": 0}},
        {"nodeType": 1, "entries": {}},
        {"nodeType": 10, "entries": {"NODE_SPECIFIC_DEF": 0}},
        {"nodeType": 402, "entries": {"NODE_SPECIFIC_DEF": 0}},
        {"nodeType": 104, "animSetStride": 2, "entries": {"LOOP": 0, "SOURCE_ANIM": 1, "SOURCE_EVENT_TRACKS": 2}},
        {"nodeType": 20, "entries": {"CP_FLOAT": 0}}],
      "nodes": [
        {"type": 9, "children": [1], "queuingTable": 0, "deleteInstance": "nodeNetworkDeleteInstance",
         "updateConnections": "nodeShareUpdateConnectionsChildren",
         "findGeneratingNode": "nodeNetworkFindGeneratingNodeForSemantic",
         "attribs": [{"objectRef": {"type": 21, "id": 100}}]},
        {"type": 1, "parent": 0, "flags": 256, "children": [2], "queuingTable": 1,
         "deleteInstance": "nodeShareDeleteInstanceWithChildren",
         "updateConnections": "nodeShareUpdateConnectionsChildren",
         "findGeneratingNode": "filterNodeFindGeneratingNodeForSemantic"},
        {"type": 10, "parent": 1, "children": [3, 4, 5, 6], "queuingTable": 2,
         "initInstance": "nodeStateMachineInitInstance",
         "deleteInstance": "nodeStateMachineDeleteInstance",
         "updateConnections": "nodeStateMachineUpdateConnections",
         "findGeneratingNode": "nodeStateMachineFindGeneratingNodeForSemantic",
         "messageHandler": "nodeStateMachineHandleMessages",
         "attribs": [{"stateMachine": {
           "defaultState": 0,
           "conditions": [{"message": {"id": 0}}, {"floatLess": {"node": 7, "value": 0.5}}],
           "states": [
             {"node": 3, "conditions": [0], "exits": [{"to": 2, "conditions": [0]}]},
             {"node": 4, "conditions": [1], "exits": [{"to": 3, "conditions": [1]}]},
             {"node": 5},
             {"node": 6}]}}]},
        )" + source(42) + ",\n" + source(43) + ",\n" + transit(3, 4) + ",\n" + transit(4, 3) + R"(,
        {"type": 20, "parent": 0, "outputCPPins": 1, "queuingTable": 0, "outputCPTable": 0,
         "deleteInstance": "nodeShareDeleteInstanceNULL", "updateConnections": "nodeShareUpdateConnectionsNULL",
         "initInstance": "nodeControlParamFloatInitInstance", "attribs": [{"float": 1.0}]}],
      "stateMachineNodes": [2],
      "nodeNames": [{"id": 0, "name": "Network"}, {"id": 1, "name": "Output"}, {"id": 2, "name": "Locomotion"},
                    {"id": 3, "name": "Idle"}, {"id": 4, "name": "Walk"}, {"id": 5, "name": "IdleToWalk"},
                    {"id": 6, "name": "WalkToIdle"}, {"id": 7, "name": "Speed"}],
      "messageNames": [{"id": 0, "name": "Walk"}],
      "distributors": [[2]]}})";
    return R"({"assets": [
      {"id": 100, "rig": {"parents": [-1, 0, 1], "trajectoryBone": 0, "rootBone": 1,
        "boneNames": ["Trajectory", "Hips", "Spine"],
        "bindPose": [{"position": [0, 0, 0], "attitude": [0, 0, 0, 1]},
                     {"position": [0, 1, 0], "attitude": [0, 0, 0, 1]},
                     {"position": [0, 0.3, 0], "attitude": [0, 0, 0, 1]}]}},
      {"id": 300, "rigToAnimMap": {"rigChannels": 3, "entries": [[1, 0], [2, 1]]}},
      )" + network + R"(],
      "clips": [)" + clipJson("idle.asa", 1.0f, 0.0f) + ", " + clipJson("walk.asa", 2.0f, 0.5f) + "]}";
}

struct Block
{
    explicit Block(const KinetraTools::Bytes& bytes)
        : size(static_cast<uint32_t>(bytes.size())),
          data(static_cast<uint8_t*>(std::aligned_alloc(16, (bytes.size() + 15) & ~size_t(15))))
    {
        std::memcpy(data, bytes.data(), bytes.size());
    }
    ~Block() { std::free(data); }
    Block(const Block&) = delete;
    Block& operator=(const Block&) = delete;
    uint32_t size;
    uint8_t* data;
};

std::map<uint32_t, Block*> g_clips;

KR::AnimSourceBase* requestClip(uint32_t animationID, uint32_t* outSize, void*)
{
    auto it = g_clips.find(animationID);
    if (it == g_clips.end())
        return nullptr;
    *outSize = it->second->size;
    return reinterpret_cast<KR::AnimSourceBase*>(it->second->data);
}

void releaseClip(uint32_t, KR::AnimSourceBase*, void*) {}

constexpr float kStep = 0.125f;
constexpr uint16_t kMachine = 2;

class StateMachineEndToEnd : public testing::Test
{
protected:
    void SetUp() override
    {
        KR::Manager::initLibrary();
        KR::Manager::registerQueuingFn(queueTransformsAfterRoot, "testQueueTransformsAfterRoot");
        KR::Manager::allocateSemanticTables();
        dispatcher = KR::DispatcherBasic::create();
        KR::registerCoreTasks(dispatcher);
        KR::registerCoreAttribSemanticsWithNames();
        KR::Manager::setAnimFileHandlingFunctions(requestClip, releaseClip, nullptr);

        KinetraTools::BundleDescription d;
        std::string error;
        ASSERT_TRUE(KinetraTools::readBundleDescription(description(), d, error)) << error;
        ASSERT_EQ(d.clips.size(), 2u);
        idle = std::make_unique<Block>(d.clips[0].bytes);
        walk = std::make_unique<Block>(d.clips[1].bytes);
        g_clips = {{42, idle.get()}, {43, walk.get()}};
        bundle = std::make_unique<Block>(KinetraTools::writeBundle(d.assets));
        KR::SimpleBundleReader reader;
        KR::SimpleBundleReader::init(&reader, bundle->data, bundle->size);
        uint32_t type, id, size, alignment;
        uint8_t* guid;
        void* data;
        while (KR::SimpleBundleReader::readNextAsset(&reader, &type, &id, &guid, &data, &size, &alignment))
        {
            KR::AssetLocateFn locate = KR::Manager::getAssetLocator(type);
            ASSERT_TRUE(locate && locate(type, data, size)) << type;
            ASSERT_TRUE(KR::Manager::registerObject(data, type, id));
        }
        def = static_cast<KR::NetworkDef*>(KR::Manager::findObjectByID(1));
        ASSERT_NE(def, nullptr);
        ASSERT_TRUE(def->loadAnimationsForAnimSet(0));
        temp = QMP::FastHeapAllocator::create(512 * 1024);
        persistent = QMP::FreelistMemoryAllocator::create();
        net = KR::Network::create(def, dispatcher, temp, persistent, nullptr);
        net->addPostUpdateAccess(1, KR::ATTRIB_SEMANTIC_TRANSFORM_BUFFER, 3, true);
    }
    void TearDown() override
    {
        if (net)
            net->destroy();
        if (def)
            def->unloadAnimationsForAnimSet(0);
        QMP::FreelistMemoryAllocator::destroy(persistent);
        QMP::FastHeapAllocator::destroy(temp);
        dispatcher->destroy();
        KR::Manager::termLibrary();
        g_clips.clear();
    }

    void runFrame()
    {
        net->startUpdate(kStep, false, true, true, false);
        int state = -1;
        for (int i = 0; i < 8 && state != 0; ++i)
            state = net->update(nullptr);
        ASSERT_EQ(state, 0);
        const QMP::DataBuffer* pose = net->getRootTransformsWithBindPoseFill();
        ASSERT_NE(pose, nullptr);
        hipsY = pose->getPosQuatChannelPos(1)->y;
        spineZ = pose->getPosQuatChannelPos(2)->z;
        temp->reset();
    }
    void sendRequest(const char* name, bool status)
    {
        KR::Message message{};
        message.m_id = def->getMessageIDFromMessageName(name);
        message.m_type = KR::kMessageTypeRequest;
        message.m_status = status ? 1 : 0;
        EXPECT_EQ(net->sendMessageToNodes(&message), 1u);
    }
    void setSpeed(float speed)
    {
        static_cast<KR::AttribDataFloat*>(net->getOutputCPPin(7, 0)->m_attribDataHandle.m_attribData)->m_value =
            speed;
    }
    int32_t activeState() const { return KR::StateMachine::getInstance(net, kMachine)->m_activeStateID; }
    uint16_t activeChild() const { return net->getActiveChildNodeID(kMachine, 0); }
    // The output is the blend of idle (hips 1, spine 0) and walk (hips 2,
    // spine 0.5) by `w`.
    void expectBlend(float w)
    {
        EXPECT_NEAR(hipsY, 1.0f + w, 1e-5f);
        EXPECT_NEAR(spineZ, 0.5f * w, 1e-5f);
    }

    std::unique_ptr<Block> idle, walk, bundle;
    KR::Dispatcher* dispatcher = nullptr;
    KR::NetworkDef* def = nullptr;
    QMP::FastHeapAllocator* temp = nullptr;
    QMP::FreelistMemoryAllocator* persistent = nullptr;
    KR::Network* net = nullptr;
    float hipsY = 0.0f;
    float spineZ = 0.0f;
};

TEST_F(StateMachineEndToEnd, RequestAndControlParameterDriveBothTransitions)
{
    for (int f = 0; f < 3; ++f)
    {
        runFrame();
        ASSERT_EQ(activeState(), 0);
        expectBlend(0.0f);
    }

    // The request takes the machine into the transition at the next update;
    // its weight follows the ease over 0.5 s (four frames).
    sendRequest("Walk", true);
    const float weights[] = {KR::transitionEase(0.25f), 0.5f, KR::transitionEase(0.75f), 1.0f};
    for (float w : weights)
    {
        runFrame();
        ASSERT_EQ(activeState(), 2);
        ASSERT_EQ(activeChild(), 5);
        expectBlend(w);
    }
    // The request was cleared at the end of the frame it arrived in, and the
    // completed transition hands its slot to Walk.
    runFrame();
    EXPECT_EQ(activeState(), 1);
    EXPECT_EQ(activeChild(), 4);
    EXPECT_EQ(net->getActiveParentNodeID(4), kMachine);
    expectBlend(1.0f);
    runFrame();
    EXPECT_EQ(activeState(), 1);

    // Speed below 0.5 leads back to Idle through the other transition.
    setSpeed(0.2f);
    runFrame();
    EXPECT_EQ(activeState(), 3);
    expectBlend(1.0f - KR::transitionEase(0.25f));
    for (int f = 0; f < 4; ++f)
        runFrame();
    EXPECT_EQ(activeState(), 0);
    EXPECT_EQ(activeChild(), 3);
    expectBlend(0.0f);
}

TEST_F(StateMachineEndToEnd, HostTargetStateSwitchesWithoutTransition)
{
    runFrame();
    ASSERT_EQ(activeState(), 0);
    EXPECT_TRUE(net->setStateMachineTargetState(kMachine, 4));
    runFrame();
    EXPECT_EQ(activeState(), 1);
    EXPECT_EQ(activeChild(), 4);
    expectBlend(1.0f);

    // In the middle of a transition: the transition's instance goes and the
    // target becomes active at once.
    setSpeed(0.2f);
    runFrame();
    ASSERT_EQ(activeState(), 3);
    setSpeed(1.0f);
    EXPECT_TRUE(net->setStateMachineTargetState(kMachine, 4));
    runFrame();
    EXPECT_EQ(activeState(), 1);
    EXPECT_EQ(activeChild(), 4);
    expectBlend(1.0f);

    EXPECT_FALSE(net->setStateMachineTargetState(3, 4)) << "node 3 is not a state machine";
}

TEST_F(StateMachineEndToEnd, ClearedRequestDoesNotLeave)
{
    runFrame();
    sendRequest("Walk", true);
    sendRequest("Walk", false);
    runFrame();
    EXPECT_EQ(activeState(), 0);
    expectBlend(0.0f);
}

} // namespace
