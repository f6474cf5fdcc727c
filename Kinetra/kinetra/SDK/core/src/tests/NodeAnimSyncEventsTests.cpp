// The animation source node end to end: a network read from a bundle plays a
// clip that the host hands over on request, through the physics host protocol.
//
//   node 0 the network node (rig; queues 157-159);
//   node 1 "Output": forwards the transforms of child 0 once the root is
//          updated (a host function, standing where the physics layer would),
//          passes the trajectory and the update time through;
//   node 2 "Clip": an animation source node playing a looping 1 s clip.

#include "AnimNodeWriter.h"
#include "ClipFixture.h"
#include "NetworkFixture.h"
#include "QueueAfterRoot.h"

#include "KR/AnimSourceASA.h"
#include "KR/AnimSourceMBA.h"
#include "KR/AnimSourceNSA.h"
#include "KR/AnimSourceQSA.h"
#include "KR/AttribDataSourceAnim.h"
#include "KR/AttribSemantics.h"
#include "KR/MirroredAnimMapping.h"
#include "KR/PlaybackCacheKeyframe.h"
#include "KR/PlaybackPos.h"
#include "KR/SyncEventTrack.h"
#include "Nodes/NodeAnimSyncEvents.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

namespace {

using namespace nettest;

constexpr uint32_t kNodeAnimSyncEventsMapAssetID = 300;
constexpr uint32_t kClipAnimationID = 42;
constexpr uint32_t kNodeAnimSyncEventsAnimNodeType = 104;

// The clip's root moves 0.2 along z per frame and does not turn: one loop
// moves it 2.0.
KinetraTools::ClipDesc makeWalkingClip()
{
    KinetraTools::ClipDesc desc = cliptest::makeClipDesc();
    KinetraTools::ClipChannelDesc trajectory;
    for (uint32_t f = 0; f < cliptest::kFrames; ++f)
    {
        trajectory.positions.push_back(cliptest::trajectoryPosition(float(f)));
        trajectory.attitudes.push_back({0.0f, 0.0f, 0.0f, 1.0f});
    }
    desc.trajectory = trajectory;
    return desc;
}
constexpr float kLoopDisplacement = 2.0f;

using KinetraTools::queueTransformsAfterRoot;

// The host's clip store: one clip, counted requests and releases.
struct NodeAnimSyncEventsClipHost
{
    cliptest::Block* clip = nullptr;
    int requests = 0;
    int releases = 0;
};

KR::AnimSourceBase* requestClipNodeAnimSyncEvents(uint32_t animationID, uint32_t* outSize, void* userData)
{
    auto* host = static_cast<NodeAnimSyncEventsClipHost*>(userData);
    if (animationID != kClipAnimationID || !host->clip)
        return nullptr;
    ++host->requests;
    *outSize = host->clip->size;
    return reinterpret_cast<KR::AnimSourceBase*>(host->clip->data);
}

void releaseClipNodeAnimSyncEvents(uint32_t, KR::AnimSourceBase*, void* userData)
{
    ++static_cast<NodeAnimSyncEventsClipHost*>(userData)->releases;
}

class AnimSourceNodeTest : public testing::TestWithParam<uint8_t>
{
protected:
    void SetUp() override
    {
        KR::Manager::initLibrary();
        const uint32_t hostQueue = KR::Manager::registerQueuingFn(queueTransformsAfterRoot, "testQueueTransformsAfterRoot");
        KR::Manager::allocateSemanticTables();
        dispatcher = KR::DispatcherBasic::create();
        KR::registerCoreTasks(dispatcher);
        KR::registerCoreAttribSemanticsWithNames();
        KR::Manager::setAnimFileHandlingFunctions(requestClipNodeAnimSyncEvents, releaseClipNodeAnimSyncEvents, &host);

        const uint8_t format = GetParam();
        clip = std::make_unique<cliptest::Block>(cliptest::writeClip(format, makeWalkingClip()));
        host.clip = clip.get();
        const auto bundleBytes = KinetraTools::writeBundle(
            {{1, kRigAssetID, {}, 16, KinetraTools::writeAnimRigDef(makeRig(cliptest::kRigChannels))},
             {2, kNodeAnimSyncEventsMapAssetID, {}, 16, cliptest::writeMap(format)},
             {10, kNetworkAssetID, {}, 16, KinetraTools::writeNetworkDef(makeDesc(hostQueue, format))}});
        bundle = std::make_unique<AlignedBlock>(bundleBytes);
        ASSERT_EQ(loadBundle(*bundle), 3u);
        def = static_cast<KR::NetworkDef*>(KR::Manager::findObjectByID(kNetworkAssetID));
        ASSERT_NE(def, nullptr);
        temp = QMP::FastHeapAllocator::create(512 * 1024);
        persistent = QMP::FreelistMemoryAllocator::create();
    }
    void TearDown() override
    {
        if (net)
            net->destroy();
        QMP::FreelistMemoryAllocator::destroy(persistent);
        QMP::FastHeapAllocator::destroy(temp);
        dispatcher->destroy();
        KR::Manager::termLibrary();
    }

