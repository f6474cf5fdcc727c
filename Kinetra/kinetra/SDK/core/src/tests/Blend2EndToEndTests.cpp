// Two clips under a Blend2 node whose weight a control parameter drives, in a
// network written from a JSON description, played through the host
// protocol:
//   node 0 the network node; node 1 "Output" (the pose after the root update);
//   node 2 "Blend" (Blend2 or Blend2Opt, children 3 and 4, weight from node 5);
//   nodes 3 "A" and 4 "B" animation sources; node 5 "Weight" a float control
//   parameter.
// At weight 0 the pose is clip A's, at 1 clip B's: within 2e-6 per component
// through the blend, exactly where the Opt node passes the child through.

#include "AssetWriter.h"
#include "LoadedBundle.h"
#include "QueueAfterRoot.h"

#include "KR/AnimRigDef.h"
#include "KR/AnimSource.h"
#include "KR/AttribDataTypes.h"
#include "KR/AttribSemantics.h"
#include "KR/CoreRegistration.h"
#include "KR/Dispatcher.h"
#include "KR/Manager.h"
#include "KR/Network.h"
#include "KR/NetworkDef.h"
#include "KR/PlaybackPos.h"
#include "KR/RigToAnimMap.h"
#include "KR/SimpleBundleReader.h"
#include "KR/Task.h"
#include "KR/TaskQueue.h"
#include "QMP/DataBuffer.h"
#include "QMP/FastHeapAllocator.h"
#include "QMP/FreelistMemoryAllocator.h"
#include "QMP/HeapAllocator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

namespace {

using KinetraTools::queueTransformsAfterRoot;

// Clip A: bone 1 rises and turns about y; clip B: bone 1 slides along x and
// turns about x; bone 2 keeps its default in A and moves in B.
std::string clipJson(const char* file, bool second, int frames = 11)
{
    // Each loop pass adds one key to every list, and the lists are spliced into the clip's JSON at
    // the end. Keys lie 0.1 s apart (sampleFrequency 10), so n frames span (n - 1) / 10 seconds:
    // 11 frames last 1 s, 21 frames last 2 s.
    std::string positions1, attitudes1, positions2;
    for (int f = 0; f < frames; ++f)
    {
        // The attitudes are x, y, z, w quaternions, so sine and cosine take half the rotation
        // angle. Clip A uses a * 0.5 and turns 0.1 rad per frame; clip B uses a * 0.7 and so turns
        // 0.14 rad per frame. At frame 10 that makes 1.0 and 1.4 rad.
        const float a = 0.1f * f;
        char buffer[256];
        if (!second)
            std::snprintf(buffer, sizeof(buffer), "[0, %g, 0]", 1.0 + 0.05 * f);
        else
            std::snprintf(buffer, sizeof(buffer), "[%g, 1, 0]", 0.1 * f);
        // The separator goes before every key but the first, so the list has no trailing comma,
        // which JSON does not allow.
        positions1 += std::string(f ? ", " : "") + buffer;
        if (!second)
            std::snprintf(buffer, sizeof(buffer), "[0, %.9g, 0, %.9g]", std::sin(a * 0.5f), std::cos(a * 0.5f));
        else
            std::snprintf(buffer, sizeof(buffer), "[%.9g, 0, 0, %.9g]", std::sin(a * 0.7f), std::cos(a * 0.7f));
        attitudes1 += std::string(f ? ", " : "") + buffer;
        std::snprintf(buffer, sizeof(buffer), "[0, %g, %g]", 0.3, 0.02 * f);
        positions2 += std::string(f ? ", " : "") + buffer;
    }
    // Clip A gives bone 2 a single constant position, equal to its bind pose. Clip B keeps the
    // same y but moves z by 0.02 per frame, so the two clips can be told apart on this bone too.
    std::string channel2 = second ? R"({"positions": [)" + positions2 + "]}" : R"({"defaultPosition": [0, 0.3, 0]})";
    // The clip has two channels, not three: channel 0 drives rig bone 1 and channel 1 drives rig
    // bone 2, as the entries of the rigToAnimMap in description() say. Bone 0, the trajectory, has
    // no channel here, so the tests compare from channel 1 on.
    return std::string(R"({"file": ")") + file + R"(", "format": "asa", "sampleFrequency": 10, "frames": )" +
           std::to_string(frames) + R"(,
        "channels": [{"positions": [)" + positions1 + R"(], "attitudes": [)" + attitudes1 + "]}, " + channel2 + "]}";
}

