// The generated biped end to end on the Bullet-backed physics: a network
// whose state machine plays a standing clip, hands the character to a limp
// physics node on a request, and, once the rig has lain still for a number
// of frames (the rig-motion transit condition), blends back to the clip.
//
//   node 0 network (rig, physics rig, controller definition, anim-to-physics
//          map); 1 output; 2 state machine over
//   3 "Stand" (the bind-pose clip), 4 "Ragdoll" (a physics node without
//          input: joint drives of strength 0 with the joints' own damping),
//   5 transition Stand -> Ragdoll (immediate), 6 transition Ragdoll -> Stand
//          (half a second, through the physics layer's transit queuing).
// A second layout gives node 4 the clip as its input (node 7) and pulls the
// rig onto it; the machine starts there.

#include "BipedGenerator.h"
#include "BulletWorld.h"
#include "CharacterTestSupport.h"
#include "MotionLibrary.h"

#include "LoadedBundle.h"
#include "QueueAfterRoot.h"

#include "KR/AnimRigDef.h"
#include "KR/AttribSemantics.h"
#include "KR/CoreRegistration.h"
#include "KR/Dispatcher.h"
#include "KR/Manager.h"
#include "KR/Message.h"
#include "KR/Network.h"
#include "KR/NetworkDef.h"
#include "KR/Task.h"
#include "Nodes/NodeStateMachine.h"
#include "PhysX3/PhysicsRigPhysX3Articulation.h"
#include "PhysX3/PhysicsScenePhysX3.h"
#include "PhysicsLayer/AnimToPhysicsMap.h"
#include "PhysicsLayer/PhysicsLayer.h"
#include "PhysicsLayer/PhysicsRigDef.h"
#include "QMP/DataBuffer.h"
#include "QMP/FastHeapAllocator.h"
#include "QMP/FreelistMemoryAllocator.h"
#include "SR/BodyDef.h"

#include "platform/physics/Scene.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace charactertest;
using RagdollNetworkRig = KR::PhysicsRigPhysX3Articulation;

constexpr uint32_t kClipID = 42;
constexpr uint16_t kMachine = 2;
constexpr float kStep = 1.0f / 60.0f;
constexpr uint32_t kRestFrames = 10;
constexpr float kRestLinear = 0.05f;  // m/s
constexpr float kRestAngular = 0.2f;  // rad/s

enum State : int32_t
{
    kStateStand = 0,
    kStateRagdoll = 1,
    kStateToRagdoll = 2,
    kStateToStand = 3,
};

// The bytes of a condition's parameters from its offset 36: the rig-motion
// condition's linear and angular speed thresholds, frame count and flag
// (set: wait for rest).
std::string restParameters(float linear, float angular, uint32_t frames)
{
    uint8_t bytes[13] = {};
    std::memcpy(bytes, &linear, 4);
    std::memcpy(bytes + 4, &angular, 4);
    std::memcpy(bytes + 8, &frames, 4);
    bytes[12] = 1;
    std::string text;
    for (uint8_t b : bytes)
        text += (text.empty() ? "" : ", ") + std::to_string(b);
    return text;
}