    KinetraTools::NetworkDefDesc makeDesc(uint32_t hostQueue, uint8_t format)
    {
        using namespace KinetraTools;
        NetworkDefDesc desc;
        desc.entriesPerTable = KR::Manager::getNumSemantics();
        std::vector<uint32_t> networkTable(desc.entriesPerTable, 0);
        for (uint32_t s = 47; s <= 50; ++s)
            networkTable[s] = kQueueUpdateCharacterController + (s - 47);
        std::vector<uint32_t> outputTable(desc.entriesPerTable, 0);
        outputTable[KR::ATTRIB_SEMANTIC_UPDATE_TIME_POS] = kQueuePassThroughChild0;
        outputTable[KR::ATTRIB_SEMANTIC_TRANSFORM_BUFFER] = hostQueue;
        outputTable[KR::ATTRIB_SEMANTIC_TRAJECTORY_DELTA_TRANSFORM] = kQueuePassThroughChild0;

        AnimSourceNodeDesc clipNode;
        clipNode.parent = mirrored ? 2 : 1;
        clipNode.loop = true;
        SourceAnimDesc sourceAnim;
        sourceAnim.animationID = kClipAnimationID;
        sourceAnim.rigToAnimMapID = kNodeAnimSyncEventsMapAssetID;
        sourceAnim.formatID = format;
        sourceAnim.sourceDuration = 1.0f;
        sourceAnim.clipEndPosition = cliptest::trajectoryPosition(float(cliptest::kFrames - 1));
        clipNode.sets = {sourceAnim};
        const uint16_t clipID = mirrored ? 3 : 2;
        const AnimSourceNodeParts parts =
            makeAnimSourceNode(clipNode, desc.entriesPerTable, clipID, kNodeAnimSyncEventsAnimNodeType);
        desc.queuingTables = {networkTable, outputTable};
        desc.outputCPTables = {std::vector<uint32_t>(desc.entriesPerTable, 0)};

        SemanticLookupDesc networkLookup;
        networkLookup.nodeType = 9;
        networkLookup.entries.assign(desc.entriesPerTable, 0xFF);
        networkLookup.entries[KR::ATTRIB_SEMANTIC_RIG] = 0;
        networkLookup.animSetStride = 1;
        SemanticLookupDesc emptyLookup;
        emptyLookup.nodeType = 1;
        emptyLookup.entries.assign(desc.entriesPerTable, 0xFF);
        desc.semanticLookupTables = {networkLookup, emptyLookup};

        NodeDesc network;
        network.nodeType = 9;
        network.children = {1};
        network.deleteInstanceFnID = kDeleteNetwork;
        network.updateConnectionsFnID = kUpdateConnectionsChildren;
        network.findGeneratingNodeFnID = kFindNetwork;
        network.queuingTableIndex = 0;
        network.attribs = {writeObjectRefAttrib(21, kRigAssetID)};
        NodeDesc output;
        output.nodeType = 1;
        output.parent = 0;
        output.flags = 0x0100;
        output.children = {2};
        output.queuingTableIndex = 1;
        output.deleteInstanceFnID = kDeleteWithChildren;
        output.updateConnectionsFnID = kUpdateConnectionsChildren;
        output.findGeneratingNodeFnID = kFindFilter;
        desc.nodes = {network, output};
        desc.nodeNames = std::vector<StringEntry>{{0, "Network"}, {1, "Output"}};
        if (mirrored)
            addMirror(desc);
        desc.queuingTables.push_back(parts.queuingTable);
        desc.semanticLookupTables.push_back(parts.lookup);
        desc.nodes.push_back(parts.node);
        desc.nodeNames->push_back({clipID, "Clip"});
        return desc;
    }

