/*
 * Turns a Spec into the JSON text of a whole bundle, loads it into the runtime and plays the
 * resulting network one fixed step at a time. A test calls build() once, then sets inputs with
 * setSpeed() or sendRequest(), calls runFrame() and reads the pose values and the active state or
 * child. Inputs act on the next frame, and the pose values stay until the frame after. Node
 * numbers come from the order of the nodes in the JSON, so the child lists, the constants and the
 * tests all depend on that order.
 */
#pragma once

// A network around one state machine, written from a JSON description and
// played through the host protocol:
//   node 0 the network node; node 1 "Output"; node 2 the state machine
//   (definition given by the test); nodes 3 "A", 4 "B" and 5 "C" animation
//   sources; node 6 "Speed" a float control parameter (1 at start); nodes 7
//   on the transitions the test lists, children {from, to} (type 402, or 403
//   for a transition measured in sync events, which also has a duration
//   event matching mode 0 and loops).
// Each clip holds one pose: bone 1 at height 1 (A), 2 (B) or 3 (C), bone 2
// at depth 0, 0.5 or 1; so the output tells which clips play and by how
// much. Requests "M1" and "M2" (identifiers 0 and 1) go to the machine.

#include "AssetWriter.h"
#include "LoadedBundle.h"
#include "QueueAfterRoot.h"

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

#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace state_machine_fixture {

using KinetraTools::queueTransformsAfterRoot;

// Five keys at 4 per second span (5 - 1) / 4 = 1 s, the duration the sources state. All keys are
// equal, so the sampled pose does not depend on the time. The first channel moves bone 1 and the
// second bone 2, as the rig map in description() pairs them.
inline std::string clipJson(const char* file, float y, float z)
{
    std::string keys;
    for (int f = 0; f < 5; ++f)
        keys += std::string(f ? ", " : "") + "[0, " + std::to_string(y) + ", 0]";
    return std::string(R"({"file": ")") + file + R"(", "format": "asa", "sampleFrequency": 4, "frames": 5,
        "channels": [{"positions": [)" + keys + R"(]}, {"defaultPosition": [0, 0.3, )" + std::to_string(z) + "]}]}";
}

// One transition between two nodes. Its place in the list fixes its node number: entry 0 becomes
// node 7, entry 1 node 8. The states in the machine's JSON have to name the same numbers.
struct TransitSpec
{
    int from;
    int to;
    float duration = 0.5f;
    int flags = 8;
    // Applies only while syncEvents is false; otherwise description() writes 403 whatever stands
    // here.
    int type = 402;
    int reverseControl = -1; // a bool control parameter node, or none
    std::string extra{};     // more "transit" fields, each with a leading comma
    bool syncEvents = false; // measured in sync events (duration in events)
};

// Tests fill the first fields by position, as in {machine, transits}, so new fields belong at the
// end and need a default.
struct Spec
{
    std::string machine; // the "stateMachine" object
    std::vector<TransitSpec> transits;
    int machineFlags = 0;
    // The node comes after all transitions: with two of them it is node 9, and that is the number
    // to give as reverseControl.
    bool withReverseControl = false; // node 7 + transits.size(): a bool control parameter
    std::string node2{}; // when given, node 2's whole JSON instead of the state machine
    int sourceFlags = 0;  // the three sources' node flags (0x820: each a behaviour)
};

