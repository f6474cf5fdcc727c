// The retarget node through the host protocol: a clip plays in anim set 1
// and is retargeted to anim set 0. Both sets use the arm rig with one map
// index per joint and neutral records, so the retargeted pose must be the
// clip's own; a second network names set 0 as its source and passes the
// clip through, the reference.
//   node 0 network (rig, mapping per set, storage statistics);
//   node 1 "Output"; node 2 "Retarget" (source set per set); node 3 the clip.

#include "IKNetworkFixture.h"
#include "IKNodes/NodeRetargetSolver.h"

#include "KR/Message.h"
#include "KR/RetargetMapping.h"
#include "Nodes/NodeRetarget.h"
#include "QMRU/FKRetarget.h"

namespace {

using namespace iktest;

// An identity map over the five joints: joint i has map index i, so source and target joints pair
// one to one.
std::string mappingJson()
{
    return R"({"retargetMapping": {"rigScale": 1, "mapIndices": [0, 1, 2, 3, 4]}})";
}

// The statistics the solver needs for the arm against itself.
std::string statsJson()
{
    // The arm is a single chain: joint 0 is the root (-1) and each later joint hangs from the one
    // before it.
    std::vector<int32_t> parents{-1, 0, 1, 2, 3};
    std::vector<int32_t> map{0, 1, 2, 3, 4};
    std::vector<int32_t> limits{0, 1, 2, 3, 4};
    std::vector<QMRU::FKRetarget::JointInfo> joints(5, QMRU::FKRetarget::JointInfo::neutral());
    const QMRU::FKRetarget::RigMapping mapping{1.0f, map.data(), limits.data(), joints.data()};
    const QMRU::FKRetarget::Hierarchy hierarchy{parents.data(), 5};
    QMRU::FKRetarget::StorageStats s{};
    // The same mapping and hierarchy serve as source and target, because both anim sets use the
    // same rig. EXPECT does not stop the function, so on failure the JSON is still built and the
    // test is marked as failed.
    EXPECT_TRUE(QMRU::FKRetarget::Solver::computeStorageStats(s, mapping, 5, hierarchy, mapping, 5, hierarchy));
    // The numbers carry no names in the JSON; their position in the array is all that tells them
    // apart, so keep this order.
    return R"({"retargetStorageStats": [)" + std::to_string(s.numMappings) + ", " + std::to_string(s.numSourceJoints) +
           ", " + std::to_string(s.numLaneSlots) + ", " + std::to_string(s.numChains) + ", " +
           std::to_string(s.maxBlocks) + "]}";
}

// Builds one network definition. The two networks differ only in their id and in the source set
// that node 2 names for set 0. Attributes are laid out per anim set with the stride from the
// lookup tables: with stride 2, node 0 holds set 0's rig and mapping at 0 and 1, set 1's at 2 and
// 3, and the shared statistics follow at 4. Adding an attribute per set means changing the stride
// and the later indices too.
std::string networkJson(uint32_t id, uint32_t sourceForSet0)
{
    return R"({"id": )" + std::to_string(id) + R"(, "networkDef": {"animSets": 2,
      "queuingTables": [
        {"CHARACTER_CONTROLLER_UPDATED": "nodeNetworkQueueUpdateCharacterController",
         "PHYSICS_UPDATED": "nodeNetworkQueueUpdatePhysics",
         "ROOT_UPDATED": "nodeNetworkQueueUpdateRoot",
         "MERGED_PHYSICS_RIG_TRANSFORM_BUFFER": "nodeNetworkQueueMergePhysicsRigTransformBuffer"},
        {"UPDATE_TIME_POS": "queuePassThroughChild0", "TRANSFORM_BUFFER": "testQueueTransformsAfterRoot",
         "TRAJECTORY_DELTA_TRANSFORM": "queuePassThroughChild0"},
        {"UPDATE_TIME_POS": "queuePassThroughChild0", "TRANSFORM_BUFFER": "nodeRetargetQueueUpdateTransforms",
         "TRAJECTORY_DELTA_TRANSFORM": "nodeRetargetQueueTrajectoryDeltaTransform",
         "TRAJECTORY_DELTA_TRANSFORM_BUFFER": "nodeRetargetQueueTrajectoryDeltaAndTransforms"},
        {"UPDATE_SYNC_EVENT_POS": "nodeAnimSyncEventsQueueTimePosDynamicSyncTrack",
         "TIME_POS": "nodeAnimSyncEventsQueueTimePosDynamicSyncTrack",
         "ANIM_SAMPLE_POS": "nodeAnimSyncEventsQueueTimePosDynamicSyncTrack",
         "FRACTION_POS": "nodeAnimSyncEventsQueueTimePosDynamicSyncTrack",
         "LOOPED_ON_UPDATE": "nodeAnimSyncEventsQueueTimePosDynamicSyncTrack",
         "TRANSFORM_BUFFER": "nodeAnimSyncEventsQueueSampleTransformsFromAnimSource",
         "TRAJECTORY_DELTA_TRANSFORM": "nodeAnimSyncEventsQueueTrajectoryDeltaTransform",
         "TRAJECTORY_DELTA_TRANSFORM_BUFFER": "nodeAnimSyncEventsQueueTrajectoryDeltaAndTransformsFromSource",
         "SYNC_EVENT_TRACK": "nodeAnimSyncEventsQueueSyncEventTrack"}],
      "outputCPTables": [[]],
      "semanticLookupTables": [
        {"nodeType": 9, "animSetStride": 2, "entries": {"RIG": 0, "RIG_RETARGET_MAPPING": 1,
                                                        "RETARGET_STORAGE_STATS": 4}},
        {"nodeType": 1, "entries": {}},
        {"nodeType": 131, "animSetStride": 1, "entries": {"ACTIVE_ANIM_SET_INDEX": 0}},
        {"nodeType": 104, "animSetStride": 2, "entries": {"LOOP": 0, "SOURCE_ANIM": 1}}],
      "nodes": [
        {"type": 9, "children": [1], "queuingTable": 0, "deleteInstance": "nodeNetworkDeleteInstance",
         "updateConnections": "nodeShareUpdateConnectionsChildren",
         "findGeneratingNode": "nodeNetworkFindGeneratingNodeForSemantic",
         "attribs": [{"objectRef": {"type": 21, "id": 100}}, )" + mappingJson() + R"(,
                     {"objectRef": {"type": 21, "id": 100}}, )" + mappingJson() + ", " + statsJson() + R"(]},
        {"type": 1, "parent": 0, "flags": 256, "children": [2], "queuingTable": 1,
         "deleteInstance": "nodeShareDeleteInstanceWithChildren",
         "updateConnections": "nodeShareUpdateConnectionsChildren",
         "findGeneratingNode": "filterNodeFindGeneratingNodeForSemantic"},
        {"type": 131, "parent": 1, "children": [3], "queuingTable": 2,
         "deleteInstance": "nodeShareDeleteInstanceWithChildren",
         "updateConnections": "nodeRetargetUpdateConnections",
         "findGeneratingNode": "filterNodeFindGeneratingNodeForSemantic",
         "messageHandler": "nodeRetargetUpdateOffsetsAndScaleMessageHandler",
         "attribs": [{"uint": )" + std::to_string(sourceForSet0) + R"(}, {"uint": 1}]},
        {"type": 104, "parent": 2, "queuingTable": 3,
          "deleteInstance": "nodeShareDeleteInstanceNoChildren",
          "updateConnections": "nodeShareUpdateConnectionsNULL",
          "findGeneratingNode": "nodeAnimSyncEventsFindGeneratingNodeForSemantic",
          "attribs": [{"bool": true},
            {"sourceAnim": {"animation": 42, "rigToAnimMap": 300, "format": "asa", "duration": 1.0}},
            {"bool": true},
            {"sourceAnim": {"animation": 42, "rigToAnimMap": 300, "format": "asa", "duration": 1.0}}]}],
      "nodeNames": [{"id": 0, "name": "Network"}, {"id": 1, "name": "Output"}, {"id": 2, "name": "Retarget"},
                    {"id": 3, "name": "Clip"}]}})";
}