    static uint32_t queuingID(const char* name)
    {
        for (uint32_t id = 0; id < KR::Manager::getNumQueuingFns(); ++id)
            if (const char* n = KR::Manager::getQueuingFnName(id); n && std::strcmp(n, name) == 0)
                return id;
        ADD_FAILURE() << name;
        return 0;
    }

    // Node 2 "Mirror" between the output and the clip, reflecting across X
    // with the mapping in node 0's definition; its table names its own pose,
    // time, sync track and event functions.
    void addMirror(KinetraTools::NetworkDefDesc& desc)
    {
        using namespace KinetraTools;
        std::vector<uint32_t> table(desc.entriesPerTable, 0);
        table[KR::ATTRIB_SEMANTIC_UPDATE_TIME_POS] = queuingID("nodeMirrorQueueTimePos");
        table[KR::ATTRIB_SEMANTIC_TRANSFORM_BUFFER] = queuingID("nodeMirrorQueueTransformBuff");
        table[KR::ATTRIB_SEMANTIC_TRAJECTORY_DELTA_TRANSFORM] = queuingID("nodeMirrorQueueTrajectoryDeltaTransform");
        table[KR::ATTRIB_SEMANTIC_SYNC_EVENT_TRACK] = queuingID("nodeMirrorQueueSyncEventsBuffer");
        table[KR::ATTRIB_SEMANTIC_SAMPLED_EVENTS_BUFFER] = queuingID("nodeMirrorQueueSampledEventsBuffer");
        table[KR::ATTRIB_SEMANTIC_DURATION_EVENT_TRACK_SET] = queuingID("nodeMirrorQueueDurationEventsBuffer");
        desc.queuingTables.push_back(table);

        const auto reqs = KR::AttribDataMirroredAnimMapping::getMemoryRequirements(0, 0, 0, 0);
        std::vector<uint64_t> block(reqs.size / 8 + 2, 0);
        auto* mapping = reinterpret_cast<KR::AttribDataMirroredAnimMapping*>(block.data());
        mapping->m_typeID = 70;
        mapping->m_axis = 0;
        KR::AttribDataMirroredAnimMapping::relocate(mapping);
        KR::AttribDataMirroredAnimMapping::dislocate(mapping);
        const auto* raw = reinterpret_cast<const uint8_t*>(block.data());
        desc.nodes[0].attribs.push_back(std::vector<uint8_t>(raw, raw + reqs.size));
        desc.semanticLookupTables[0].entries[KR::ATTRIB_SEMANTIC_MIRRORED_ANIM_MAPPING] = 1;

        SemanticLookupDesc lookup;
        lookup.nodeType = kMirrorNodeType;
        lookup.entries.assign(desc.entriesPerTable, 0xFF);
        desc.semanticLookupTables.push_back(lookup);

        NodeDesc mirror;
        mirror.nodeType = kMirrorNodeType;
        mirror.parent = 1;
        mirror.children = {3};
        mirror.queuingTableIndex = 2;
        mirror.deleteInstanceFnID = kDeleteWithChildren;
        mirror.updateConnectionsFnID = kUpdateConnectionsChildren;
        mirror.findGeneratingNodeFnID = kFindFilter;
        desc.nodes.push_back(mirror);
        desc.nodeNames->push_back({2, "Mirror"});
    }

    // One frame of the physics host protocol; answers the states in order.
    std::vector<int> runFrame(float step)
    {
        std::vector<int> states;
        net->startUpdate(step, false, true, true, false);
        for (int i = 0; i < 8; ++i)
        {
            const int state = net->update(nullptr);
            states.push_back(state);
            if (state == 0)
                break;
        }
        temp->reset();
        return states;
    }