// Builds the text in pieces: the sources, the transitions, the optional bool parameter and node 2,
// then the network around them and last the rig, the map and the clips. The numbers in the pieces
// are positions in the tables of the network, so a table entry cannot be moved without changing
// its users.
inline std::string description(const Spec& spec)
{
    auto source = [&spec](int animation) {
        return R"({"type": 104, "parent": 2, "flags": )" + std::to_string(spec.sourceFlags) + R"(, "queuingTable": 4,
          "deleteInstance": "nodeShareDeleteInstanceNoChildren",
          "updateConnections": "nodeShareUpdateConnectionsNULL",
          "findGeneratingNode": "nodeAnimSyncEventsFindGeneratingNodeForSemantic",
          "attribs": [{"bool": true},
            {"sourceAnim": {"animation": )" + std::to_string(animation) + R"(, "rigToAnimMap": 300, "format": "asa",
                            "duration": 1.0}},
            {"sourceEventTracks": {}}]})";
    };
    std::string machineChildren = "3, 4, 5";
    std::string transits;
    for (size_t i = 0; i < spec.transits.size(); ++i)
    {
        const TransitSpec& t = spec.transits[i];
        // Each transition is a child of the machine as well, listed after the three sources; two
        // transitions give "3, 4, 5, 7, 8".
        machineChildren += ", " + std::to_string(7 + i);
        std::string reverse;
        // The pair is a node and its output pin, and the parameter node has the single pin 0.
        if (t.reverseControl >= 0)
            reverse = R"(, "reverseControl": [)" + std::to_string(t.reverseControl) + ", 0]";
        const std::string kind = t.syncEvents ? "TransitSyncEvents" : "Transit";
        // The kind completes the function names, for instance
        // nodeTransitSyncEventsUpdateConnections. A transition in sync events also uses queuing
        // table 5 instead of 3 and appends two attributes; they must stay in this order because
        // the lookup table for type 403 reads the matching mode from attribute 1 and the loop flag
        // from attribute 2.
        transits += R"(,
        {"type": )" + std::to_string(t.syncEvents ? 403 : t.type) + R"(, "flags": )" + std::to_string(t.flags) +
                    R"(, "parent": 2, "children": [)" + std::to_string(t.from) + ", " + std::to_string(t.to) +
                    R"(], "queuingTable": )" + (t.syncEvents ? "5" : "3") + R"(,
          "deleteInstance": "nodeTransitDeleteInstance", "updateConnections": "node)" + kind +
                    R"(UpdateConnections",
          "findGeneratingNode": "node)" + kind + R"(FindGeneratingNodeForSemantic",
          "attribs": [{")" + (t.syncEvents ? "transitSyncEvents" : "transit") + R"(": {"duration": )" +
                    std::to_string(t.duration) + reverse + t.extra + "}}" +
                    (t.syncEvents ? R"(, {"uint": 0}, {"bool": true})" : "") + "]}";
    }
    std::string extra;
    if (spec.withReverseControl)
        extra = R"(,
        {"type": 21, "parent": 0, "outputCPPins": 1, "queuingTable": 0, "outputCPTable": 0,
         "deleteInstance": "nodeShareDeleteInstanceNULL", "updateConnections": "nodeShareUpdateConnectionsNULL",
         "initInstance": "nodeControlParamBoolInitInstance", "attribs": [{"bool": false}]})";
    // A given node2 replaces the machine's text completely, so machine, machineFlags and the child
    // list have no effect then. The transitions are still written as nodes.
    const std::string machineNode = !spec.node2.empty() ? spec.node2 : R"({"type": 10, "flags": )" +
        std::to_string(spec.machineFlags) + R"(, "parent": 1, "children": [)" + machineChildren +
        R"(], "queuingTable": 2,
         "initInstance": "nodeStateMachineInitInstance",
         "deleteInstance": "nodeStateMachineDeleteInstance",
         "updateConnections": "nodeStateMachineUpdateConnections",
         "findGeneratingNode": "nodeStateMachineFindGeneratingNodeForSemantic",
         "messageHandler": "nodeStateMachineHandleMessages",
         "attribs": [{"stateMachine": )" + spec.machine + R"(}]})";
    // A node's "queuingTable" is an index into the first list, counted from 0: table 2 serves the
    // machine, table 4 the sources. The lookup tables give, for each node type, the position of a
    // meaning in the node's "attribs". The network refers to the rig by ID 100, and the sources to
    // the map by ID 300.
    const std::string network = R"({"id": 1, "networkDef": {
      "queuingTables": [
        {"CHARACTER_CONTROLLER_UPDATED": "nodeNetworkQueueUpdateCharacterController",
         "PHYSICS_UPDATED": "nodeNetworkQueueUpdatePhysics",
         "ROOT_UPDATED": "nodeNetworkQueueUpdateRoot",
         "MERGED_PHYSICS_RIG_TRANSFORM_BUFFER": "nodeNetworkQueueMergePhysicsRigTransformBuffer"},
        {"UPDATE_TIME_POS": "queuePassThroughChild0", "TRANSFORM_BUFFER": "testQueueTransformsAfterRoot",
         "TRAJECTORY_DELTA_TRANSFORM": "queuePassThroughChild0", "SAMPLED_EVENTS_BUFFER": "queuePassThroughChild0"},
        {"UPDATE_TIME_POS": "stateMachineNodeQueuePassThrough",
         "TRANSFORM_BUFFER": "stateMachineNodeQueuePassThrough",
         "SAMPLED_EVENTS_BUFFER": "stateMachineNodeQueuePassThrough"},
        {"UPDATE_TIME_POS": "nodeTransitQueueUpdateTimePos", "CP_FLOAT": "nodeTransitQueueUpdateTimePos",
         "TRANSFORM_BUFFER": "nodeTransitQueueTransformBuffs",
         "TRAJECTORY_DELTA_T_MINUS_ONE": "nodeTransitQueueDeadBlendCacheState"},
        {"UPDATE_SYNC_EVENT_POS": "nodeAnimSyncEventsQueueTimePosDynamicSyncTrack",
         "TIME_POS": "nodeAnimSyncEventsQueueTimePosDynamicSyncTrack",
         "ANIM_SAMPLE_POS": "nodeAnimSyncEventsQueueTimePosDynamicSyncTrack",
         "FRACTION_POS": "nodeAnimSyncEventsQueueTimePosDynamicSyncTrack",
         "LOOPED_ON_UPDATE": "nodeAnimSyncEventsQueueTimePosDynamicSyncTrack",
         "TRANSFORM_BUFFER": "nodeAnimSyncEventsQueueSampleTransformsFromAnimSource",
         "SYNC_EVENT_TRACK": "nodeAnimSyncEventsQueueSyncEventTrack",
         "SAMPLED_EVENTS_BUFFER": "nodeAnimSyncEventsQueueSampledEventsBufferDynamicSyncTrack",
         "DURATION_EVENT_TRACK_SET": "nodeAnimSyncEventsQueueDurationEventsTrackSetDynamicSyncTrack"},
        {"UPDATE_TIME_POS": "nodeTransitSyncEventsQueueUpdateTimePos",
         "UPDATE_SYNC_EVENT_POS": "nodeTransitSyncEventsQueueUpdateTimePos",
         "TIME_POS": "nodeTransitSyncEventsQueueUpdateTimePos",
         "FRACTION_POS": "nodeTransitSyncEventsQueueUpdateTimePos",
         "CP_FLOAT": "nodeTransitSyncEventsQueueUpdateTimePos",
         "NODE_SPECIFIC_STATE": "nodeTransitSyncEventsQueueUpdateTimePos",
         "SYNC_EVENT_TRACK": "nodeTransitSyncEventsQueueSyncEventTrack",
         "TRANSFORM_BUFFER": "nodeTransitSyncEventsQueueTransformBuffs",
         "SAMPLED_EVENTS_BUFFER": "nodeTransitSyncEventsQueueSampledEventsBuffers",
         "DURATION_EVENT_TRACK_SET": "nodeTransitSyncEventsQueueBlend2DurationEventTrackSets",
         "TRAJECTORY_DELTA_T_MINUS_ONE": "nodeTransitQueueDeadBlendCacheState"}],
      "outputCPTables": [[]],
      "semanticLookupTables": [
        {"nodeType": 9, "animSetStride": 1, "entries": {"RIG": 0}},
        {"nodeType": 1, "entries": {}},
        {"nodeType": 10, "entries": {"NODE_SPECIFIC_DEF": 0}},
        {"nodeType": 400, "entries": {"NODE_SPECIFIC_DEF": 0}},
        {"nodeType": 402, "entries": {"NODE_SPECIFIC_DEF": 0}},
        {"nodeType": 403, "entries": {"NODE_SPECIFIC_DEF": 0, "DURATION_EVENT_MATCHING_OP": 1, "LOOP": 2}},
        {"nodeType": 104, "animSetStride": 2, "entries": {"LOOP": 0, "SOURCE_ANIM": 1, "SOURCE_EVENT_TRACKS": 2}},
        {"nodeType": 20, "entries": {"CP_FLOAT": 0}},
        {"nodeType": 21, "entries": {"CP_BOOL": 0}},
        {"nodeType": 133, "entries": {"CP_BOOL": 0}},
        {"nodeType": 134, "entries": {"CHILD_NODE_WEIGHTS": 0, "NODE_SPECIFIC_DEF": 1}}],
      "nodes": [
        {"type": 9, "children": [1], "queuingTable": 0, "deleteInstance": "nodeNetworkDeleteInstance",
         "updateConnections": "nodeShareUpdateConnectionsChildren",
         "findGeneratingNode": "nodeNetworkFindGeneratingNodeForSemantic",
         "attribs": [{"objectRef": {"type": 21, "id": 100}}]},
        {"type": 1, "parent": 0, "flags": 272, "children": [2], "queuingTable": 1,
         "deleteInstance": "nodeShareDeleteInstanceWithChildren",
         "updateConnections": "nodeShareUpdateConnectionsChildren",
         "findGeneratingNode": "filterNodeFindGeneratingNodeForSemantic"},
        )" + machineNode + R"(,
        )" + source(42) + ",\n" + source(43) + ",\n" + source(44) + R"(,
        {"type": 20, "parent": 0, "outputCPPins": 1, "queuingTable": 0, "outputCPTable": 0,
         "deleteInstance": "nodeShareDeleteInstanceNULL", "updateConnections": "nodeShareUpdateConnectionsNULL",
         "initInstance": "nodeControlParamFloatInitInstance", "attribs": [{"float": 1.0}]})" +
                                transits + extra + R"(],
      "stateMachineNodes": [2],
      "messageNames": [{"id": 0, "name": "M1"}, {"id": 1, "name": "M2"}],
      "distributors": [[2], [2]]}})";
    // The map pairs bone 1 with clip channel 0 and bone 2 with channel 1; bone 0, the trajectory,
    // has no channel. Clips are listed in the order A, B, C, matching animations 42, 43 and 44 of
    // the sources.
    return R"({"assets": [
      {"id": 100, "rig": {"parents": [-1, 0, 1], "trajectoryBone": 0, "rootBone": 1,
        "boneNames": ["Trajectory", "Hips", "Spine"],
        "bindPose": [{"position": [0, 0, 0], "attitude": [0, 0, 0, 1]},
                     {"position": [0, 1, 0], "attitude": [0, 0, 0, 1]},
                     {"position": [0, 0.3, 0], "attitude": [0, 0, 0, 1]}]}},
      {"id": 300, "rigToAnimMap": {"rigChannels": 3, "entries": [[1, 0], [2, 1]]}},
      )" + network + R"(],
      "clips": [)" + clipJson("a.asa", 1.0f, 0.0f) + ", " + clipJson("b.asa", 2.0f, 0.5f) + ", " +
           clipJson("c.asa", 3.0f, 1.0f) + "]}";
}

