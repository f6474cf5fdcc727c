// The mirror tasks on hand-built parameters: reflection by axis, bone pairs,
// mirroring twice, non-mirrored bones, the trajectory delta, and the sync
// event start index with the user-data pairs. The rig is a root (0), hips (1)
// and two legs (2, 3) under the hips.

#include "NetworkFixture.h"

#include "KR/AnimRigDef.h"
#include "KR/MirroredAnimMapping.h"
#include "KR/PlaybackPos.h"
#include "KR/SyncEventTrack.h"
#include "Nodes/MirrorNode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

using QMP::DataBuffer;
using QMP::Quat;
using QMP::Vector3;

Quat unit(float x, float y, float z, float w)
{
    const float n = std::sqrt(x * x + y * y + z * z + w * w);
    return {x / n, y / n, z / n, w / n};
}

class MirrorTask : public testing::Test
{
protected:
    void SetUp() override
    {
        KR::Manager::initLibrary();
        KinetraTools::RigDesc desc;
        desc.parents = {-1, 0, 1, 1};
        for (uint32_t b = 0; b < 4; ++b)
        {
            desc.boneNames.push_back("bone" + std::to_string(b));
            desc.bindPose.push_back({});
        }
        rigBlock = std::make_unique<nettest::AlignedBlock>(KinetraTools::writeAnimRigDef(desc));
        ASSERT_TRUE(KR::locateAnimRigDefAsset(1, rigBlock->data, rigBlock->size));
        ASSERT_TRUE(KR::Manager::registerObject(rigBlock->data, 1, 700));
        heap = QMP::FastHeapAllocator::create(256 * 1024);
        dispatcher = KR::DispatcherBasic::create();
        dispatcher->setTempMemoryAllocator(heap);
        dispatcher->setPersistentMemoryAllocator(heap);
        const auto reqs = KR::AttribDataMirroredAnimMapping::getMemoryRequirements(1, 0, 2, 0);
        mappingBlock.assign(reqs.size / 8 + 2, 0);
        mapping = reinterpret_cast<KR::AttribDataMirroredAnimMapping*>(mappingBlock.data());
        mapping->m_typeID = 70;
        mapping->m_numBonePairs = 1;
        mapping->m_numEventPairs = 2;
        KR::AttribDataMirroredAnimMapping::relocate(mapping);
        mapping->m_bonePairs[0].m_offsets[0] = Quat::identity();
        mapping->m_bonePairs[0].m_offsets[1] = Quat::identity();
        mapping->m_bonePairs[0].m_firstChannel = 2;
        mapping->m_bonePairs[0].m_secondChannel = 3;
        mapping->m_eventPairs[0] = {10, 20};
        mapping->m_eventPairs[1] = {30, 40};
    }
    void TearDown() override
    {
        dispatcher->destroy();
        QMP::FastHeapAllocator::destroy(heap);
        KR::Manager::unregisterObject(700);
        KR::Manager::termLibrary();
    }
    const KR::AnimRigDef* rig() const { return reinterpret_cast<const KR::AnimRigDef*>(rigBlock->data); }
    DataBuffer* buffer(uint32_t channels)
    {
        return DataBuffer::createPosQuat(*heap, DataBuffer::getPosQuatMemoryRequirements(channels), channels);
    }
    // A pose in which every bone differs: bone c at (c + 0.5, 2c - 1, 0.25c)
    // turned about an axis of its own.
    DataBuffer* pose()
    {
        DataBuffer* b = buffer(4);
        for (uint32_t c = 0; c < 4; ++c)
        {
            *b->getPosQuatChannelPos(c) = {float(c) + 0.5f, 2.0f * float(c) - 1.0f, 0.25f * float(c), 0.0f};
            *b->getPosQuatChannelQuat(c) = unit(0.1f * float(c + 1), -0.2f, 0.3f * float(c), 1.0f);
            b->setChannelUsed(c);
        }
        b->calculateFullFlag();
        return b;
    }
    static void expectSame(const DataBuffer* a, const DataBuffer* b, uint32_t c, float tolerance)
    {
        SCOPED_TRACE(testing::Message() << "channel " << c);
        const Vector3& p = *a->getPosQuatChannelPos(c);
        const Vector3& q = *b->getPosQuatChannelPos(c);
        EXPECT_NEAR(p.x, q.x, tolerance);
        EXPECT_NEAR(p.y, q.y, tolerance);
        EXPECT_NEAR(p.z, q.z, tolerance);
        Quat r = *b->getPosQuatChannelQuat(c);
        const Quat& s = *a->getPosQuatChannelQuat(c);
        if (r.x * s.x + r.y * s.y + r.z * s.z + r.w * s.w < 0.0f)
            r = -r;
        EXPECT_NEAR(s.x, r.x, tolerance);
        EXPECT_NEAR(s.y, r.y, tolerance);
        EXPECT_NEAR(s.z, r.z, tolerance);
        EXPECT_NEAR(s.w, r.w, tolerance);
    }
    KR::AttribDataHandle uintArray(std::vector<uint32_t> values)
    {
        KR::AttribDataHandle h;
        auto* a = static_cast<KR::AttribDataArray*>(KR::AttribDataArray::create(
            h, *heap, KR::ATTRIB_TYPE_UINT_ARRAY, static_cast<uint32_t>(values.size())));
        for (size_t i = 0; i < values.size(); ++i)
            a->values<uint32_t>()[i] = values[i];
        return h;
    }
    KR::AttribData* run(KR::Dispatcher::TaskFn fn, std::vector<KR::AttribDataHandle> handles, uint32_t output)
    {
        params.assign(handles.size(), KR::TaskParameter{});
        for (size_t i = 0; i < handles.size(); ++i)
            params[i].m_attribDataHandle = handles[i];
        params[output].m_taskParamFlags = KR::TPARAM_FLAG_OUTPUT;
        KR::Dispatcher::TaskParameters p{params.data(), static_cast<uint32_t>(params.size()), dispatcher};
        fn(&p);
        return params[output].m_attribDataHandle.m_attribData;
    }
    KR::AttribDataHandle mappingHandle() { return {mapping, {}}; }