    KR::Network* createNetwork()
    {
        net = KR::Network::create(def, dispatcher, temp, persistent, nullptr);
        net->addPostUpdateAccess(1, KR::ATTRIB_SEMANTIC_TRANSFORM_BUFFER, 3, true);
        net->addPostUpdateAccess(1, KR::ATTRIB_SEMANTIC_TRAJECTORY_DELTA_TRANSFORM, 3, true);
        return net;
    }

    const KR::AttribDataSourceAnim* sourceAnim() const
    {
        return static_cast<const KR::AttribDataSourceAnim*>(
            def->getNodeDef(2)->getAttribData(KR::ATTRIB_SEMANTIC_SOURCE_ANIM, 0));
    }

    static constexpr uint32_t kMirrorNodeType = 60;
    bool mirrored = false;
    NodeAnimSyncEventsClipHost host;
    std::unique_ptr<cliptest::Block> clip;
    KR::Dispatcher* dispatcher = nullptr;
    std::unique_ptr<AlignedBlock> bundle;
    KR::NetworkDef* def = nullptr;
    QMP::FastHeapAllocator* temp = nullptr;
    QMP::FreelistMemoryAllocator* persistent = nullptr;
    KR::Network* net = nullptr;
};

bool finitePose(const QMP::DataBuffer* pose)
{
    for (uint32_t c = 0; c < pose->getLength(); ++c)
    {
        const QMP::Vector3& p = *pose->getPosQuatChannelPos(c);
        const QMP::Quat& q = *pose->getPosQuatChannelQuat(c);
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z) || !std::isfinite(q.x) ||
            !std::isfinite(q.y) || !std::isfinite(q.z) || !std::isfinite(q.w))
            return false;
    }
    return true;
}

// Loading the set binds the clip the host hands over, located once; unloading
// hands it back.
TEST_P(AnimSourceNodeTest, LoadingTheSetBindsTheClip)
{
    ASSERT_TRUE(def->loadAnimationsForAnimSet(0));
    EXPECT_TRUE(def->isAnimSetLoaded(0));
    EXPECT_EQ(host.requests, 1);
    const KR::AttribDataSourceAnim* attrib = sourceAnim();
    EXPECT_EQ(attrib->m_source, reinterpret_cast<KR::AnimSourceBase*>(clip->data));
    EXPECT_TRUE(attrib->m_source->isLocated());
    EXPECT_EQ(attrib->m_rigToAnimMap, KR::Manager::findObjectByID(kNodeAnimSyncEventsMapAssetID));
    EXPECT_NE(attrib->m_trajectory, nullptr);
    EXPECT_EQ(attrib->m_sourceHeaderWord, 0x1234u);

    // A second load asks the host again; the clip is already located.
    ASSERT_TRUE(def->loadAnimationsForAnimSet(0));
    EXPECT_EQ(host.requests, 2);
    EXPECT_TRUE(def->unloadAnimationsForAnimSet(0));
    EXPECT_EQ(host.releases, 1);
    EXPECT_EQ(sourceAnim()->m_source, nullptr);
    EXPECT_FALSE(def->isAnimSetLoaded(0));
    EXPECT_FALSE(def->loadAnimationsForAnimSet(1)); // the definition has one set
}