// An eighth is exact in binary, so eight steps add up to exactly 1 s and four to the default
// transition of 0.5 s, with no rounding error that could shift a change by a frame.
constexpr float kStep = 0.125f;
// These two are positions in the "nodes" list of description() and must follow any change there.
constexpr uint16_t kMachine = 2;
constexpr uint16_t kSpeed = 6;

// Holds the runtime for one test. Every pointer starts null and is set as build() gets to it, so
// TearDown() can tell how far a build came.
class StateMachineNetwork : public testing::Test
{
protected:
    // Builds and creates the network; false (with a failure) when the
    // description or an asset is refused.
    void build(const Spec& spec)
    {
        KR::Manager::initLibrary();
        // Queuing table 1 names this function in the JSON, so it is registered under that very
        // name before the bundle is loaded.
        KR::Manager::registerQueuingFn(queueTransformsAfterRoot, "testQueueTransformsAfterRoot");
        KR::Manager::allocateSemanticTables();
        dispatcher = KR::DispatcherBasic::create();
        KR::registerCoreTasks(dispatcher);
        KR::registerCoreAttribSemanticsWithNames();
        // 42 is the animation number of source A in description(); the two must change together.
        bundle.serveClips(42);
        // Set before the first assertion: when one of them leaves build() early, TearDown() still
        // shuts the library down.
        running = true;

        std::string error;
        ASSERT_TRUE(bundle.load(description(spec), error)) << error;
        ASSERT_EQ(bundle.clipCount(), 3u);
        // 1 is the ID that description() gives the network asset.
        def = static_cast<KR::NetworkDef*>(KR::Manager::findObjectByID(1));
        ASSERT_NE(def, nullptr);
        ASSERT_TRUE(def->loadAnimationsForAnimSet(0));
        temp = QMP::FastHeapAllocator::create(512 * 1024);
        persistent = QMP::FreelistMemoryAllocator::create();
        net = KR::Network::create(def, dispatcher, temp, persistent, nullptr);
        // Node 1 sits directly above node 2, so its transform buffer carries the pose of whatever
        // the machine plays. The access is requested here once because runFrame() reads the pose
        // after each update has finished.
        net->addPostUpdateAccess(1, KR::ATTRIB_SEMANTIC_TRANSFORM_BUFFER, 3, true);
    }
    // Takes things down against the order of build(): the network goes first, as it was created on
    // the definition, the dispatcher and both allocators, and the library last. The bundle member
    // is destroyed only after this, with the test object.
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
        if (running)
            KR::Manager::termLibrary();
    }

    void runFrame()
    {
        net->startUpdate(kStep, false, true, true, wantSampledEvents);
        int state = -1;
        // One update may take several calls; 0 means that it is complete. The start value -1
        // ensures at least one call, and the limit of 8 turns an update that never completes into
        // a failure instead of an endless loop.
        for (int i = 0; i < 8 && state != 0; ++i)
            state = net->update(nullptr);
        ASSERT_EQ(state, 0);
        const QMP::DataBuffer* pose = net->getRootTransformsWithBindPoseFill();
        ASSERT_NE(pose, nullptr);
        // The heights are copied into members because the allocator is reset below. Channel
        // numbers here are bone numbers: 1 is the hips, 2 the spine.
        hipsY = pose->getPosQuatChannelPos(1)->y;
        spineZ = pose->getPosQuatChannelPos(2)->z;
        // Frees all temporary memory of the frame at once, so it does not pile up over a long run.
        // No pointer into it may be kept for the next frame.
        temp->reset();
    }
    // How many state machines took it.
    uint32_t sendRequest(const char* name, bool status)
    {
        KR::Message message{};
        message.m_id = def->getMessageIDFromMessageName(name);
        message.m_type = KR::kMessageTypeRequest;
        // 1 raises the request and 0 takes it back: raising and clearing "M1" between two frames
        // leaves the machine where it was.
        message.m_status = status ? 1 : 0;
        return net->sendMessageToNodes(&message);
    }
    void setSpeed(float speed)
    {
        // Writes straight into the output pin of node 6, so the value holds until the next call.
        // The cast relies on that node being a float parameter.
        static_cast<KR::AttribDataFloat*>(net->getOutputCPPin(kSpeed, 0)->m_attribDataHandle.m_attribData)->m_value =
            speed;
    }
    // An index into the machine's "states", not a node number: in a machine that lists node 7
    // third, the running transition is state 2 while activeChild() answers 7.
    int32_t activeState() const { return KR::StateMachine::getInstance(net, kMachine)->m_activeStateID; }
    uint16_t activeChild() const { return net->getActiveChildNodeID(kMachine, 0); }

    KinetraTools::LoadedBundle bundle;
    bool running = false;
    KR::Dispatcher* dispatcher = nullptr;
    KR::NetworkDef* def = nullptr;
    QMP::FastHeapAllocator* temp = nullptr;
    QMP::FreelistMemoryAllocator* persistent = nullptr;
    KR::Network* net = nullptr;
    float hipsY = 0.0f;
    float spineZ = 0.0f;
    // Handed to startUpdate() on each frame, so a test sets it before the runFrame() it is meant
    // for.
    bool wantSampledEvents = false;
};

} // namespace state_machine_fixture