// Runs two networks side by side: index 0 retargets from set 1 to set 0, index 1 has set 0 as its
// own source and gives the reference pose. The two share the dispatcher, both allocators and the
// controller.
class RetargetNetwork : public testing::Test
{
protected:
    void SetUp() override
    {
        // The node library extension goes in before initLibrary, and the test's own queuing
        // function is registered before the bundle loads, since the network JSON refers to it by
        // name.
        KR::installNodeLibraryExtension(&KR::getIKNodeLibrary());
        KR::Manager::initLibrary();
        KR::Manager::registerQueuingFn(queueTransformsAfterRoot, "testQueueTransformsAfterRoot");
        KR::Manager::allocateSemanticTables();
        dispatcher = KR::DispatcherBasic::create();
        KR::registerCoreTasks(dispatcher);
        KR::registerCoreAttribSemanticsWithNames();
        // 42 is the animation id that the clip node's sourceAnim attributes name.
        bundle.serveClips(42);
        // Assets refer to each other by id: the networks name rig 100 and rigToAnimMap 300.
        // networkJson(1, 1) takes set 0's pose from set 1, while networkJson(2, 0) takes it from
        // set 0 itself.
        const std::string json = R"({"assets": [
          {"id": 100, "rig": )" + armRig() + R"(},
          {"id": 300, "rigToAnimMap": {"rigChannels": 5, "entries": [[1, 0]]}},
          )" + networkJson(1, 1) + ",\n" + networkJson(2, 0) + R"(],
          "clips": [)" + clipJson() + "]}";
        std::string error;
        // A fatal assertion leaves SetUp early, yet gtest still calls TearDown; the pointers not
        // reached by then are null, which is what the checks there rely on.
        ASSERT_TRUE(bundle.load(json, error)) << error;
        temp = QMP::FastHeapAllocator::create(512 * 1024);
        persistent = QMP::FreelistMemoryAllocator::create();
        for (uint32_t i = 0; i < 2; ++i)
        {
            // Network ids are 1 and 2, array indices 0 and 1.
            defs[i] = static_cast<KR::NetworkDef*>(KR::Manager::findObjectByID(i + 1));
            ASSERT_NE(defs[i], nullptr);
            // Both sets are loaded: the retargeting network plays its clip in set 1 although its
            // output belongs to set 0.
            ASSERT_TRUE(defs[i]->loadAnimationsForAnimSet(0));
            ASSERT_TRUE(defs[i]->loadAnimationsForAnimSet(1));
            nets[i] = KR::Network::create(defs[i], dispatcher, temp, persistent, &controller);
            // Asks for the transform buffer of node 1, the output node, to be available after the
            // update; runFrame reads the pose once the update has finished.
            nets[i]->addPostUpdateAccess(1, KR::ATTRIB_SEMANTIC_TRANSFORM_BUFFER, 3, true);
        }
    }
    void TearDown() override
    {
        // Teardown runs in reverse order of use: networks go first because they were created with
        // the definitions, allocators and dispatcher released below. Each step checks its pointer,
        // as SetUp may have stopped part way.
        for (uint32_t i = 0; i < 2; ++i)
        {
            if (nets[i])
                nets[i]->destroy();
            if (defs[i])
            {
                defs[i]->unloadAnimationsForAnimSet(0);
                defs[i]->unloadAnimationsForAnimSet(1);
            }
        }
        if (persistent)
            QMP::FreelistMemoryAllocator::destroy(persistent);
        if (temp)
            QMP::FastHeapAllocator::destroy(temp);
        if (dispatcher)
            dispatcher->destroy();
        if (KR::Manager::isInitialised())
            KR::Manager::termLibrary();
        // Clears the global extension, so that the next test to initialise the library does not
        // inherit it.
        KR::installNodeLibraryExtension(nullptr);
    }

    // One frame of both networks; answers channel c's attitudes and
    // positions of each (read before the frame memory is reused).
    struct Frame
    {
        // Indexed [network][channel]: network 0 is the retargeted pose, network 1 the reference.
        QMP::Quat att[2][5];
        QMP::Vector3 pos[2][5];
    };
    // Steps both networks by the same time and copies their poses out, so the results stay valid
    // after the temporary heap is reset.
    Frame runFrame(float step)
    {
        Frame f{};
        for (uint32_t i = 0; i < 2; ++i)
        {
            nets[i]->startUpdate(step, false, true, true, false);
            int state = -1;
            // update() is called again until it answers 0. The limit of 8 calls turns a network
            // that never finishes into a failed expectation instead of an endless loop.
            for (int k = 0; k < 8 && state != 0; ++k)
                state = nets[i]->update(nullptr);
            EXPECT_EQ(state, 0);
            const QMP::DataBuffer* pose = nets[i]->getRootTransformsWithBindPoseFill();
            EXPECT_NE(pose, nullptr);
            // EXPECT_NE lets the function go on, so the loop tests the pose again; with a null
            // pose this network's entries keep their zero values.
            for (uint32_t c = 0; pose && c < 5; ++c)
            {
                f.att[i][c] = *pose->getPosQuatChannelQuat(c);
                f.pos[i][c] = *pose->getPosQuatChannelPos(c);
            }
            // Both networks draw on this one heap, so it is reset after each of them, and only
            // once the pose has been copied.
            temp->reset();
        }
        return f;
    }

    // Fills in a message by hand. The size is passed separately from the payload, which lets a
    // test declare fewer bytes than the payload holds. The tests keep each payload in a local
    // variable that outlives the handler call.
    static void message(KR::Message& m, uint32_t type, const void* payload, uint32_t size)
    {
        m.m_type = type;
        m.m_dataSize = size;
        m.m_data.set(const_cast<void*>(payload));
    }

    // gtest calls TearDown before it destroys the members, so the controller and the bundle
    // outlive the networks.
    FakeController controller;
    KinetraTools::LoadedBundle bundle;
    KR::Dispatcher* dispatcher = nullptr;
    KR::NetworkDef* defs[2] = {};
    QMP::FastHeapAllocator* temp = nullptr;
    QMP::FreelistMemoryAllocator* persistent = nullptr;
    KR::Network* nets[2] = {};
};