    std::unique_ptr<nettest::AlignedBlock> rigBlock;
    QMP::FastHeapAllocator* heap = nullptr;
    KR::DispatcherBasic* dispatcher = nullptr;
    std::vector<uint64_t> mappingBlock;
    KR::AttribDataMirroredAnimMapping* mapping = nullptr;
    std::vector<KR::TaskParameter> params;
};

// Bone 1 hangs from bone 0, so its object-space transform is its local one:
// the reflection shows in it directly.
TEST_F(MirrorTask, EachAxisFlipsOnePositionAndTwoAttitudeComponents)
{
    mapping->m_numBonePairs = 0;
    struct Case
    {
        uint32_t axis;
        Vector3 sign;
        Quat attSign;
    } cases[] = {{0, {-1, 1, 1, 0}, {1, -1, -1, 1}},
                 {1, {1, -1, 1, 0}, {-1, 1, -1, 1}},
                 {2, {1, 1, -1, 0}, {-1, -1, 1, 1}},
                 {7, {1, 1, 1, 0}, {1, 1, 1, 1}}};
    for (const Case& c : cases)
    {
        mapping->m_axis = c.axis;
        const DataBuffer* in = pose();
        DataBuffer* out = buffer(4);
        EXPECT_TRUE(KR::subTaskMirrorTransforms(rig(), mapping, nullptr, in, out)) << c.axis;
        const Vector3& p = *in->getPosQuatChannelPos(1);
        const Quat& q = *in->getPosQuatChannelQuat(1);
        const Vector3& mp = *out->getPosQuatChannelPos(1);
        const Quat& mq = *out->getPosQuatChannelQuat(1);
        EXPECT_FLOAT_EQ(mp.x, p.x * c.sign.x) << c.axis;
        EXPECT_FLOAT_EQ(mp.y, p.y * c.sign.y) << c.axis;
        EXPECT_FLOAT_EQ(mp.z, p.z * c.sign.z) << c.axis;
        EXPECT_FLOAT_EQ(mq.x, q.x * c.attSign.x) << c.axis;
        EXPECT_FLOAT_EQ(mq.y, q.y * c.attSign.y) << c.axis;
        EXPECT_FLOAT_EQ(mq.z, q.z * c.attSign.z) << c.axis;
        EXPECT_FLOAT_EQ(mq.w, q.w) << c.axis;
    }
}