// `syncEvents`: node 2 is a sync-events Blend2 that owns its children's
// time; clip B (node 4) then lasts 2 seconds.
std::string networkJson(bool opt, bool syncEvents = false)
{
    // This name reaches the JSON only without syncEvents; the sync-events table below names its
    // own transform function.
    const std::string blendQueue = opt ? "nodeBlend2OptQueueBlend2TransformBuffsInterpAttInterpPos"
                                       : "nodeBlend2QueueBlend2TransformBuffsInterpAttInterpPos";
    // syncEvents is tested first, so it wins over opt when both are set.
    const std::string blendUpdate = syncEvents ? "nodeBlend2SyncEventsUpdateConnectionsControlParam0"
                                    : opt      ? "nodeBlend2OptUpdateConnectionsInterp"
                                               : "nodeBlend2UpdateConnections";
    const std::string blendFind =
        syncEvents ? "nodeBlend2SyncEventsFindGeneratingNodeForSemantic" : "nodeBlend2FindGeneratingNodeForSemantic";
    // This whole object takes the place of queuing table 2. In the ordinary table the time request
    // goes straight to child 0, while here the blend node answers the time, fraction and event
    // requests itself, which lets it set the pace of both children.
    const std::string syncEventsTable = R"({"UPDATE_TIME_POS": "nodeBlend2SyncEventsQueueTimePos",
         "UPDATE_SYNC_EVENT_POS": "nodeBlend2SyncEventsQueueTimePos", "TIME_POS": "nodeBlend2SyncEventsQueueTimePos",
         "FRACTION_POS": "nodeBlend2SyncEventsQueueTimePos",
         "SYNC_EVENT_TRACK": "nodeBlend2SyncEventsQueueSyncEventTrackControlParam0",
         "DURATION_EVENT_TRACK_SET": "nodeBlend2SyncEventsQueueBlend2DurationEventTrackSetsControlParam0",
         "SAMPLED_EVENTS_BUFFER": "nodeBlend2SyncEventsQueueSampledEventsBuffers",
         "TRANSFORM_BUFFER": "nodeBlend2QueueBlend2TransformBuffsInterpAttInterpPos"})";
    // Makes one animation source node. The animation ids 42 and 43 have to agree with
    // serveClips(42) in SetUp and with the order of the clips in description().
    auto source = [syncEvents](int animation, int parent) {
        // The duration is stated here apart from the clip's key count, and the two must agree: 1.0
        // goes with 11 frames and 2.0 with the 21 frames that description() asks for. Change them
        // together.
        const char* duration = syncEvents && animation == 43 ? "2.0" : "1.0";
        return R"({"type": 104, "parent": )" + std::to_string(parent) + R"(, "queuingTable": 3,
          "deleteInstance": "nodeShareDeleteInstanceNoChildren",
          "updateConnections": "nodeShareUpdateConnectionsNULL",
          "findGeneratingNode": "nodeAnimSyncEventsFindGeneratingNodeForSemantic",
          "attribs": [{"bool": true},
            {"sourceAnim": {"animation": )" + std::to_string(animation) + R"(, "rigToAnimMap": 300, "format": "asa",
                            "duration": )" + duration + R"(}},
            {"sourceEventTracks": {}}]})";
    };
    // References in this text go by position. A node's place in "nodes" is the id used by
    // "children", "parent" and "inputCPs"; "queuingTable" indexes the list of tables; the lookup
    // entries index a node's "attribs", so for type 104 SOURCE_ANIM 1 is the second attribute.
    // Inserting a node or table in the middle shifts all later references. The weight's initial
    // 0.25 is not seen by the tests, which call setWeight before each frame.
    return R"({"id": 1, "networkDef": {
      "queuingTables": [
        {"CHARACTER_CONTROLLER_UPDATED": "nodeNetworkQueueUpdateCharacterController",
         "PHYSICS_UPDATED": "nodeNetworkQueueUpdatePhysics",
         "ROOT_UPDATED": "nodeNetworkQueueUpdateRoot",
         "MERGED_PHYSICS_RIG_TRANSFORM_BUFFER": "nodeNetworkQueueMergePhysicsRigTransformBuffer"},
        {"UPDATE_TIME_POS": "queuePassThroughChild0", "TRANSFORM_BUFFER": "testQueueTransformsAfterRoot",
         "TRAJECTORY_DELTA_TRANSFORM": "queuePassThroughChild0"},
        )" + (syncEvents ? syncEventsTable : R"({"UPDATE_TIME_POS": "queuePassThroughChild0", "TRANSFORM_BUFFER": ")" +
           blendQueue + R"("})") + R"(,
        {"UPDATE_SYNC_EVENT_POS": "nodeAnimSyncEventsQueueTimePosDynamicSyncTrack",
         "TIME_POS": "nodeAnimSyncEventsQueueTimePosDynamicSyncTrack",
         "ANIM_SAMPLE_POS": "nodeAnimSyncEventsQueueTimePosDynamicSyncTrack",
         "FRACTION_POS": "nodeAnimSyncEventsQueueTimePosDynamicSyncTrack",
         "LOOPED_ON_UPDATE": "nodeAnimSyncEventsQueueTimePosDynamicSyncTrack",
         "TRANSFORM_BUFFER": "nodeAnimSyncEventsQueueSampleTransformsFromAnimSource",
         "SYNC_EVENT_TRACK": "nodeAnimSyncEventsQueueSyncEventTrack",
         "DURATION_EVENT_TRACK_SET": "nodeAnimSyncEventsQueueDurationEventsTrackSetDynamicSyncTrack",
         "SAMPLED_EVENTS_BUFFER": "nodeAnimSyncEventsQueueSampledEventsBufferDynamicSyncTrack"}],
      "outputCPTables": [[]],
      "semanticLookupTables": [
        {"nodeType": 9, "animSetStride": 1, "entries": {"RIG": 0}},
        {"nodeType": 1, "entries": {}},
        {"nodeType": 107, "entries": {"CHILD_NODE_WEIGHTS": 0, "LOOP": 1, "START_SYNC_EVENT_INDEX": 2,
                                      "DURATION_EVENT_MATCHING_OP": 3}},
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
        {"type": 107, "parent": 1, "children": [3, 4], "inputCPs": [[5, 0]], "queuingTable": 2,
         "deleteInstance": "nodeShareDeleteInstanceWithChildren", "updateConnections": ")" +
           blendUpdate + R"(",
         "findGeneratingNode": ")" + blendFind + R"(",
         "attribs": [{"floatArray": [0, 1]}, {"bool": true}, {"uint": 0}, {"uint": 0}]},
        )" + source(42, 2) + ",\n" + source(43, 2) + R"(,
        {"type": 20, "parent": 0, "outputCPPins": 1, "queuingTable": 0, "outputCPTable": 0,
         "deleteInstance": "nodeShareDeleteInstanceNULL", "updateConnections": "nodeShareUpdateConnectionsNULL",
         "initInstance": "nodeControlParamFloatInitInstance", "attribs": [{"float": 0.25}]}],
      "nodeNames": [{"id": 0, "name": "Network"}, {"id": 1, "name": "Output"}, {"id": 2, "name": "Blend"},
                    {"id": 3, "name": "A"}, {"id": 4, "name": "B"}, {"id": 5, "name": "Weight"}]}})";
}