TEST_F(RetargetNetwork, MatchingRigsReproduceTheClipAndEqualSetsPassThrough)
{
    // Five steps of 0.1 make 0.5 in all, within the clip's duration of 1.0.
    for (int frame = 0; frame < 5; ++frame)
    {
        const Frame f = runFrame(0.1f);
        // Channel 0 is left out of the comparison.
        for (uint32_t c = 1; c < 5; ++c)
        {
            EXPECT_NEAR(f.att[0][c].y, f.att[1][c].y, 1e-4f) << "frame " << frame << " channel " << c;
            EXPECT_NEAR(f.att[0][c].w, f.att[1][c].w, 1e-4f) << "frame " << frame << " channel " << c;
            EXPECT_NEAR(f.pos[0][c].x, f.pos[1][c].x, 1e-4f) << "frame " << frame << " channel " << c;
            EXPECT_NEAR(f.pos[0][c].y, f.pos[1][c].y, 1e-4f) << "frame " << frame << " channel " << c;
        }
        // Two poses that never move would also match, so by the last frame the shoulder must have
        // turned visibly.
        if (frame == 4)
        {
            EXPECT_GT(std::fabs(f.att[0][1].y), 0.01f) << "the clip turns the shoulder";
        }
    }
    // The state belongs to node 2, the retarget node, and its sets confirm that the match came
    // from a real retarget from set 1 to set 0.
    const KR::AttribDataRetargetState* state = KR::getRetargetState(nets[0], 2);
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->m_sourceAnimSet, 1u);
    EXPECT_EQ(state->m_targetAnimSet, 0u);
    EXPECT_EQ(KR::getRetargetState(nets[1], 2), nullptr) << "equal sets make no state";
}