// Sixty frames of 1/60 s through the host protocol play the 1 s clip once:
// the summed root motion is the clip's displacement per loop, and the pose at
// half time is the clip's frame 5.
TEST_P(AnimSourceNodeTest, SixtyFramesPlayOneLoop)
{
    ASSERT_TRUE(def->loadAnimationsForAnimSet(0));
    createNetwork();
    QMP::Vector3 sum{0, 0, 0, 0};
    for (int frame = 1; frame <= 60; ++frame)
    {
        ASSERT_EQ(runFrame(1.0f / 60.0f), (std::vector<int>{3, 3, 3, 0})) << frame;
        const QMP::Vector3 delta = net->getTrajectoryDeltaTranslation();
        sum = QMP::Vector3{sum.x + delta.x, sum.y + delta.y, sum.z + delta.z, 0.0f};
        QMP::DataBuffer* pose = net->getRootTransformsWithBindPoseFill();
        ASSERT_NE(pose, nullptr) << frame;
        ASSERT_TRUE(finitePose(pose)) << frame;
        if (frame == 30)
        {
            const KinetraTools::Float4 expected = cliptest::channel0Position(5.0f);
            EXPECT_NEAR(pose->getPosQuatChannelPos(1)->x, expected[0], 2e-3f);
            EXPECT_NEAR(pose->getPosQuatChannelPos(1)->y, expected[1], 2e-3f);
            EXPECT_NEAR(pose->getPosQuatChannelPos(1)->z, expected[2], 2e-3f);
            EXPECT_LT(cliptest::angleBetween(*pose->getPosQuatChannelQuat(1),
                                             cliptest::toQuat(cliptest::channel0Attitude(5.0f))),
                      5e-3f);
        }
    }
    // A position within 1e-4 of the clip's end wraps to its start, so the
    // loop may lose up to 1e-4 s of its 2 m/s motion; "nsa" adds its
    // quantisation.
    const float tolerance = GetParam() >= KR::ANIM_FORMAT_NSA ? 1e-2f : 5e-4f;
    EXPECT_NEAR(sum.x, 0.0f, tolerance);
    EXPECT_NEAR(sum.y, 0.0f, tolerance);
    EXPECT_NEAR(sum.z, kLoopDisplacement, tolerance);
}

// A paused frame (time step 0) gives the previous pose and no root motion.
TEST_P(AnimSourceNodeTest, PausedFrameKeepsThePose)
{
    ASSERT_TRUE(def->loadAnimationsForAnimSet(0));
    createNetwork();
    for (int frame = 1; frame <= 7; ++frame)
        runFrame(1.0f / 60.0f);
    std::vector<QMP::Vector3> before;
    QMP::DataBuffer* pose = net->getRootTransformsWithBindPoseFill();
    for (uint32_t c = 0; c < cliptest::kRigChannels; ++c)
        before.push_back(*pose->getPosQuatChannelPos(c));
    const QMP::Quat attitude = *pose->getPosQuatChannelQuat(1);

    EXPECT_EQ(runFrame(0.0f), (std::vector<int>{3, 3, 3, 0}));
    pose = net->getRootTransformsWithBindPoseFill();
    ASSERT_TRUE(finitePose(pose));
    for (uint32_t c = 0; c < cliptest::kRigChannels; ++c)
    {
        EXPECT_EQ(pose->getPosQuatChannelPos(c)->x, before[c].x) << c;
        EXPECT_EQ(pose->getPosQuatChannelPos(c)->y, before[c].y) << c;
        EXPECT_EQ(pose->getPosQuatChannelPos(c)->z, before[c].z) << c;
    }
    EXPECT_EQ(pose->getPosQuatChannelQuat(1)->w, attitude.w);
    const QMP::Vector3 delta = net->getTrajectoryDeltaTranslation();
    EXPECT_EQ(delta.x, 0.0f);
    EXPECT_EQ(delta.z, 0.0f);
}

// Without its clip the node queues no sampling: the frame still runs.
TEST_P(AnimSourceNodeTest, UnloadedClipSamplesNothing)
{
    createNetwork();
    EXPECT_EQ(runFrame(1.0f / 60.0f), (std::vector<int>{3, 3, 3, 0}));
    EXPECT_EQ(net->getRootTransformsWithBindPoseFill(), nullptr);
}

// A clip the host reports shorter than it is fails its checks at locate: it
// is handed back, stays unbound and unchanged.
TEST_P(AnimSourceNodeTest, TruncatedClipIsRefused)
{
    const std::vector<uint8_t> original(clip->data, clip->data + clip->size);
    clip->size = 40;
    EXPECT_FALSE(def->loadAnimationsForAnimSet(0));
    EXPECT_EQ(host.releases, 1);
    EXPECT_EQ(sourceAnim()->m_source, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(clip->data, clip->data + original.size()), original);
}

