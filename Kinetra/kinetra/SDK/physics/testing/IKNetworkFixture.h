#pragma once

// A network of one IK node over a clip, written from a JSON description and
// played through the host protocol, with a fake character controller
// attached (the IK setup tasks read its world transform):
//   node 0 the network; node 1 "Output" (the pose after the root update);
//   node 2 the IK node (child 3, control parameters from nodes 4 on);
//   node 3 an animation source; nodes 4... control parameters.
// The rig is a trajectory bone and an arm: 1 shoulder at (0, 1, 0), 2 elbow
// 0.5 along x bent 0.3 rad about z, 3 wrist 0.5 along x, 4 a finger 0.1
// along x. The clip turns the shoulder about y.

#include "AssetWriter.h"
#include "LoadedBundle.h"
#include "QueueAfterRoot.h"
#include "IKNodes/IKNodeLibrary.h"

#include "KR/AnimRigDef.h"
#include "KR/AttribData.h"
#include "KR/AttribDataTypes.h"
#include "KR/AttribSemantics.h"
#include "KR/CharacterController.h"
#include "KR/CoreRegistration.h"
#include "KR/Dispatcher.h"
#include "KR/Manager.h"
#include "KR/Network.h"
#include "KR/NetworkDef.h"
#include "KR/SimpleBundleReader.h"
#include "KR/Task.h"
#include "KR/TaskQueue.h"
#include "Nodes/NodeShare.h"
#include "QMP/DataBuffer.h"
#include "QMP/FastHeapAllocator.h"
#include "QMP/FreelistMemoryAllocator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace iktest {

using KinetraTools::queueTransformsAfterRoot;

// The output node's update: its children, then a request for the IK node's
// trajectory-delta-and-transforms buffer, so that its semantic-9 task runs
// beside the transform-buffer one.
inline uint16_t updateConnectionsRequestingIK(KR::NodeDef* def, KR::Network* net)
{
    const uint16_t node = KR::nodeShareUpdateConnectionsChildren(def, net);
    KR::AttribAddress address;
    address.m_owningNodeID = 2;
    address.m_targetNodeID = KR::kAnyTarget;
    address.m_semantic = KR::ATTRIB_SEMANTIC_TRAJECTORY_DELTA_TRANSFORM_BUFFER;
    address.m_animSetIndex = KR::kAnySet;
    address.m_validFrame = net->getCurrentFrameNo();
    net->addRequestedOutput(address);
    return node;
}

class FakeController : public KR::CharacterControllerInterface
{
public:
    void resetRequestedProperties() override {}
};

// A fixed attribute holding `record`'s bytes after the header.
template <typename T>
std::string fixedAttrib(const T& record)
{
    const auto* bytes = reinterpret_cast<const uint8_t*>(&record);
    std::string s = R"({"fixed": {"type": )" + std::to_string(record.m_typeID) +
                    R"(, "size": )" + std::to_string(sizeof(T)) + R"(, "payload": [)";
    for (size_t i = 16; i < sizeof(T); ++i)
        s += (i > 16 ? ", " : "") + std::to_string(bytes[i]);
    return s + "]}}";
}

// A fixed attribute of `type` holding the whole block `bytes` (header
// included; the header's bytes are not written).
inline std::string fixedBytes(uint16_t type, const std::vector<uint8_t>& bytes)
{
    std::string s = R"({"fixed": {"type": )" + std::to_string(type) + R"(, "size": )" +
                    std::to_string(bytes.size()) + R"(, "payload": [)";
    for (size_t i = 16; i < bytes.size(); ++i)
        s += (i > 16 ? ", " : "") + std::to_string(bytes[i]);
    return s + "]}}";
}

inline std::string clipJson()
{
    std::string attitudes;
    for (int f = 0; f < 11; ++f)
    {
        const float a = 0.05f * f;
        char buffer[96];
        std::snprintf(buffer, sizeof(buffer), "[0, %.9g, 0, %.9g]", std::sin(a * 0.5f), std::cos(a * 0.5f));
        attitudes += std::string(f ? ", " : "") + buffer;
    }
    return R"({"file": "arm.asa", "format": "asa", "sampleFrequency": 10, "frames": 11,
        "channels": [{"defaultPosition": [0, 1, 0], "attitudes": [)" + attitudes + "]}]}";
}