TEST_F(RetargetNetwork, MessagesBeforeTheStateAndBadRecordsChangeNothing)
{
    // Before the first frame there is no state: offsets are ignored; a scale
    // message makes the scale state, and only a 4-byte payload sets it.
    struct alignas(4) Record
    {
        float rotation[4];
        float position[3];
        float rotationOffset[4];
        uint32_t bone;
    };
    // 16 + 12 + 16 + 4 bytes with no padding; the payload is sent as raw bytes, so the layout has
    // to match exactly.
    static_assert(sizeof(Record) == 48);
    // The first quaternion is 45 degrees about z (sin 22.5 = 0.3827, cos 22.5 = 0.9239); the
    // offset quaternion is the identity, and the bone is 1.
    Record turn{{0.0f, 0.0f, 0.3826834f, 0.9238795f}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 1.0f}, 1};
    KR::Message offsets{};
    message(offsets, KR::kMessageTypeRetargetOffsets, &turn, sizeof(turn));
    // The handler still answers 1 for a message it had no state to apply to, so the return value
    // does not show whether the offsets took effect.
    EXPECT_EQ(KR::nodeRetargetUpdateOffsetsAndScaleMessageHandler(&offsets, 2, nets[0]), 1u);
    EXPECT_EQ(KR::getRetargetState(nets[0], 2), nullptr);
    // A double makes an 8-byte payload: the message creates the scale state, but the value must
    // stay at 1, not become 3.
    const double wide = 3.0;
    KR::Message eightBytes{};
    message(eightBytes, KR::kMessageTypeRetargetScale, &wide, 8);
    KR::nodeRetargetUpdateOffsetsAndScaleMessageHandler(&eightBytes, 2, nets[0]);
    const KR::AttribData* scale = KR::getRetargetScaleState(nets[0], 2);
    ASSERT_NE(scale, nullptr);
    EXPECT_FLOAT_EQ(static_cast<const KR::AttribDataFloat*>(scale)->m_value, 1.0f);
    const float half = 0.5f;
    KR::Message fourBytes{};
    message(fourBytes, KR::kMessageTypeRetargetScale, &half, 4);
    KR::nodeRetargetUpdateOffsetsAndScaleMessageHandler(&fourBytes, 2, nets[0]);
    // Reads through the pointer fetched earlier: the second message has to update the existing
    // state in place, not replace it.
    EXPECT_FLOAT_EQ(static_cast<const KR::AttribDataFloat*>(scale)->m_value, 0.5f);

    // The first frame creates the retarget state, so offset messages can take effect from here on.
    // The scale stays at 0.5, and the checks below compare attitudes only, not positions.
    runFrame(0.1f);
    ASSERT_NE(KR::getRetargetState(nets[0], 2), nullptr);
    // A bone outside the target rig and a record cut short leave the pose.
    Record outside = turn;
    // The rig has five joints, 0 to 4, so no joint has index 99.
    outside.bone = 99;
    KR::Message bad{};
    message(bad, KR::kMessageTypeRetargetOffsets, &outside, sizeof(outside));
    KR::nodeRetargetUpdateOffsetsAndScaleMessageHandler(&bad, 2, nets[0]);
    KR::Message shortMessage{};
    // The payload itself is whole and valid; only the declared size, 47 instead of 48, marks the
    // record as cut short.
    message(shortMessage, KR::kMessageTypeRetargetOffsets, &turn, sizeof(turn) - 1);
    KR::nodeRetargetUpdateOffsetsAndScaleMessageHandler(&shortMessage, 2, nets[0]);
    Frame f = runFrame(0.1f);
    // A turn about z would show in z and w, so these two must still agree with the reference
    // network after both bad messages.
    EXPECT_NEAR(f.att[0][1].z, f.att[1][1].z, 1e-4f);
    EXPECT_NEAR(f.att[0][1].w, f.att[1][1].w, 1e-4f);

    // A whole record for bone 1 turns it away from the clip.
    KR::nodeRetargetUpdateOffsetsAndScaleMessageHandler(&offsets, 2, nets[0]);
    f = runFrame(0.1f);
    // For scale, a 45-degree turn about z applied to the identity changes z by 0.383 and w by
    // 0.076, together 0.459, far above the 0.05 asked for. Summing both differences avoids
    // depending on how the turn splits between them.
    EXPECT_GT(std::fabs(f.att[0][1].z - f.att[1][1].z) + std::fabs(f.att[0][1].w - f.att[1][1].w), 0.05f);
}

} // namespace