// Without reflection a pair with identity offsets exchanges the two legs'
// object-space transforms, so (under one parent) their local ones too, with
// their used flags.
TEST_F(MirrorTask, PairWithIdentityOffsetsSwapsTheLegs)
{
    mapping->m_axis = 3;
    DataBuffer* in = pose();
    in->setChannelUnused(3);
    in->calculateFullFlag();
    DataBuffer* out = buffer(4);
    EXPECT_FALSE(KR::subTaskMirrorTransforms(rig(), mapping, nullptr, in, out));
    EXPECT_FALSE(out->isChannelUsed(2));
    EXPECT_TRUE(out->isChannelUsed(3));
    // The absent leg took its parent's transform: zero local offset.
    EXPECT_NEAR(out->getPosQuatChannelPos(3)->x, in->getPosQuatChannelPos(2)->x, 1e-5f);
    EXPECT_EQ(out->getPosQuatChannelQuat(2)->w, 1.0f);
    EXPECT_EQ(out->getPosQuatChannelPos(2)->x, 0.0f);
    // Both used: an exact exchange.
    in->setChannelUsed(3);
    in->calculateFullFlag();
    out = buffer(4);
    EXPECT_TRUE(KR::subTaskMirrorTransforms(rig(), mapping, nullptr, in, out));
    DataBuffer* swapped = pose();
    std::swap(*swapped->getPosQuatChannelPos(2), *swapped->getPosQuatChannelPos(3));
    std::swap(*swapped->getPosQuatChannelQuat(2), *swapped->getPosQuatChannelQuat(3));
    for (uint32_t c = 0; c < 4; ++c)
        expectSame(out, swapped, c, 1e-5f);
}

TEST_F(MirrorTask, MirroringTwiceIsTheIdentity)
{
    for (uint32_t axis = 0; axis < 3; ++axis)
    {
        mapping->m_axis = axis;
        const DataBuffer* in = pose();
        DataBuffer* once = buffer(4);
        DataBuffer* twice = buffer(4);
        KR::subTaskMirrorTransforms(rig(), mapping, nullptr, in, once);
        KR::subTaskMirrorTransforms(rig(), mapping, nullptr, once, twice);
        for (uint32_t c = 0; c < 4; ++c)
            expectSame(twice, in, c, 1e-5f);
    }
}

TEST_F(MirrorTask, NonMirroredBonesKeepTheirLocalTransformWhenUsed)
{
    mapping->m_axis = 0;
    DataBuffer* in = pose();
    in->setChannelUnused(3);
    const KR::AttribDataHandle kept = uintArray({1, 2});
    DataBuffer* out = buffer(4);
    KR::subTaskMirrorTransforms(rig(), mapping, static_cast<KR::AttribDataArray*>(kept.m_attribData), in, out);
    // Bone 1 is restored; bone 2 took bone 3's (absent) place and stays
    // unused, so it is not restored.
    expectSame(out, in, 1, 0.0f);
    EXPECT_FALSE(out->isChannelUsed(2));
    EXPECT_EQ(out->getPosQuatChannelPos(2)->y, 0.0f);
}