// Joins the rig (100), the map (300), the network (1) and both clips. SetUp and sampleClip look
// the assets up by these ids. Clip order matters as well: clip(0) is A and clip(1) is B.
// PoseUtilitiesNetwork searches this text for the "networkDef" key and for the exact line break
// and spaces before "clips", so a change of layout here must be carried over there.
std::string description(bool opt, bool syncEvents = false)
{
    return R"({"assets": [
      {"id": 100, "rig": {"parents": [-1, 0, 1], "trajectoryBone": 0, "rootBone": 1,
        "boneNames": ["Trajectory", "Hips", "Spine"],
        "bindPose": [{"position": [0, 0, 0], "attitude": [0, 0, 0, 1]},
                     {"position": [0, 1, 0], "attitude": [0, 0, 0, 1]},
                     {"position": [0, 0.3, 0], "attitude": [0, 0, 0, 1]}]}},
      {"id": 300, "rigToAnimMap": {"rigChannels": 3, "entries": [[1, 0], [2, 1]]}},
      )" + networkJson(opt, syncEvents) + R"(],
      "clips": [)" + clipJson("a.asa", false) + ", " + clipJson("b.asa", true, syncEvents ? 21 : 11) + "]}";
}

// Builds the library, the network and its allocators afresh for each test. The bool parameter
// picks the Opt form of the blend. Derived fixtures used with TEST_F have no parameter, so they
// must override describe() without calling GetParam(), which fails when no parameter is set.
class Blend2EndToEnd : public testing::TestWithParam<bool>
{
protected:
    // Called from SetUp and not from a constructor, so a derived fixture's override takes effect.
    virtual std::string describe() { return description(GetParam()); }