// The clip's map identifier must name a rig-to-animation map of the kind its
// format reads: one naming the rig, or a map of the other kind, leaves the
// clip handed back and unbound (sampling through it would read the wrong
// record).
TEST_P(AnimSourceNodeTest, MapOfTheWrongTypeOrKindLeavesTheClipUnbound)
{
    const uint8_t format = GetParam();
    const uint8_t otherKind = format == KR::ANIM_FORMAT_NSA || format == KR::ANIM_FORMAT_QSA ? KR::ANIM_FORMAT_ASA
                                                                                            : KR::ANIM_FORMAT_NSA;
    cliptest::Block wrongKind(cliptest::writeMap(otherKind));
    ASSERT_TRUE(reinterpret_cast<KR::RigToAnimMap*>(wrongKind.data)->locate(wrongKind.size));
    void* rigAsset = KR::Manager::findObjectByID(kRigAssetID);
    const struct
    {
        const char* name;
        void* object;
        uint32_t type;
    } cases[] = {{"the rig", rigAsset, 1}, {"a map of the other kind", wrongKind.data, 2}};
    for (const auto& c : cases)
    {
        ASSERT_TRUE(KR::Manager::unregisterObject(kNodeAnimSyncEventsMapAssetID));
        ASSERT_TRUE(KR::Manager::registerObject(c.object, c.type, kNodeAnimSyncEventsMapAssetID));
        host.releases = 0;
        testing::internal::CaptureStdout();
        EXPECT_FALSE(def->loadAnimationsForAnimSet(0)) << c.name;
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(host.releases, 1) << c.name;
        EXPECT_EQ(sourceAnim()->m_source, nullptr) << c.name;
    }
}

// The clip under a mirror node, read from a written bundle and played through
// the host protocol: the mirror's time task hands the clip its update, so
// the pose at half a second is the clip's, reflected across X, and the root
// motion over a second is the clip's loop.
class MirroredClipTest : public AnimSourceNodeTest
{
protected:
    MirroredClipTest() { mirrored = true; }
};

TEST_P(MirroredClipTest, SixtyFramesPlayOneReflectedLoop)
{
    ASSERT_TRUE(def->loadAnimationsForAnimSet(0));
    createNetwork();
    net->addPostUpdateAccess(2, KR::ATTRIB_SEMANTIC_SYNC_EVENT_TRACK, 1, false);
    auto mirrorAttrib = [&](uint16_t semantic) -> const KR::AttribData* {
        const KR::NodeBinEntry* entry = net->getAttribDataNodeBinEntry(semantic, 2, KR::kAnyTarget, KR::kAnyFrame);
        return entry ? entry->m_attribDataHandle.m_attribData : nullptr;
    };
    QMP::Vector3 sum{0, 0, 0, 0};
    for (int frame = 1; frame <= 60; ++frame)
    {
        ASSERT_EQ(runFrame(1.0f / 60.0f).back(), 0) << frame;
        // The mirror's own position (kept by its time task) on its own track.
        const auto* own = static_cast<const KR::AttribDataUpdateSyncEventPlaybackPos*>(
            mirrorAttrib(KR::ATTRIB_SEMANTIC_UPDATE_SYNC_EVENT_POS));
        const auto* track =
            static_cast<const KR::AttribDataSyncEventTrack*>(mirrorAttrib(KR::ATTRIB_SEMANTIC_SYNC_EVENT_TRACK));
        ASSERT_NE(own, nullptr) << frame;
        ASSERT_NE(track, nullptr) << frame;
        ASSERT_GT(track->m_syncEventTrack.m_numEvents, 0u);
        if (frame < 60)
        {
            EXPECT_NEAR(track->m_syncEventTrack.fractionFromEventPos(own->m_realPos), float(frame) / 60.0f, 1e-4f)
                << frame;
        }
        const QMP::Vector3 delta = net->getTrajectoryDeltaTranslation();
        sum = QMP::Vector3{sum.x + delta.x, sum.y + delta.y, sum.z + delta.z, 0.0f};
        QMP::DataBuffer* pose = net->getRootTransformsWithBindPoseFill();
        ASSERT_NE(pose, nullptr) << frame;
        ASSERT_TRUE(finitePose(pose)) << frame;
        if (frame == 30)
        {
            const KinetraTools::Float4 expected = cliptest::channel0Position(5.0f);
            EXPECT_NEAR(pose->getPosQuatChannelPos(1)->x, -expected[0], 2e-3f);
            EXPECT_NEAR(pose->getPosQuatChannelPos(1)->y, expected[1], 2e-3f);
            EXPECT_NEAR(pose->getPosQuatChannelPos(1)->z, expected[2], 2e-3f);
        }
    }
    const float tolerance = GetParam() >= KR::ANIM_FORMAT_NSA ? 1e-2f : 5e-4f;
    // The first frame sets the clip where the mirror's track starts (no
    // motion); the other 59 move it on by the time passed.
    EXPECT_NEAR(sum.x, 0.0f, tolerance);
    EXPECT_NEAR(sum.z, kLoopDisplacement * 59.0f / 60.0f, tolerance);
}