TEST_F(MirrorTask, TrajectoryDeltaReflectsUnlessFilteredOrKept)
{
    mapping->m_axis = 0;
    KR::AttribDataHandle rigRef;
    KR::AttribDataUInt::create(rigRef, *heap, 700);
    struct Case
    {
        const char* name;
        bool filtered;
        std::vector<uint32_t> kept;
        float x, qy;
        bool outFiltered;
    } cases[] = {{"plain", false, {}, -1.0f, -0.6f, false},
                 {"filtered out", true, {}, 0.0f, 0.0f, true},
                 {"trajectory bone kept", false, {0}, 1.0f, 0.6f, false}};
    for (const Case& c : cases)
    {
        KR::AttribDataHandle delta;
        auto* in = static_cast<KR::AttribDataTrajectoryDeltaTransform*>(
            KR::createFixedAttrib(delta, *heap, KR::ATTRIB_TYPE_TRAJECTORY_DELTA_TRANSFORM));
        in->m_deltaPos = {1.0f, 2.0f, 3.0f, 0.0f};
        in->m_deltaAtt = {0.0f, 0.6f, 0.0f, 0.8f};
        in->m_filteredOut = c.filtered ? 1 : 0;
        auto* out = static_cast<KR::AttribDataTrajectoryDeltaTransform*>(
            run(KR::TaskMirrorTrajectoryDelta, {{}, mappingHandle(), uintArray(c.kept), rigRef, delta}, 0));
        ASSERT_NE(out, nullptr) << c.name;
        EXPECT_EQ(out->m_deltaPos.x, c.x) << c.name;
        EXPECT_EQ(out->m_deltaAtt.y, c.qy) << c.name;
        EXPECT_EQ(out->m_filteredOut != 0, c.outFiltered) << c.name;
        if (c.filtered)
        {
            EXPECT_EQ(out->m_deltaAtt.w, 1.0f);
        }
    }
}