    void SetUp() override
    {
        // The library comes up before anything else is registered or created. The test's queuing
        // function must be registered under this exact name before the bundle is loaded, because
        // queuing table 1 refers to it by that string.
        KR::Manager::initLibrary();
        KR::Manager::registerQueuingFn(queueTransformsAfterRoot, "testQueueTransformsAfterRoot");
        KR::Manager::allocateSemanticTables();
        dispatcher = KR::DispatcherBasic::create();
        KR::registerCoreTasks(dispatcher);
        KR::registerCoreAttribSemanticsWithNames();
        // Set before load so that the clips answer to the ids the source nodes carry: 42 for the
        // first, 43 for the second.
        bundle.serveClips(42);

        std::string error;
        // A failed ASSERT leaves SetUp at once and the test body is skipped, but TearDown still
        // runs.
        ASSERT_TRUE(bundle.load(describe(), error)) << error;
        ASSERT_EQ(bundle.clipCount(), 2u);
        def = static_cast<KR::NetworkDef*>(KR::Manager::findObjectByID(1));
        ASSERT_NE(def, nullptr);
        // Paired with unloadAnimationsForAnimSet(0) in TearDown.
        ASSERT_TRUE(def->loadAnimationsForAnimSet(0));
        // Scratch memory for a single frame; runFrame resets it after each completed update. The
        // persistent allocator next to it is not reset between frames.
        temp = QMP::FastHeapAllocator::create(512 * 1024);
        persistent = QMP::FreelistMemoryAllocator::create();
        net = KR::Network::create(def, dispatcher, temp, persistent, nullptr);
        // Asks for access to the transform buffer of node 1 after the update, since the tests read
        // the pose once runFrame has returned.
        net->addPostUpdateAccess(1, KR::ATTRIB_SEMANTIC_TRANSFORM_BUFFER, 3, true);
    }
    void TearDown() override
    {
        // Teardown goes backwards through SetUp: the network first, as it was created with the
        // definition, the dispatcher and both allocators, and the library last. The null checks
        // cover a SetUp that stopped at an ASSERT before net or def was set.
        if (net)
            net->destroy();
        if (def)
            def->unloadAnimationsForAnimSet(0);
        QMP::FreelistMemoryAllocator::destroy(persistent);
        QMP::FastHeapAllocator::destroy(temp);
        dispatcher->destroy();
        KR::Manager::termLibrary();
    }