// `held`: the physics node takes the clip as its input (node 7) and pulls
// the rig kinematically onto it, and the machine starts and stays there.
// `childPose`: the held node takes its child's pose directly rather than
// the network's merged rig pose.
std::string networkAsset(const KinetraTools::BipedDescription& character, const KinetraTools::BipedAssetIds& ids,
                         bool held, bool childPose)
{
    const std::string clipSource = R"("queuingTable": 4,
         "deleteInstance": "nodeShareDeleteInstanceNoChildren",
         "updateConnections": "nodeShareUpdateConnectionsNULL",
         "findGeneratingNode": "nodeAnimSyncEventsFindGeneratingNodeForSemantic",
         "attribs": [{"bool": true},
           {"sourceAnim": {"animation": )" + std::to_string(kClipID) + R"(, "rigToAnimMap": )" +
                                   std::to_string(ids.mapEntries) + R"(, "format": "asa", "duration": 1.0}},
           {"sourceEventTracks": {}}]})";
    const std::string physicsNode = held ? R"("children": [7], "attribs": [{"physicsNode": {"hasInput": true, "childPose": )" +
                                               std::string(childPose ? "true" : "false") + R"(, "method": 4}},
                    {"physicsNodeSet": {"pullStrength": 10, "constraint": true}}])"
                                         : R"("attribs": [{"physicsNode": {"method": 0}},
                    {"physicsNodeSet": {"driveStrength": 0, "driveDamping": 1, "driveBlend": 1, "externalCompliance": 1}}])";
    const uint32_t restFrames = held ? 1000000u : kRestFrames;
    std::string partChannels;
    for (const KinetraTools::BipedPart& part : character.parts)
        partChannels += (partChannels.empty() ? "" : ", ") + std::to_string(part.joint);
    const std::string transit = R"("deleteInstance": "nodeTransitDeleteInstance",
           "updateConnections": "nodeTransitUpdateConnections",
           "findGeneratingNode": "nodeTransitFindGeneratingNodeForSemantic")";
    return R"({"id": )" + std::to_string(ids.network) + R"(, "networkDef": {
      "animSets": 1,
      "queuingTables": [
        {"CHARACTER_CONTROLLER_UPDATED": "nodeNetworkQueueUpdateCharacterController",
         "PHYSICS_UPDATED": "nodeNetworkQueueUpdatePhysics",
         "ROOT_UPDATED": "nodeNetworkQueueUpdateRoot",
         "MERGED_PHYSICS_RIG_TRANSFORM_BUFFER": "nodeNetworkQueueMergePhysicsRigTransformBuffer"},
        {"UPDATE_TIME_POS": "queuePassThroughChild0", "TRANSFORM_BUFFER": "testQueueTransformsAfterRoot",
         "TRAJECTORY_DELTA_TRANSFORM": "queuePassThroughChild0"},
        {"UPDATE_TIME_POS": "stateMachineNodeQueuePassThrough",
         "TRANSFORM_BUFFER": "stateMachineNodeQueuePassThrough",
         "TRAJECTORY_DELTA_TRANSFORM": "stateMachineNodeQueuePassThrough"},
        {"UPDATE_TIME_POS": "nodeTransitQueueUpdateTimePos", "CP_FLOAT": "nodeTransitQueueUpdateTimePos",
         "TRANSFORM_BUFFER": "nodePhysicsTransitQueueTransformBuffs",
         "TRAJECTORY_DELTA_TRANSFORM": "transitionQueueTrajectoryDeltaInterpAttInterpPos"},
        {"UPDATE_SYNC_EVENT_POS": "nodeAnimSyncEventsQueueTimePosDynamicSyncTrack",
         "TIME_POS": "nodeAnimSyncEventsQueueTimePosDynamicSyncTrack",
         "ANIM_SAMPLE_POS": "nodeAnimSyncEventsQueueTimePosDynamicSyncTrack",
         "FRACTION_POS": "nodeAnimSyncEventsQueueTimePosDynamicSyncTrack",
         "LOOPED_ON_UPDATE": "nodeAnimSyncEventsQueueTimePosDynamicSyncTrack",
         "TRANSFORM_BUFFER": "nodeAnimSyncEventsQueueSampleTransformsFromAnimSource",
         "TRAJECTORY_DELTA_TRANSFORM": "nodeAnimSyncEventsQueueTrajectoryDeltaTransform",
         "SYNC_EVENT_TRACK": "nodeAnimSyncEventsQueueSyncEventTrack"},
        {"UPDATE_TIME_POS": "queuePassThroughChild0",
         "TRANSFORM_BUFFER": "nodePhysicsQueueUpdateTransformsPostPhysics",
         "PRE_PHYSICS_TRANSFORMS": "nodePhysicsQueueUpdateTransformsPrePhysics",
         "TRAJECTORY_DELTA_TRANSFORM": "nodePhysicsQueueUpdateTrajectory"}],
      "outputCPTables": [[]],
      "semanticLookupTables": [
        {"nodeType": 9, "animSetStride": 4,
         "entries": {"RIG": 0, "PHYSICS_RIG_DEF": 1, "CHARACTER_CONTROLLER_DEF": 2, "ANIM_TO_PHYSICS_MAP": 3}},
        {"nodeType": 1, "entries": {}},
        {"nodeType": 10, "entries": {"NODE_SPECIFIC_DEF": 0}},
        {"nodeType": 402, "entries": {"NODE_SPECIFIC_DEF": 0}},
        {"nodeType": 104, "animSetStride": 3, "entries": {"LOOP": 0, "SOURCE_ANIM": 1, "SOURCE_EVENT_TRACKS": 2}},
        {"nodeType": 200, "entries": {"NODE_SPECIFIC_DEF": 0, "NODE_SPECIFIC_DEF_ANIM_SET": 1}}],
      "nodes": [
        {"type": 9, "children": [1], "queuingTable": 0, "deleteInstance": "nodeNetworkDeleteInstance",
         "updateConnections": "nodeShareUpdateConnectionsChildren",
         "findGeneratingNode": "nodeNetworkFindGeneratingNodeForSemantic",
         "attribs": [{"objectRef": {"type": 21, "id": )" + std::to_string(ids.rig) + R"(}},
                     {"objectRef": {"type": 44, "id": )" + std::to_string(ids.physicsRig) + R"(}},
                     {"objectRef": {"type": 46, "id": )" + std::to_string(ids.controller) + R"(}},
                     {"animToPhysicsMap": {"channels": )" + std::to_string(character.joints.size()) +
           R"(, "partChannels": [)" + partChannels + R"(]}}]},
        {"type": 1, "parent": 0, "flags": 272, "children": [2], "queuingTable": 1,
         "deleteInstance": "nodeShareDeleteInstanceWithChildren",
         "updateConnections": "nodeShareUpdateConnectionsChildren",
         "findGeneratingNode": "filterNodeFindGeneratingNodeForSemantic"},
        {"type": 10, "parent": 1, "children": [3, 4, 5, 6], "queuingTable": 2,
         "initInstance": "nodeStateMachineInitInstance",
         "deleteInstance": "nodeStateMachineDeleteInstance",
         "updateConnections": "nodeStateMachineUpdateConnections",
         "findGeneratingNode": "nodeStateMachineFindGeneratingNodeForSemantic",
         "messageHandler": "nodeStateMachineHandleMessages",
         "attribs": [{"stateMachine": {"defaultState": )" + std::string(held ? "1" : "0") + R"(,
           "conditions": [{"message": {"id": 0}},
                          {"raw": {"type": 619, "parameters": [)" + restParameters(kRestLinear, kRestAngular, restFrames) + R"(]}}],
           "states": [{"node": 3, "conditions": [0], "exits": [{"to": 2, "conditions": [0]}]},
                      {"node": 4, "conditions": [1], "exits": [{"to": 3, "conditions": [1]}]},
                      {"node": 5}, {"node": 6}]}}]},
        {"type": 104, "parent": 2, )" + clipSource + R"(,
        {"type": 200, "parent": 2, "flags": 32, "queuingTable": 5,
         "deleteInstance": "nodePhysicsDeleteInstance", "updateConnections": "nodePhysicsUpdateConnections",
         "findGeneratingNode": "nodePhysicsFindGeneratingNodeForSemantic", )" + physicsNode + R"(},
        {"type": 402, "flags": 8, "parent": 2, "children": [3, 4], "queuingTable": 3, )" + transit + R"(,
         "attribs": [{"transit": {"duration": 0}}]},
        {"type": 402, "flags": 8, "parent": 2, "children": [4, 3], "queuingTable": 3, )" + transit + R"(,
         "attribs": [{"transit": {"duration": 0.5}}]})" +
           (held ? R"(,
        {"type": 104, "parent": 4, )" + clipSource : std::string()) + R"(],
      "stateMachineNodes": [2],
      "nodeNames": [{"id": 3, "name": "Stand"}, {"id": 4, "name": "Ragdoll"}],
      "messageNames": [{"id": 0, "name": "Ragdoll"}],
      "distributors": [[2]]}})";
}

bool locateArticulationRigRagdollNetwork(uint32_t, void* asset, uint32_t size)
{
    return KR::locatePhysicsRigDefArticulation(static_cast<KR::PhysicsRigDef*>(asset), size);
}

class RagdollNetwork : public testing::Test
{
protected:
    void SetUp() override
    {
        KR::Manager::initLibrary();
        KR::Manager::registerQueuingFn(KinetraTools::queueTransformsAfterRoot, "testQueueTransformsAfterRoot");
        dispatcher = KR::DispatcherBasic::create();
        KR::registerPhysicsModule(1, &dispatcher);
        KR::Manager::allocateSemanticTables();
        KR::registerCoreTasks(dispatcher);
        KR::registerCoreAttribSemanticsWithNames();
        KR::Manager::registerAssetLocator(KR::kAssetTypePhysicsRigDef, locateArticulationRigRagdollNetwork);
        KR::Manager::registerAssetLocator(SR::kAssetTypeBodyDef, SR::locateBodyDefAsset);
        running = true;
    }
    // Writes and loads the character with the test's network, creates the
    // network and the rig on the Bullet world.
    void load(bool held, bool childPose = false)
    {
        character = contentCharacter("biped.json");
        ids = KinetraTools::bipedAssetIds(character);
        std::vector<std::string> assets;
        std::string error;
        ASSERT_TRUE(KinetraTools::generateBipedAssets(character, assets, error)) << error;
        for (std::string& asset : assets)
            if (asset.find("\"networkDef\"") != std::string::npos)
                asset = networkAsset(character, ids, held, childPose);
        KinetraTools::MotionClip stand = KinetraTools::bindPoseClip(character, 31, 30.0);
        stand.name = "stand";
        stand.formats = {"asa"};
        // The clip's string tables name files for a host's loader; the test
        // serves the clip itself.
        std::vector<std::string> clips, clipTables;
        KinetraTools::writeMotionLibraryJson(character, {stand}, ids.firstFree, clipTables, clips);
        bundle.serveClips(kClipID);
        ASSERT_TRUE(bundle.load(KinetraTools::composeDescription(assets, clips), error)) << error;

        def = static_cast<KR::NetworkDef*>(KR::Manager::findObjectByID(ids.network));
        ASSERT_NE(def, nullptr);
        ASSERT_TRUE(def->loadAnimationsForAnimSet(0));
        temp = QMP::FastHeapAllocator::create(1024 * 1024);
        persistent = QMP::FreelistMemoryAllocator::create();
        net = KR::Network::create(def, dispatcher, temp, persistent, nullptr);
        ASSERT_NE(net, nullptr);
        net->addPostUpdateAccess(1, KR::ATTRIB_SEMANTIC_TRANSFORM_BUFFER, 3, true);

        const KR::PhysicsRigDef* rigDef = KR::getPhysicsRigDef(def, 0);
        ASSERT_NE(rigDef, nullptr);
        wrapper = std::make_unique<KR::PhysicsScenePhysX3>(*world.scene);
        const QMP::Memory::Requirements req = RagdollNetworkRig::getMemoryRequirements(rigDef);
        rigMemory.resize(req.size + req.alignment);
        QMP::Memory::Resource resource{rigMemory.data(), rigMemory.size()};
        rig = RagdollNetworkRig::init(resource, rigDef, wrapper.get(), 0, 15, def->getRig(0), KR::getAnimToPhysicsMap(def, 0), 16,
                        41);
        ASSERT_NE(rig, nullptr);
        KR::setPhysicsRig(net, rig);
        hip = int32_t(def->getRig(0)->getBoneIndexFromName("Hip"));
        ASSERT_GE(hip, 0);
    }
    void TearDown() override
    {
        if (net)
        {
            KR::setPhysicsRig(net, nullptr);
            net->destroy();
        }
        if (rig)
        {
            rig->term();
            rig->~RagdollNetworkRig();
        }
        if (def)
            def->unloadAnimationsForAnimSet(0);
        if (persistent)
            QMP::FreelistMemoryAllocator::destroy(persistent);
        if (temp)
            QMP::FastHeapAllocator::destroy(temp);
        if (dispatcher)
            dispatcher->destroy();
        bundle.clear();
        if (running)
            KR::Manager::termLibrary();
    }

    void stepPhysics()
    {
        rig->updatePrePhysics(kStep);
        world.scene->simulate(kStep);
        world.scene->fetchResults(true);
        rig->updatePostPhysics(kStep);
    }

    // One frame as a host runs it: the network stops in front of the physics
    // step, the world steps, the network finishes.
    void runFrame()
    {
        net->startUpdate(kStep, false, true, true, false);
        bool stepped = false;
        int state = -1;
        for (int i = 0; i < 16 && state != 0; ++i)
        {
            KR::Task* stoppedAt = nullptr;
            state = net->update(&stoppedAt);
            if (stoppedAt && stoppedAt->m_taskid == KR::TaskNetworkUpdatePhysicsID)
            {
                stepPhysics();
                stepped = true;
            }
        }
        ASSERT_EQ(state, 0);
        ASSERT_TRUE(stepped);
        const QMP::DataBuffer* pose = net->getRootTransformsWithBindPoseFill();
        ASSERT_NE(pose, nullptr);
        hipPosition = *pose->getPosQuatChannelPos(uint32_t(hip));
        temp->reset();
    }
    void sendRequest(const char* name)
    {
        KR::Message message{};
        message.m_id = def->getMessageIDFromMessageName(name);
        message.m_type = KR::kMessageTypeRequest;
        message.m_status = 1;
        net->sendMessageToNodes(&message);
    }
    int32_t activeState() const { return KR::StateMachine::getInstance(net, kMachine)->m_activeStateID; }
    // The rig-motion condition's test: the parts' summed squared speeds
    // within the part count times the squared thresholds.
    bool rigAtRest() const
    {
        float linear = 0.0f, angular = 0.0f;
        for (uint32_t i = 0; i < rig->getNumParts(); ++i)
        {
            const KR::PhysicsRig::Part* part = rig->getPart(int32_t(i));
            linear += part->getVel().dot(part->getVel());
            angular += part->getAngVel().dot(part->getAngVel());
        }
        const float n = float(rig->getNumParts());
        return linear <= n * kRestLinear * kRestLinear && angular <= n * kRestAngular * kRestAngular;
    }

    bool running = false;
    KinetraTools::BipedDescription character;
    KinetraTools::BipedAssetIds ids;
    KinetraTools::LoadedBundle bundle;
    KR::Dispatcher* dispatcher = nullptr;
    KR::NetworkDef* def = nullptr;
    QMP::FastHeapAllocator* temp = nullptr;
    QMP::FreelistMemoryAllocator* persistent = nullptr;
    KR::Network* net = nullptr;
    BulletWorld world;
    std::unique_ptr<KR::PhysicsScenePhysX3> wrapper;
    std::vector<uint8_t> rigMemory;
    RagdollNetworkRig* rig = nullptr;
    int32_t hip = -1;
    QMP::Vector3 hipPosition;
};

TEST_F(RagdollNetwork, FallsOnRequestAndBlendsBackToTheClipOnceAtRest)
{
    load(false);
    ASSERT_FALSE(HasFatalFailure());
    // Standing: the clip plays, the rig is nobody's.
    for (int f = 0; f < 3; ++f)
        runFrame();
    EXPECT_EQ(activeState(), kStateStand);
    EXPECT_EQ(rig->getRefCount(), 0);
    const QMP::Vector3 standing = hipPosition;
    EXPECT_NEAR(standing.y, 0.42f, 1e-4f);

    // The request hands the character to the physics node, which takes the
    // rig and lets it fall from the standing pose.
    sendRequest("Ragdoll");
    runFrame();
    runFrame();
    EXPECT_EQ(activeState(), kStateRagdoll);
    EXPECT_EQ(rig->getRefCount(), 1);
    EXPECT_NEAR(hipPosition.y, standing.y, 0.05f) << "the ragdoll starts where the clip left the body";

    // It falls and comes to rest; the machine stays with the ragdoll until
    // the rig has lain still for the condition's frame count (the condition
    // looks at the rig before this frame's step, hence one frame's slack),
    // and the output follows the simulated hips meanwhile.
    int frames = 0;
    float lowest = hipPosition.y;
    uint32_t stillFrames = 0;
    float furthestFromRig = 0.0f;
    while (activeState() == kStateRagdoll && frames < 60 * 10)
    {
        const uint32_t stillBefore = stillFrames;
        runFrame();
        ++frames;
        lowest = std::min(lowest, hipPosition.y);
        stillFrames = rigAtRest() ? stillFrames + 1 : 0;
        if (activeState() == kStateRagdoll)
        {
            EXPECT_LE(stillFrames, kRestFrames + 1) << "still at rest after the condition's frames, frame " << frames;
            const QMP::Vector3 d = hipPosition - rig->getPart(0)->getTransform().translation;
            furthestFromRig = std::max(furthestFromRig, d.magnitude());
        }
        else
            EXPECT_GE(stillBefore + 1, kRestFrames) << "left the ragdoll before it lay still";
    }
    ASSERT_EQ(activeState(), kStateToStand) << "never came to rest";
    EXPECT_GT(frames, 30) << "left the ragdoll before it fell";
    EXPECT_LT(lowest, standing.y - 0.2f) << "the body fell";
    EXPECT_LT(furthestFromRig, 1e-3f) << "the output is not the simulated pose";
    const float fallen = lowest;

    // The half-second transition moves the output from the lying body back
    // to the clip's pose, and the physics node gives the rig back.
    std::vector<float> heights;
    while (activeState() == kStateToStand && heights.size() < 60)
    {
        runFrame();
        heights.push_back(hipPosition.y);
    }
    EXPECT_EQ(activeState(), kStateStand);
    ASSERT_GE(heights.size(), 20u);
    EXPECT_LE(heights.size(), 32u);
    const float middle = heights[heights.size() / 2];
    EXPECT_GT(middle, fallen + 0.02f);
    EXPECT_LT(middle, standing.y - 0.02f);
    runFrame();
    EXPECT_EQ(activeState(), kStateStand);
    EXPECT_EQ(rig->getRefCount(), 0);
    EXPECT_NEAR(hipPosition.x, standing.x, 1e-4f);
    EXPECT_NEAR(hipPosition.y, standing.y, 1e-4f);
    EXPECT_NEAR(hipPosition.z, standing.z, 1e-4f);
}

// With the clip as its input and the pulling method, the physics node keeps
// the rig on the standing pose: the body stands on Bullet's ground instead
// of falling, and what the network gives out is the simulated pose.
// Parameter: the node reads its child's pose (true) or the merged rig pose.
class PulledRagdoll : public RagdollNetwork, public testing::WithParamInterface<bool>
{
};

TEST_P(PulledRagdoll, PullingHoldsTheRigOnTheClip)
{
    load(true, GetParam());
    ASSERT_FALSE(HasFatalFailure());
    for (int f = 0; f < 120; ++f)
    {
        runFrame();
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_EQ(activeState(), kStateRagdoll);
        EXPECT_NEAR(hipPosition.y, 0.42f, 1e-3f) << "frame " << f;
        const QMP::Vector3 d = hipPosition - rig->getPart(0)->getTransform().translation;
        EXPECT_LT(d.magnitude(), 1e-3f) << "frame " << f;
    }
    EXPECT_EQ(rig->getRefCount(), 1);
}

INSTANTIATE_TEST_SUITE_P(InputPose, PulledRagdoll, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "ChildPose" : "MergedRigPose";
                         });

} // namespace