// An "nsa" node samples through a playback cache of its instance, filled for
// its clip; clearing the node's instance drops it, and a cache asked for
// another clip holds none of the first clip's keys.
// Only "nsa" keeps a playback cache: its test runs on that format alone.
class NsaSourceNodeTest : public AnimSourceNodeTest
{
};

TEST_P(NsaSourceNodeTest, NsaPlaybackCacheLivesWithTheNodeInstance)
{
    ASSERT_TRUE(def->loadAnimationsForAnimSet(0));
    createNetwork();
    for (int frame = 1; frame <= 5; ++frame)
        runFrame(1.0f / 60.0f);
    const KR::AnimSourceBase* source = sourceAnim()->m_source;
    KR::PlaybackCacheNSA* cache = net->getNSAPlaybackCache(2, source);
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(cache->m_source, source);
    EXPECT_GT(cache->m_numSteps, 0u);

    net->clearNodeInstance(2);
    cache = net->getNSAPlaybackCache(2, source);
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(cache->m_source, nullptr);
    EXPECT_EQ(cache->m_numSteps, 0u);

    runFrame(1.0f / 60.0f);
    cache = net->getNSAPlaybackCache(2, source);
    ASSERT_NE(cache, nullptr);
    ASSERT_EQ(cache->m_source, source);
    cliptest::Block other(cliptest::writeClip(KR::ANIM_FORMAT_NSA, cliptest::makeClipDesc({0, 4, 7})));
    auto* otherSource = reinterpret_cast<KR::AnimSourceBase*>(other.data);
    ASSERT_TRUE(KR::locateAnimSourceNSA(otherSource, other.size));
    cache = net->getNSAPlaybackCache(2, otherSource);
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(cache->m_source, nullptr);
    EXPECT_EQ(cache->m_numSteps, 0u);
}

// An "asa" or "mba" node samples through its instance's keyframe playback
// cache the same way: filled for its clip and map, dropped with the
// instance, empty when asked for another clip.
class KeyframeSourceNodeTest : public AnimSourceNodeTest
{
};

TEST_P(KeyframeSourceNodeTest, KeyframePlaybackCacheLivesWithTheNodeInstance)
{
    ASSERT_TRUE(def->loadAnimationsForAnimSet(0));
    createNetwork();
    for (int frame = 1; frame <= 5; ++frame)
        runFrame(1.0f / 60.0f);
    const KR::AnimSourceBase* source = sourceAnim()->m_source;
    const KR::RigToAnimMap* map = sourceAnim()->m_rigToAnimMap;
    KR::PlaybackCacheKeyframe* cache = net->getKeyframePlaybackCache(2, source, map);
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(cache->m_source, source);
    EXPECT_EQ(cache->m_map, map);
    EXPECT_GT(cache->m_numSteps, 0u);

    net->clearNodeInstance(2);
    cache = net->getKeyframePlaybackCache(2, source, map);
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(cache->m_source, nullptr);
    EXPECT_EQ(cache->m_numSteps, 0u);

    runFrame(1.0f / 60.0f);
    cache = net->getKeyframePlaybackCache(2, source, map);
    ASSERT_NE(cache, nullptr);
    ASSERT_EQ(cache->m_source, source);
    const uint8_t format = GetParam();
    cliptest::Block other(cliptest::writeClip(format, cliptest::makeClipDesc({0, 4, 7})));
    auto* otherSource = reinterpret_cast<KR::AnimSourceBase*>(other.data);
    ASSERT_TRUE(format == KR::ANIM_FORMAT_ASA ? KR::locateAnimSourceASA(otherSource, other.size)
                                              : KR::locateAnimSourceMBA(otherSource, other.size));
    cache = net->getKeyframePlaybackCache(2, otherSource, map);
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(cache->m_source, nullptr);
    EXPECT_EQ(cache->m_numSteps, 0u);
}