    void setWeight(float w)
    {
        // Writes straight into output pin 0 of node 5, the pin that the blend's "inputCPs" entry
        // [5, 0] names. The value stays until the next write, so set it before the runFrame it is
        // meant for. The cast is unchecked and needs a network whose node 5 is a float control
        // parameter; the one in PoseUtilitiesNetwork has no node 5.
        static_cast<KR::AttribDataFloat*>(net->getOutputCPPin(5, 0)->m_attribDataHandle.m_attribData)->m_value = w;
    }
    void runFrame(float step)
    {
        // One frame is a startUpdate followed by update calls until one returns 0. A frame may
        // need several calls, and the limit of 8 turns an update that does not finish into a test
        // failure instead of an endless loop. The initial -1 makes sure that update is called at
        // least once.
        net->startUpdate(step, false, true, true, false);
        int state = -1;
        for (int i = 0; i < 8 && state != 0; ++i)
            state = net->update(nullptr);
        ASSERT_EQ(state, 0);
        // Reached only when the update has finished, so scratch memory is not pulled from under a
        // frame in progress.
        temp->reset();
    }
    // The clip's own sample of bones 1 and 2 at `time`.
    void sampleClip(const KinetraTools::AlignedBytes& clip, float time, QMP::DataBuffer* out)
    {
        // Uses the same rig and map ids as the source nodes, so the reference pose has the same
        // channel layout as the network's pose. The buffer passed in must have room for the rig's
        // 3 channels.
        const auto* rig = static_cast<const KR::AnimRigDef*>(KR::Manager::findObjectByID(100));
        const auto* map = static_cast<const KR::RigToAnimMap*>(KR::Manager::findObjectByID(300));
        // The clip's bytes are read in place as an animation source, hence the aligned byte type
        // of the parameter. Sampling here bypasses the network entirely, which makes it an
        // independent reference.
        reinterpret_cast<const KR::AnimSourceBase*>(clip.data())->sampleTransforms(time, rig, map, 0, nullptr, out,
                                                                                nullptr);
    }

    // As a member it is destroyed after TearDown, so it outlives the network and the library
    // shutdown.
    KinetraTools::LoadedBundle bundle;
    KR::Dispatcher* dispatcher = nullptr;
    KR::NetworkDef* def = nullptr;
    QMP::FastHeapAllocator* temp = nullptr;
    QMP::FreelistMemoryAllocator* persistent = nullptr;
    KR::Network* net = nullptr;
};

// Every frame of the sweep is checked for finite values, but only the first and last are compared
// with a clip, since only there does the pose belong to a single clip.
TEST_P(Blend2EndToEnd, WeightSweepEndsOnEachClip)
{
    const bool opt = GetParam();
    QMP::HeapAllocator heap;
    // Three channels, one per rig bone. The buffer comes from the local heap and goes back to it
    // at the end of the test.
    QMP::DataBuffer* expected =
        QMP::DataBuffer::createPosQuat(heap, QMP::DataBuffer::getPosQuatMemoryRequirements(3), 3);
    constexpr float kStep = 1.0f / 30.0f;
    for (int frame = 0; frame < 30; ++frame)
    {
        // Dividing by 29 and not by 30 makes the ends exact: frame 0 gives 0 and frame 29 gives 29
        // / 29 = 1. The Opt comparison without tolerance relies on that.
        const float w = float(frame) / 29.0f;
        setWeight(w);
        runFrame(kStep);
        const QMP::DataBuffer* pose = net->getRootTransformsWithBindPoseFill();
        ASSERT_NE(pose, nullptr) << frame;
        for (uint32_t c = 1; c < 3; ++c)
        {
            ASSERT_TRUE(std::isfinite(pose->getPosQuatChannelPos(c)->x)) << frame;
            ASSERT_TRUE(std::isfinite(pose->getPosQuatChannelQuat(c)->w)) << frame;
        }
        if (frame != 0 && frame != 29)
            continue;
        // Under the Opt node clip B starts one frame late: at weight 0 only A
        // is active, so B's time runs from frame 1.
        const int framesPlayed = frame == 29 && opt ? frame : frame + 1;
        // Adding kStep repeatedly gathers the same float rounding as the playback does; a single
        // multiplication could differ in the last bits, which the exact comparison would catch.
        float time = 0.0f; // summed step by step, as the clip's own time is
        for (int i = 0; i < framesPlayed; ++i)
            time += kStep;
        // In the plain form frame 29 has played 30 steps, about 1.0 s, so the time wraps to about
        // 0 and clip B is compared near its start. The sum may fall just short of 1, and max keeps
        // the wrapped time from going negative. In the Opt form 29 steps give about 0.967 s and
        // nothing wraps.
        if (time >= 1.0f - 1e-4f) // the loop wraps within 1e-4 of its end
            time = std::max(0.0f, time - 1.0f);
        sampleClip(frame == 0 ? bundle.clip(0) : bundle.clip(1), time, expected);
        // With a tolerance of 0, EXPECT_NEAR passes only when the values are equal.
        const float tolerance = opt ? 0.0f : 2e-6f;
        for (uint32_t c = 1; c < 3; ++c)
        {
            SCOPED_TRACE(testing::Message() << "frame " << frame << " channel " << c);
            const QMP::Vector3& p = *pose->getPosQuatChannelPos(c);
            const QMP::Vector3& e = *expected->getPosQuatChannelPos(c);
            EXPECT_NEAR(p.x, e.x, tolerance);
            EXPECT_NEAR(p.y, e.y, tolerance);
            EXPECT_NEAR(p.z, e.z, tolerance);
            // Compared component by component, so the sign counts: q and -q are the same rotation
            // but would fail here.
            const QMP::Quat& q = *pose->getPosQuatChannelQuat(c);
            const QMP::Quat& r = *expected->getPosQuatChannelQuat(c);
            EXPECT_NEAR(q.x, r.x, tolerance);
            EXPECT_NEAR(q.y, r.y, tolerance);
            EXPECT_NEAR(q.z, r.z, tolerance);
            EXPECT_NEAR(q.w, r.w, tolerance);
        }
    }
    heap.free(expected);
}