// Control parameter node `id` of kind "Float", "Vector3" or "Vector4".
inline std::string controlParamNode(const std::string& kind, const std::string& defaultAttrib)
{
    const int type = kind == "Float" ? 20 : kind == "Vector3" ? 21 : kind == "Bool" ? 23 : 22;
    return R"({"type": )" + std::to_string(type) + R"(, "parent": 0, "outputCPPins": 1, "queuingTable": 0,
         "outputCPTable": 0, "deleteInstance": "nodeShareDeleteInstanceNULL",
         "updateConnections": "nodeShareUpdateConnectionsNULL",
         "initInstance": "nodeControlParam)" + kind + R"(InitInstance", "attribs": [)" + defaultAttrib + "]}";
}

struct IKNodeSpec
{
    std::string queuingTable; // the IK node's table (an object)
    std::string updateConnections;
    std::string inputCPs;     // e.g. [[4, 0], [65535, 0]]
    std::string setupAttrib;  // ATTRIB JSON
    std::string chainAttrib;  // ATTRIB JSON
    std::vector<std::string> controlParams; // node JSON, ids 4...
    std::string rig;          // rig JSON; empty: the arm
    uint32_t rigChannels = 5;
    std::string clip;         // CLIP JSON named "arm.asa"; empty: clipJson()
    std::string extraAssets;  // further ASSET JSON, each followed by a comma
    std::string sourceEventTracks = "{}";
    std::string sourceQueuing; // further entries of the clip node's table, each followed by a comma
    bool requestDeltaAndTransforms = false; // see updateConnectionsRequestingIK
    std::string extraNodeAttrib; // ATTRIB JSON of a third definition attribute of the IK node
    std::string extraNodeSemantic; // its semantic name
};

inline std::string armRig()
{
    return R"({"parents": [-1, 0, 1, 2, 3], "trajectoryBone": 0, "rootBone": 1,
        "boneNames": ["Trajectory", "Shoulder", "Elbow", "Wrist", "Finger"],
        "bindPose": [{"position": [0, 0, 0], "attitude": [0, 0, 0, 1]},
                     {"position": [0, 1, 0], "attitude": [0, 0, 0, 1]},
                     {"position": [0.5, 0, 0], "attitude": [0, 0, 0.149438132, 0.988771078]},
                     {"position": [0.5, 0, 0], "attitude": [0, 0, 0, 1]},
                     {"position": [0.1, 0, 0], "attitude": [0, 0, 0, 1]}]})";
}

// Hips (1) at (0, 1, 0); legs 2-5 (left) and 6-9 (right): thigh 0.1 to the
// side, knee 0.45 below bent 0.3 rad about x, ankle 0.45 below, ball 0.1
// ahead and 0.05 below.
inline std::string legsRig()
{
    const std::string leg = R"({"position": [0, -0.45, 0], "attitude": [0.149438132, 0, 0, 0.988771078]},
                     {"position": [0, -0.45, 0], "attitude": [0, 0, 0, 1]},
                     {"position": [0, -0.05, 0.1], "attitude": [0, 0, 0, 1]})";
    return R"({"parents": [-1, 0, 1, 2, 3, 4, 1, 6, 7, 8], "trajectoryBone": 0, "rootBone": 1,
        "boneNames": ["Trajectory", "Hips", "LThigh", "LKnee", "LAnkle", "LBall", "RThigh", "RKnee", "RAnkle",
                      "RBall"],
        "bindPose": [{"position": [0, 0, 0], "attitude": [0, 0, 0, 1]},
                     {"position": [0, 1, 0], "attitude": [0, 0, 0, 1]},
                     {"position": [0.1, 0, 0], "attitude": [-0.0749297, 0, 0, 0.99718882]},
                     )" + leg + R"(,
                     {"position": [-0.1, 0, 0], "attitude": [-0.0749297, 0, 0, 0.99718882]},
                     )" + leg + "]}";
}