TEST(MirrorSyncEvents, StartIndexWrapsIntoTheTrack)
{
    struct Case
    {
        int64_t index;
        uint32_t count;
        uint32_t expected;
    } cases[] = {{4, 4, 0}, {-1, 4, 3}, {0, 4, 0}, {9, 4, 1}, {-9, 4, 3}, {5, 0, 0}, {-3, 0, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(KR::wrapSyncEventStartIndex(c.index, c.count), c.expected) << c.index << " of " << c.count;
}

TEST_F(MirrorTask, SyncTrackTakesTheOffsetAndMirroredUserData)
{
    struct Case
    {
        int32_t offset;
        uint32_t count;
        uint32_t start;
    } cases[] = {{4, 4, 0}, {-1, 4, 3}, {2, 4, 2}, {3, 0, 0}};
    for (const Case& c : cases)
    {
        KR::AttribDataHandle trackHandle;
        auto* track = static_cast<KR::AttribDataSyncEventTrack*>(KR::AttribDataSyncEventTrack::create(trackHandle, *heap));
        track->m_syncEventTrack.m_numEvents = c.count;
        for (uint32_t i = 0; i < c.count; ++i)
            track->m_syncEventTrack.m_events[i] = {0.25f * float(i), 0.25f, i == 1 ? 20u : 5u};
        KR::AttribDataHandle offset;
        KR::AttribDataInt::create(offset, *heap, c.offset);
        auto* out = static_cast<KR::AttribDataSyncEventTrack*>(
            run(KR::TaskMirrorSyncEventsAndOffset, {{}, trackHandle, offset, mappingHandle(), {}}, 0));
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(out->m_syncEventTrack.m_startEventIndex, c.start) << c.offset << " of " << c.count;
        if (c.count > 1)
        {
            // 20 is the second of a pair: it maps to the first.
            EXPECT_EQ(out->m_syncEventTrack.m_events[1].m_userData, 10u);
            EXPECT_EQ(out->m_syncEventTrack.m_events[0].m_userData, 5u);
        }
    }
}

// The time tasks on a track of four quarter-second events whose start
// event is 2 (the mirror's offset): the node's positions follow its own
// track, and the child is handed the update that keeps it in step.
class MirrorTime : public MirrorTask
{
protected:
    KR::AttribDataHandle track()
    {
        KR::AttribDataHandle h;
        auto* t = static_cast<KR::AttribDataSyncEventTrack*>(KR::AttribDataSyncEventTrack::create(h, *heap));
        t->m_syncEventTrack.m_numEvents = 4;
        t->m_syncEventTrack.m_startEventIndex = 2;
        for (uint32_t i = 0; i < 4; ++i)
            t->m_syncEventTrack.m_events[i] = {0.25f * float(i), 0.25f, i};
        t->m_syncEventTrack.m_duration = 1.0f;
        t->m_syncEventTrack.m_durationReciprocal = 1.0f;
        return h;
    }
    // Runs the task with `input` as parameter 0 and `own` as the node's
    // position kept from the previous frame (empty on its first frame).
    void runTime(KR::Dispatcher::TaskFn fn, KR::AttribDataHandle input, KR::AttribDataHandle own, uint32_t count)
    {
        params.assign(count, KR::TaskParameter{});
        params[0].m_attribDataHandle = input;
        params[3].m_attribDataHandle = track();
        params[4].m_attribDataHandle = own;
        for (uint32_t i : {1u, 2u, 4u, 5u})
            params[i].m_taskParamFlags |= KR::TPARAM_FLAG_OUTPUT;
        KR::Dispatcher::TaskParameters p{params.data(), count, dispatcher};
        fn(&p);
    }
    template <typename T>
    T* at(uint32_t i) { return static_cast<T*>(params[i].m_attribDataHandle.m_attribData); }
};

TEST_F(MirrorTime, TimeDrivenNodeMovesOnItsTrackAndKeepsTheChildInStep)
{
    struct Case
    {
        const char* name;
        bool absolute;      // the parent's update
        float value;        // seconds, or a fraction when absolute
        bool kept;          // the node has a position from the previous frame
        float fractionAdj;  // the node's fraction position, from its start event
        bool childAbsolute; // the child's update: an absolute fraction or a time delta
        float childValue;
    } cases[] = {
        // The first frame starts at event 2 (fraction 0.5) and sets the child there.
        {"first frame", false, 0.1f, false, 0.1f, true, 0.6f},
        // Later frames hand the delta on, so the child samples the time passed.
        {"later frame", false, 0.1f, true, 0.35f, false, 0.1f},
        {"absolute", true, 0.25f, true, 0.25f, true, 0.75f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        KR::AttribDataHandle update;
        KR::AttribDataUpdatePlaybackPos::createWithValues(update, *heap, c.absolute, c.absolute, c.value);
        KR::AttribDataHandle own;
        if (c.kept)
            // Adjusted {1, 0}: real event 3, fraction 0.75 of the track.
            KR::AttribDataUpdateSyncEventPlaybackPos::createWithValues(own, *heap, false, {1, 0.0f}, {3, 0.0f},
                                                                       {0, 0.0f});
        runTime(KR::TaskMirrorUpdateTimeViaTimePos, update, own, 7);
        ASSERT_NE(at<KR::AttribDataPlaybackPos>(2), nullptr);
        ASSERT_NE(at<KR::AttribDataUpdatePlaybackPos>(5), nullptr);
        EXPECT_NEAR(at<KR::AttribDataPlaybackPos>(2)->m_currentPosAdj, c.fractionAdj, 1e-5f);
        EXPECT_NEAR(at<KR::AttribDataPlaybackPos>(1)->m_currentPosAdj, c.fractionAdj, 1e-5f);
        const auto* child = at<KR::AttribDataUpdatePlaybackPos>(5);
        EXPECT_EQ(child->m_isAbsolute != 0, c.childAbsolute);
        EXPECT_EQ(child->m_isFraction != 0, c.childAbsolute);
        EXPECT_NEAR(child->m_value, c.childValue, 1e-5f);
    }
}

TEST_F(MirrorTime, SyncEventDrivenNodeFollowsTheParentFromItsStartEvent)
{
    struct Case
    {
        const char* name;
        bool absolute;
        float fractionReal;
        bool childAbsolute;
        float childValue;
    } cases[] = {
        // The parent was at {0, 0.5} and moved one event: the node moves from
        // event 2 to event 3, a quarter of the track.
        {"delta", false, 0.875f, false, 0.25f},
        // Set to the parent's adjusted {1, 0.5}: real event 3.
        {"absolute", true, 0.875f, true, 0.875f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        KR::AttribDataHandle parent;
        KR::AttribDataUpdateSyncEventPlaybackPos::createWithValues(parent, *heap, c.absolute, {1, 0.5f}, {1, 0.5f},
                                                                   {1, 1.0f});
        runTime(KR::TaskMirrorUpdateTimeViaSyncEventPos, parent, {}, 6);
        ASSERT_NE(at<KR::AttribDataPlaybackPos>(2), nullptr);
        EXPECT_NEAR(at<KR::AttribDataPlaybackPos>(2)->m_currentPosReal, c.fractionReal, 1e-5f);
        const auto* own = at<KR::AttribDataUpdateSyncEventPlaybackPos>(4);
        ASSERT_NE(own, nullptr);
        EXPECT_EQ(own->m_realPos.m_index, 3u);
        EXPECT_EQ(own->m_adjustedPos.m_index, 1u);
        const auto* child = at<KR::AttribDataUpdatePlaybackPos>(5);
        ASSERT_NE(child, nullptr);
        EXPECT_EQ(child->m_isAbsolute != 0, c.childAbsolute);
        EXPECT_EQ(child->m_isFraction != 0, c.childAbsolute);
        EXPECT_NEAR(child->m_value, c.childValue, 1e-5f);
    }
}

} // namespace

namespace {

using namespace nettest;

uint32_t queuingID(const char* name)
{
    for (uint32_t id = 0; id < KR::Manager::getNumQueuingFns(); ++id)
        if (const char* n = KR::Manager::getQueuingFnName(id); n && std::strcmp(n, name) == 0)
            return id;
    ADD_FAILURE() << name;
    return 0;
}

// Node 1 of the shared small network as a mirror node across X, with the
// mapping in node 0's definition: the leaf's pose and trajectory come out
// reflected.
TEST(MirrorNetwork, PoseAndTrajectoryComeOutReflected)
{
    KR::Dispatcher* dispatcher = nullptr;
    const HostIDs ids = startRuntime(dispatcher);
    KinetraTools::NetworkDefDesc desc = makeNetworkDesc(ids);
    desc.queuingTables[1][KR::ATTRIB_SEMANTIC_TRANSFORM_BUFFER] = queuingID("nodeMirrorQueueTransformBuff");
    desc.queuingTables[1][KR::ATTRIB_SEMANTIC_TRAJECTORY_DELTA_TRANSFORM] =
        queuingID("nodeMirrorQueueTrajectoryDeltaTransform");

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

    const std::vector<uint8_t> bytes =
        KinetraTools::writeBundle({{1, kRigAssetID, {}, 16, KinetraTools::writeAnimRigDef(makeRig(4))},
                                   {10, kNetworkAssetID, {}, 16, KinetraTools::writeNetworkDef(desc)}});
    AlignedBlock bundle(bytes);
    ASSERT_EQ(loadBundle(bundle), 2u);
    auto* def = static_cast<KR::NetworkDef*>(KR::Manager::findObjectByID(kNetworkAssetID));
    ASSERT_NE(def, nullptr);
    QMP::FastHeapAllocator* temp = QMP::FastHeapAllocator::create(512 * 1024);
    QMP::FreelistMemoryAllocator* persistent = QMP::FreelistMemoryAllocator::create();
    KR::Network* net = KR::Network::create(def, dispatcher, temp, persistent, nullptr);
    net->addPostUpdateAccess(1, KR::ATTRIB_SEMANTIC_TRANSFORM_BUFFER, 3, true);
    net->addPostUpdateAccess(1, KR::ATTRIB_SEMANTIC_TRAJECTORY_DELTA_TRANSFORM, 3, true);
    net->startUpdate(1.0f / 60.0f, false, true, true, true);
    for (int i = 0; i < 8 && net->update(nullptr) != 0; ++i)
    {
    }
    // The leaf: bone c at (c, 2, 3) in a chain. In object space bone 2 is at
    // (3, 4, 6); reflected (-3, 4, 6) under bone 1 at (-1, 2, 3).
    QMP::DataBuffer* pose = net->getRootTransformsWithBindPoseFill();
    ASSERT_NE(pose, nullptr);
    EXPECT_EQ(pose->getPosQuatChannelPos(1)->x, -1.0f);
    EXPECT_EQ(pose->getPosQuatChannelPos(1)->y, 2.0f);
    EXPECT_EQ(pose->getPosQuatChannelPos(2)->x, -2.0f);
    EXPECT_EQ(pose->getPosQuatChannelPos(2)->z, 3.0f);
    EXPECT_EQ(net->getTrajectoryDeltaTranslation().x, -1.0f);

    net->destroy();
    QMP::FreelistMemoryAllocator::destroy(persistent);
    QMP::FastHeapAllocator::destroy(temp);
    dispatcher->destroy();
    KR::Manager::termLibrary();
}

} // namespace