// The sync-events form: clip A lasts 1 s, clip B 2 s; the node's track
// lasts their blend, and both children move through their clips at the same
// fraction per frame.
class Blend2SyncEvents : public Blend2EndToEnd
{
protected:
    // Plain blend functions with the sync-events table, and clip B written with 21 frames.
    std::string describe() override { return description(false, true); }
    float fractionOf(uint16_t node)
    {
        // Looks up the playback fraction that the given node produced for the current frame, so
        // call it after runFrame and before the next one.
        const KR::NodeBinEntry* entry = net->getAttribDataNodeBinEntry(KR::ATTRIB_SEMANTIC_FRACTION_POS, node,
                                                                       KR::kAnyTarget, net->getCurrentFrameNo());
        // EXPECT is used because ASSERT cannot return from a function with a result. The -1
        // returned for a missing entry lies outside the fractions the test expects, so the
        // caller's comparison fails too and no null pointer is read.
        EXPECT_NE(entry, nullptr) << node;
        return entry ? static_cast<const KR::AttribDataPlaybackPos*>(entry->m_attribDataHandle.m_attribData)
                           ->m_currentPosAdj
                     : -1.0f;
    }
};

// The weight is held at 0, 0.5 and 1 for ten frames each, so the pace changes twice in mid-play
// while the children must stay together.
TEST_F(Blend2SyncEvents, ChildrenKeepTheBlendedPace)
{
    constexpr float kStep = 1.0f / 30.0f;
    float expected = 0.0f;
    for (int frame = 0; frame < 30; ++frame)
    {
        const float w = frame < 10 ? 0.0f : frame < 20 ? 0.5f : 1.0f;
        setWeight(w);
        runFrame(kStep);
        // The blended track lasts (1 - w) * 1 s + w * 2 s, and a frame covers kStep divided by
        // that. The durations are 1, 1.5 and 2 s, so the stretches add about 0.333, 0.222 and
        // 0.167. The total, about 0.722, stays below 1, and that is why no loop wrap is handled
        // here; more frames or a longer step would need it.
        expected += kStep / ((1.0f - w) * 1.0f + w * 2.0f);
        SCOPED_TRACE(testing::Message() << "frame " << frame << " weight " << w);
        const float a = fractionOf(3), b = fractionOf(4);
        EXPECT_NEAR(a, expected, 1e-5f);
        // The children are held to each other more tightly than to the computed value, which
        // carries its own summing error.
        EXPECT_FLOAT_EQ(a, b);
    }

    // At weight 1 the pose is clip B's at its own time.
    QMP::HeapAllocator heap;
    QMP::DataBuffer* clipPose =
        QMP::DataBuffer::createPosQuat(heap, QMP::DataBuffer::getPosQuatMemoryRequirements(3), 3);
    // A fraction times clip B's length of 2 s gives its time in seconds, here about 0.722 * 2 =
    // 1.444. The last frame ran at weight 1, so A contributes nothing to the pose.
    sampleClip(bundle.clip(1), fractionOf(4) * 2.0f, clipPose);
    const QMP::DataBuffer* pose = net->getRootTransformsWithBindPoseFill();
    ASSERT_NE(pose, nullptr);
    for (uint32_t c = 1; c < 3; ++c)
    {
        const QMP::Vector3& p = *pose->getPosQuatChannelPos(c);
        const QMP::Vector3& e = *clipPose->getPosQuatChannelPos(c);
        EXPECT_NEAR(p.x, e.x, 2e-6f) << c;
        EXPECT_NEAR(p.y, e.y, 2e-6f) << c;
        EXPECT_NEAR(p.z, e.z, 2e-6f) << c;
        EXPECT_NEAR(pose->getPosQuatChannelQuat(c)->w, clipPose->getPosQuatChannelQuat(c)->w, 2e-6f) << c;
    }
    heap.free(clipPose);
}