inline std::string description(const IKNodeSpec& ik)
{
    std::string cpNodes, names;
    for (size_t i = 0; i < ik.controlParams.size(); ++i)
    {
        cpNodes += ",\n" + ik.controlParams[i];
        names += R"(, {"id": )" + std::to_string(4 + i) + R"(, "name": "CP)" + std::to_string(i) + "\"}";
    }
    return R"({"assets": [
      {"id": 100, "rig": )" + (ik.rig.empty() ? armRig() : ik.rig) + R"(},
      )" + ik.extraAssets + R"(
      {"id": 300, "rigToAnimMap": {"rigChannels": )" + std::to_string(ik.rigChannels) + R"(, "entries": [[1, 0]]}},
      {"id": 1, "networkDef": {
      "queuingTables": [
        {"CHARACTER_CONTROLLER_UPDATED": "nodeNetworkQueueUpdateCharacterController",
         "PHYSICS_UPDATED": "nodeNetworkQueueUpdatePhysics",
         "ROOT_UPDATED": "nodeNetworkQueueUpdateRoot",
         "MERGED_PHYSICS_RIG_TRANSFORM_BUFFER": "nodeNetworkQueueMergePhysicsRigTransformBuffer"},
        {"UPDATE_TIME_POS": "queuePassThroughChild0", "TRANSFORM_BUFFER": "testQueueTransformsAfterRoot",
         "TRAJECTORY_DELTA_TRANSFORM": "queuePassThroughChild0"},
        )" + ik.queuingTable + R"(,
        {"UPDATE_SYNC_EVENT_POS": "nodeAnimSyncEventsQueueTimePosDynamicSyncTrack",
         "TIME_POS": "nodeAnimSyncEventsQueueTimePosDynamicSyncTrack",
         "ANIM_SAMPLE_POS": "nodeAnimSyncEventsQueueTimePosDynamicSyncTrack",
         "FRACTION_POS": "nodeAnimSyncEventsQueueTimePosDynamicSyncTrack",
         "LOOPED_ON_UPDATE": "nodeAnimSyncEventsQueueTimePosDynamicSyncTrack",
         "TRANSFORM_BUFFER": "nodeAnimSyncEventsQueueSampleTransformsFromAnimSource",)" + ik.sourceQueuing + R"(
         "TRAJECTORY_DELTA_TRANSFORM": "nodeAnimSyncEventsQueueTrajectoryDeltaTransform",
         "TRAJECTORY_DELTA_TRANSFORM_BUFFER": "nodeAnimSyncEventsQueueTrajectoryDeltaAndTransformsFromSource",
         "SYNC_EVENT_TRACK": "nodeAnimSyncEventsQueueSyncEventTrack"}],
      "outputCPTables": [[]],
      "semanticLookupTables": [
        {"nodeType": 9, "animSetStride": 1, "entries": {"RIG": 0}},
        {"nodeType": 1, "entries": {}},
        {"nodeType": 130, "animSetStride": )" + std::string(ik.extraNodeAttrib.empty() ? "2" : "3") +
           R"(, "entries": {"NODE_SPECIFIC_DEF": 0, "NODE_SPECIFIC_DEF_ANIM_SET": 1)" +
           (ik.extraNodeAttrib.empty() ? std::string() : ", \"" + ik.extraNodeSemantic + "\": 2") + R"(}},
        {"nodeType": 104, "animSetStride": 2, "entries": {"LOOP": 0, "SOURCE_ANIM": 1, "SOURCE_EVENT_TRACKS": 2}},
        {"nodeType": 20, "entries": {"CP_FLOAT": 0}},
        {"nodeType": 21, "entries": {"CP_VECTOR3": 0}},
        {"nodeType": 22, "entries": {"CP_VECTOR4": 0}},
        {"nodeType": 23, "entries": {"CP_BOOL": 0}}],
      "nodes": [
        {"type": 9, "children": [1], "queuingTable": 0, "deleteInstance": "nodeNetworkDeleteInstance",
         "updateConnections": "nodeShareUpdateConnectionsChildren",
         "findGeneratingNode": "nodeNetworkFindGeneratingNodeForSemantic",
         "attribs": [{"objectRef": {"type": 21, "id": 100}}]},
        {"type": 1, "parent": 0, "flags": 256, "children": [2], "queuingTable": 1,
         "deleteInstance": "nodeShareDeleteInstanceWithChildren",
         "updateConnections": ")" + std::string(ik.requestDeltaAndTransforms ? "testUpdateConnectionsRequestingIK"
                                                                            : "nodeShareUpdateConnectionsChildren") + R"(",
         "findGeneratingNode": "filterNodeFindGeneratingNodeForSemantic"},
        {"type": 130, "parent": 1, "children": [3], "inputCPs": )" + ik.inputCPs + R"(, "queuingTable": 2,
         "deleteInstance": "nodeShareDeleteInstanceWithChildren", "updateConnections": ")" +
           ik.updateConnections + R"(",
         "findGeneratingNode": "filterNodeFindGeneratingNodeForSemantic",
         "attribs": [)" + ik.setupAttrib + ", " + ik.chainAttrib +
           (ik.extraNodeAttrib.empty() ? std::string() : ", " + ik.extraNodeAttrib) + R"(]},
        {"type": 104, "parent": 2, "queuingTable": 3,
          "deleteInstance": "nodeShareDeleteInstanceNoChildren",
          "updateConnections": "nodeShareUpdateConnectionsNULL",
          "findGeneratingNode": "nodeAnimSyncEventsFindGeneratingNodeForSemantic",
          "attribs": [{"bool": true},
            {"sourceAnim": {"animation": 42, "rigToAnimMap": 300, "format": "asa", "duration": 1.0}},
            {"sourceEventTracks": )" + ik.sourceEventTracks + R"(}]})" + cpNodes + R"(],
      "nodeNames": [{"id": 0, "name": "Network"}, {"id": 1, "name": "Output"}, {"id": 2, "name": "IK"},
                    {"id": 3, "name": "Clip"})" + names + R"(]}}],
      "clips": [)" + (ik.clip.empty() ? clipJson() : ik.clip) + "]}";
}