// A "qsa" node samples through its instance's playback cache the same way.
class QsaSourceNodeTest : public AnimSourceNodeTest
{
};

TEST_P(QsaSourceNodeTest, QsaPlaybackCacheLivesWithTheNodeInstance)
{
    ASSERT_TRUE(def->loadAnimationsForAnimSet(0));
    createNetwork();
    for (int frame = 1; frame <= 5; ++frame)
        runFrame(1.0f / 60.0f);
    const KR::AnimSourceBase* source = sourceAnim()->m_source;
    KR::PlaybackCacheQSA* cache = net->getQSAPlaybackCache(2, source);
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(cache->m_source, source);
    EXPECT_NE(cache->m_section, nullptr);

    net->clearNodeInstance(2);
    cache = net->getQSAPlaybackCache(2, source);
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(cache->m_source, nullptr);
    EXPECT_EQ(cache->m_section, nullptr);

    runFrame(1.0f / 60.0f);
    cache = net->getQSAPlaybackCache(2, source);
    ASSERT_NE(cache, nullptr);
    ASSERT_EQ(cache->m_source, source);
    cliptest::Block other(cliptest::writeClip(KR::ANIM_FORMAT_QSA, cliptest::makeClipDesc({0, 4, 7})));
    auto* otherSource = reinterpret_cast<KR::AnimSourceBase*>(other.data);
    ASSERT_TRUE(KR::locateAnimSourceQSA(otherSource, other.size));
    cache = net->getQSAPlaybackCache(2, otherSource);
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(cache->m_source, nullptr);
    EXPECT_EQ(cache->m_section, nullptr);
}

std::string formatName(const testing::TestParamInfo<uint8_t>& info)
{
    return std::string(info.param == KR::ANIM_FORMAT_ASA   ? "asa"
                       : info.param == KR::ANIM_FORMAT_MBA ? "mba"
                       : info.param == KR::ANIM_FORMAT_NSA ? "nsa"
                                                           : "qsa");
}

INSTANTIATE_TEST_SUITE_P(Formats, AnimSourceNodeTest,
                         testing::Values(KR::ANIM_FORMAT_ASA, KR::ANIM_FORMAT_MBA, KR::ANIM_FORMAT_NSA,
                                         KR::ANIM_FORMAT_QSA),
                         formatName);
INSTANTIATE_TEST_SUITE_P(Formats, NsaSourceNodeTest, testing::Values(KR::ANIM_FORMAT_NSA), formatName);
INSTANTIATE_TEST_SUITE_P(Formats, QsaSourceNodeTest, testing::Values(KR::ANIM_FORMAT_QSA), formatName);
INSTANTIATE_TEST_SUITE_P(Formats, KeyframeSourceNodeTest, testing::Values(KR::ANIM_FORMAT_ASA, KR::ANIM_FORMAT_MBA),
                         formatName);

INSTANTIATE_TEST_SUITE_P(Formats, MirroredClipTest,
                         testing::Values(KR::ANIM_FORMAT_ASA, KR::ANIM_FORMAT_MBA, KR::ANIM_FORMAT_NSA,
                                         KR::ANIM_FORMAT_QSA),
                         formatName);

TEST(AnimSourceNodeFunctions, GeneratesItsOwnSemanticsOnly)
{
    const uint16_t own[] = {1, 2, 3, 4, 5, 6, 7, 9, 12, 13, 14};
    KR::NodeDef node{};
    node.m_nodeID = 7;
    for (uint16_t s = 0; s < 71; ++s)
    {
        const bool produced = std::find(std::begin(own), std::end(own), s) != std::end(own);
        EXPECT_EQ(KR::nodeAnimSyncEventsFindGeneratingNodeForSemantic(0, false, s, &node, nullptr),
                  produced ? 7 : KR::kInvalidNodeID)
            << s;
    }
}

} // namespace