// Pose utilities in a network: clip A under a channel filter (the Spine
// removed) under an extract-joint-info node reading the Hips in local space,
// in radians, the rotation angle. The filtered channel comes back from the
// bind pose; the pins follow the clip.
class PoseUtilitiesNetwork : public Blend2EndToEnd
{
protected:
    // Keeps the rig, the map and the clips of the plain description and swaps only the network.
    // Clip B is still written, though no node here plays it, because SetUp expects two clips.
    std::string describe() override
    {
        std::string d = description(false);
        const size_t start = d.find("\"networkDef\"");
        // The cut ends just before the bracket that closes "assets". The removed part therefore
        // includes the closing braces of both the definition and its asset, and the replacement
        // text has to supply both. If the search text no longer matched, find would return npos
        // and the substr below would throw.
        const size_t end = d.find("],\n      \"clips\"");
        // A single chain by position: 0 network, 1 output, 2 joint info (type 160) with two output
        // pins, 3 filter (type 161), 4 source of clip A. The filter's bone list [2] is the Spine,
        // and the joint node's first attribute, 1, is the Hips. The filter sits below the joint
        // node, so the Hips must pass through it untouched to be read.
        const std::string network = R"("networkDef": {
      "queuingTables": [
        {"CHARACTER_CONTROLLER_UPDATED": "nodeNetworkQueueUpdateCharacterController",
         "PHYSICS_UPDATED": "nodeNetworkQueueUpdatePhysics",
         "ROOT_UPDATED": "nodeNetworkQueueUpdateRoot",
         "MERGED_PHYSICS_RIG_TRANSFORM_BUFFER": "nodeNetworkQueueMergePhysicsRigTransformBuffer"},
        {"UPDATE_TIME_POS": "queuePassThroughChild0", "TRANSFORM_BUFFER": "testQueueTransformsAfterRoot",
         "TRAJECTORY_DELTA_TRANSFORM": "queuePassThroughChild0"},
        {"UPDATE_TIME_POS": "queuePassThroughChild0", "TRANSFORM_BUFFER": "nodeExtractJointInfoLocalQueueTransforms"},
        {"UPDATE_TIME_POS": "queuePassThroughChild0", "TRANSFORM_BUFFER": "nodeFilterTransformsQueueFilterTransforms"},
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
        {"nodeType": 160, "entries": {"CP_UINT": 0, "CP_INT": 1, "CP_BOOL": 2}},
        {"nodeType": 161, "entries": {"BONE_IDS": 0}},
        {"nodeType": 104, "animSetStride": 2, "entries": {"LOOP": 0, "SOURCE_ANIM": 1, "SOURCE_EVENT_TRACKS": 2}}],
      "nodes": [
        {"type": 9, "children": [1], "queuingTable": 0, "deleteInstance": "nodeNetworkDeleteInstance",
         "updateConnections": "nodeShareUpdateConnectionsChildren",
         "findGeneratingNode": "nodeNetworkFindGeneratingNodeForSemantic",
         "attribs": [{"objectRef": {"type": 21, "id": 100}}]},
        {"type": 1, "parent": 0, "flags": 256, "children": [2], "queuingTable": 1,
         "deleteInstance": "nodeShareDeleteInstanceWithChildren",
         "updateConnections": "nodeShareUpdateConnectionsChildren",
         "findGeneratingNode": "filterNodeFindGeneratingNodeForSemantic"},
        {"type": 160, "parent": 1, "flags": 256, "children": [3], "outputCPPins": 2, "queuingTable": 2,
         "deleteInstance": "nodeShareDeleteInstanceWithChildren",
         "updateConnections": "nodeShareUpdateConnectionsChildren",
         "findGeneratingNode": "filterNodeFindGeneratingNodeForSemantic",
         "attribs": [{"uint": 1}, {"int": 0}, {"bool": true}]},
        {"type": 161, "parent": 2, "flags": 256, "children": [4], "queuingTable": 3,
         "deleteInstance": "nodeShareDeleteInstanceWithChildren",
         "updateConnections": "nodeShareUpdateConnectionsChildren",
         "findGeneratingNode": "filterNodeFindGeneratingNodeForSemantic",
         "attribs": [{"uintArray": [2]}]},
        {"type": 104, "parent": 3, "queuingTable": 4,
          "deleteInstance": "nodeShareDeleteInstanceNoChildren",
          "updateConnections": "nodeShareUpdateConnectionsNULL",
          "findGeneratingNode": "nodeAnimSyncEventsFindGeneratingNodeForSemantic",
          "attribs": [{"bool": true},
            {"sourceAnim": {"animation": 42, "rigToAnimMap": 300, "format": "asa", "duration": 1.0}},
            {"sourceEventTracks": {}}]}]}})";
        return d.substr(0, start) + network + d.substr(end);
    }
};