// The runtime with the IK node library installed and one network built from
// `spec`.
class IKNetwork : public testing::Test
{
protected:
    void build(const IKNodeSpec& spec)
    {
        KR::installNodeLibraryExtension(&KR::getIKNodeLibrary());
        KR::Manager::initLibrary();
        KR::Manager::registerQueuingFn(queueTransformsAfterRoot, "testQueueTransformsAfterRoot");
        KR::Manager::registerUpdateNodeConnectionsFn(updateConnectionsRequestingIK,
                                                     "testUpdateConnectionsRequestingIK");
        KR::Manager::allocateSemanticTables();
        dispatcher = KR::DispatcherBasic::create();
        KR::registerCoreTasks(dispatcher);
        KR::registerCoreAttribSemanticsWithNames();
        bundle.serveClips(42);

        std::string error;
        ASSERT_TRUE(bundle.load(description(spec), error)) << error;
        ASSERT_EQ(bundle.clipCount(), 1u);
        def = static_cast<KR::NetworkDef*>(KR::Manager::findObjectByID(1));
        ASSERT_NE(def, nullptr);
        ASSERT_TRUE(def->loadAnimationsForAnimSet(0));
        temp = QMP::FastHeapAllocator::create(512 * 1024);
        persistent = QMP::FreelistMemoryAllocator::create();
        net = KR::Network::create(def, dispatcher, temp, persistent, &controller);
        net->addPostUpdateAccess(1, KR::ATTRIB_SEMANTIC_TRANSFORM_BUFFER, 3, true);
        if (spec.requestDeltaAndTransforms)
            net->addPostUpdateAccess(2, KR::ATTRIB_SEMANTIC_TRAJECTORY_DELTA_TRANSFORM_BUFFER, 3, true);
    }
    void TearDown() override
    {
        if (net)
            net->destroy();
        if (def)
            def->unloadAnimationsForAnimSet(0);
        if (persistent)
            QMP::FreelistMemoryAllocator::destroy(persistent);
        if (temp)
            QMP::FastHeapAllocator::destroy(temp);
        if (dispatcher)
            dispatcher->destroy();
        if (KR::Manager::isInitialised())
            KR::Manager::termLibrary();
        KR::installNodeLibraryExtension(nullptr);
    }

    const KR::AnimRigDef* rig() const { return static_cast<const KR::AnimRigDef*>(KR::Manager::findObjectByID(100)); }
    template <typename T>
    T* pinValue(uint16_t node)
    {
        return static_cast<T*>(net->getOutputCPPin(node, 0)->m_attribDataHandle.m_attribData);
    }
    void runFrame(float step)
    {
        temp->reset(); // the previous frame's temporaries (its pose has been read)
        net->startUpdate(step, false, true, true, false);
        int state = -1;
        for (int i = 0; i < 8 && state != 0; ++i)
            state = net->update(nullptr);
        ASSERT_EQ(state, 0);
    }
    // The pose of the output node after the last frame (read before the next).
    const QMP::DataBuffer* pose() { return net->getRootTransformsWithBindPoseFill(); }
    // The IK node's trajectory-delta-and-transforms buffer (see
    // IKNodeSpec::requestDeltaAndTransforms) after the last frame, or null.
    const QMP::DataBuffer* deltaAndTransforms()
    {
        KR::NodeBinEntry* entry = net->getAttribDataNodeBinEntry(KR::ATTRIB_SEMANTIC_TRAJECTORY_DELTA_TRANSFORM_BUFFER,
                                                                 2, KR::kAnyTarget, net->getCurrentFrameNo());
        if (!entry || !entry->m_attribDataHandle.m_attribData)
            return nullptr;
        return static_cast<KR::AttribDataTransformBuffer*>(entry->m_attribDataHandle.m_attribData)
            ->m_transformBuffer.get();
    }

    FakeController controller;
    KinetraTools::LoadedBundle bundle;
    KR::Dispatcher* dispatcher = nullptr;
    KR::NetworkDef* def = nullptr;
    QMP::FastHeapAllocator* temp = nullptr;
    QMP::FreelistMemoryAllocator* persistent = nullptr;
    KR::Network* net = nullptr;
};

} // namespace iktest