TEST_F(PoseUtilitiesNetwork, FilterAndJointInfo)
{
    QMP::HeapAllocator heap;
    QMP::DataBuffer* clipPose =
        QMP::DataBuffer::createPosQuat(heap, QMP::DataBuffer::getPosQuatMemoryRequirements(3), 3);
    // A step of 0.1 s equals the clip's key spacing, so each frame lands on a key. Five frames end
    // at 0.5 s, well before the loop point.
    constexpr float kStep = 0.1f;
    for (int frame = 1; frame <= 5; ++frame)
    {
        SCOPED_TRACE(frame);
        runFrame(kStep);
        // Here the time is a product and not a running sum; the tolerances below leave room for
        // the rounding difference.
        sampleClip(bundle.clip(0), kStep * float(frame), clipPose);
        const QMP::DataBuffer* pose = net->getRootTransformsWithBindPoseFill();
        ASSERT_NE(pose, nullptr);
        // The Spine (channel 2) is filtered out and filled from the bind pose.
        EXPECT_NEAR(pose->getPosQuatChannelPos(2)->y, 0.3f, 1e-6f);
        // The Hips are not in the filter's list and must still follow the clip: y is 1 + 0.05 *
        // frame, so 1.15 at frame 3.
        EXPECT_NEAR(pose->getPosQuatChannelPos(1)->y, clipPose->getPosQuatChannelPos(1)->y, 1e-5f);
        // The Hips turn about y by 0.1 rad a frame in the clip.
        const auto* position = static_cast<const KR::AttribDataVector3*>(net->getOutputCPPin(2, 0)->m_attribDataHandle.m_attribData);
        // Pin 0 of node 2 holds the joint's position and pin 1 its angle. The casts are unchecked,
        // so the types must match what the node writes to each pin.
        const auto* angle = static_cast<const KR::AttribDataFloat*>(net->getOutputCPPin(2, 1)->m_attribDataHandle.m_attribData);
        ASSERT_NE(position, nullptr);
        ASSERT_NE(angle, nullptr);
        EXPECT_NEAR(position->m_value.y, clipPose->getPosQuatChannelPos(1)->y, 1e-5f);
        // The expected angle comes from the formula in clipJson and not from the sampled pose: 0.3
        // rad at frame 3, 0.5 at frame 5.
        EXPECT_NEAR(angle->m_value, 0.1f * float(frame), 2e-3f);
    }
    heap.free(clipPose);
}

// Runs the TEST_P cases twice, false as "Plain" and true as "Opt". The TEST_F suites above are not
// affected. Generated names must be unique and may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(BothForms, Blend2EndToEnd, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Opt" : "Plain"; });

} // namespace
