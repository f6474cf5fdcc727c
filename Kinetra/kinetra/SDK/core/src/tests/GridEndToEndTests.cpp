// A 2x2 grid of four clips under a Blend2x2 or BlendNxM node whose two
// weights two control parameters drive, in a network written from a JSON
// descriptionGridEndToEnd, played through the host protocol:
//   node 0 the network node; node 1 "Output" (the pose after the root update);
//   node 2 "Grid" (children 3 to 6, weights from nodes 7 and 8);
//   nodes 3 to 6 animation sources "A" to "D"; nodes 7 "X" and 8 "Y" float
//   control parameters.
// Every frame the pose equals the weighted blend of the four clips' own
// samples, worked out in doubles: pair A-B and pair C-D by the first weight,
// the pairs by the second (the bilinear weights), each rotation on A's side
// and the sum normalised; at a corner it is that clip's pose.

#include "AssetWriter.h"
#include "LoadedBundle.h"
#include "QueueAfterRoot.h"
#include "WeightedBlendReference.h"

#include "KR/AnimRigDef.h"
#include "KR/AnimSource.h"
#include "KR/AttribDataTypes.h"
#include "KR/AttribSemantics.h"
#include "KR/CoreRegistration.h"
#include "KR/Dispatcher.h"
#include "KR/Manager.h"
#include "KR/Network.h"
#include "KR/NetworkDef.h"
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
#include <memory>
#include <string>

namespace {

using KinetraTools::queueTransformsAfterRoot;

// Clip v (0 to 3): bone 1 moves along its own direction and turns about its
// own axis; bone 2 keeps its default in clips 0 and 2 and moves in 1 and 3.
std::string clipJsonGridEndToEnd(const char* file, int v)
{
    const bool second = (v & 1) != 0;
    std::string positions1, attitudes1, positions2;
    for (int f = 0; f < 11; ++f)
    {
        const float a = 0.1f * f * float(v + 1);
        char buffer[256];
        std::snprintf(buffer, sizeof(buffer), "[%g, %g, %g]", v == 1 ? 0.1 * f : 0.0, 1.0 + (v == 0 ? 0.05 * f : 0.0),
                      v >= 2 ? 0.07 * f * (v - 1) : 0.0);
        positions1 += std::string(f ? ", " : "") + buffer;
        const float axis[4][3] = {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}, {0.6f, 0.8f, 0}};
        const float s = std::sin(a * 0.35f);
        std::snprintf(buffer, sizeof(buffer), "[%.9g, %.9g, %.9g, %.9g]", axis[v][0] * s, axis[v][1] * s,
                      axis[v][2] * s, std::cos(a * 0.35f));
        attitudes1 += std::string(f ? ", " : "") + buffer;
        std::snprintf(buffer, sizeof(buffer), "[0, %g, %g]", 0.3, 0.02 * f * v);
        positions2 += std::string(f ? ", " : "") + buffer;
    }
    std::string channel2 = second ? R"({"positions": [)" + positions2 + "]}" : R"({"defaultPosition": [0, 0.3, 0]})";
    return std::string(R"({"file": ")") + file + R"(", "format": "asa", "sampleFrequency": 10, "frames": 11,
        "channels": [{"positions": [)" + positions1 + R"(], "attitudes": [)" + attitudes1 + "]}, " + channel2 + "]}";
}

enum class Form
{
    Blend2x2,
    BlendNxM,
    BlendNxMOpt,
};

std::string networkJsonGridEndToEnd(Form form)
{
    std::string queue, update, attribs;
    switch (form)
    {
    case Form::Blend2x2:
        queue = "nodeBlend2x2QueueBlendTransformBuffsInterpAttInterpPos";
        update = "nodeBlend2x2UpdateConnections";
        attribs = "[null]";
        break;
    case Form::BlendNxM:
        queue = "nodeBlendNXMQueueBlendTransformBuffsInterpAttInterpPos";
        update = "nodeBlendNXMUpdateConnections";
        break;
    case Form::BlendNxMOpt:
        queue = "nodeBlendNXMOptQueueBlendTransformBuffsInterpAttInterpPos";
        update = "nodeBlendNXMUpdateConnectionsOpt";
        break;
    }
    if (attribs.empty())
        attribs = R"([{"blendGrid": {"a": 2, "b": 2, "x": [0, 0, 1, 1], "y": [0, 1, 0, 1]}}])";
    auto source = [](int animation) {
        return R"({"type": 104, "parent": 2, "queuingTable": 3,
          "deleteInstance": "nodeShareDeleteInstanceNoChildren",
          "updateConnections": "nodeShareUpdateConnectionsNULL",
          "findGeneratingNode": "nodeAnimSyncEventsFindGeneratingNodeForSemantic",
          "attribs": [{"bool": true},
            {"sourceAnim": {"animation": )" + std::to_string(animation) + R"(, "rigToAnimMap": 300, "format": "asa",
                            "duration": 1.0}},
            {"sourceEventTracks": {}}]})";
    };
    auto control = [](float value) {
        return R"({"type": 20, "parent": 0, "outputCPPins": 1, "queuingTable": 0, "outputCPTable": 0,
         "deleteInstance": "nodeShareDeleteInstanceNULL", "updateConnections": "nodeShareUpdateConnectionsNULL",
         "initInstance": "nodeControlParamFloatInitInstance", "attribs": [{"float": )" + std::to_string(value) + "}]}";
    };
    // Control parameter 0 is X, 1 is Y. Blend2x2 blends A-B and C-D by X;
    // BlendNxM's children are grid positions (0, 0), (0, 1), (1, 0), (1, 1), so
    // it blends them by the fraction along Y, then the pairs by X.
    const char* inputs = "[[7, 0], [8, 0]]";
    return R"({"id": 1, "networkDef": {
      "queuingTables": [
        {"CHARACTER_CONTROLLER_UPDATED": "nodeNetworkQueueUpdateCharacterController",
         "PHYSICS_UPDATED": "nodeNetworkQueueUpdatePhysics",
         "ROOT_UPDATED": "nodeNetworkQueueUpdateRoot",
         "MERGED_PHYSICS_RIG_TRANSFORM_BUFFER": "nodeNetworkQueueMergePhysicsRigTransformBuffer"},
        {"UPDATE_TIME_POS": "queuePassThroughChild0", "TRANSFORM_BUFFER": "testQueueTransformsAfterRoot",
         "TRAJECTORY_DELTA_TRANSFORM": "queuePassThroughChild0"},
        {"UPDATE_TIME_POS": "queuePassThroughChild0", "TRANSFORM_BUFFER": ")" +
           queue + R"("},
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
        {"nodeType": 109, "entries": {"NODE_SPECIFIC_DEF": 0}},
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
        {"type": 109, "parent": 1, "children": [3, 4, 5, 6], "inputCPs": )" + inputs + R"(, "queuingTable": 2,
         "deleteInstance": "nodeShareDeleteInstanceWithChildren", "updateConnections": ")" + update + R"(",
         "findGeneratingNode": "nodeBlendNFindGeneratingNodeForSemantic", "attribs": )" + attribs + R"(},
        )" + source(42) + ",\n" + source(43) + ",\n" + source(44) + ",\n" + source(45) + ",\n" + control(0.25f) +
           ",\n" + control(0.5f) + R"(],
      "nodeNames": [{"id": 0, "name": "Network"}, {"id": 1, "name": "Output"}, {"id": 2, "name": "Grid"},
                    {"id": 3, "name": "A"}, {"id": 4, "name": "B"}, {"id": 5, "name": "C"}, {"id": 6, "name": "D"},
                    {"id": 7, "name": "X"}, {"id": 8, "name": "Y"}]}})";
}

std::string descriptionGridEndToEnd(Form form)
{
    return R"({"assets": [
      {"id": 100, "rig": {"parents": [-1, 0, 1], "trajectoryBone": 0, "rootBone": 1,
        "boneNames": ["Trajectory", "Hips", "Spine"],
        "bindPose": [{"position": [0, 0, 0], "attitude": [0, 0, 0, 1]},
                     {"position": [0, 1, 0], "attitude": [0, 0, 0, 1]},
                     {"position": [0, 0.3, 0], "attitude": [0, 0, 0, 1]}]}},
      {"id": 300, "rigToAnimMap": {"rigChannels": 3, "entries": [[1, 0], [2, 1]]}},
      )" + networkJsonGridEndToEnd(form) + R"(],
      "clips": [)" + clipJsonGridEndToEnd("a.asa", 0) + ", " + clipJsonGridEndToEnd("b.asa", 1) + ", " + clipJsonGridEndToEnd("c.asa", 2) + ", " +
           clipJsonGridEndToEnd("d.asa", 3) + "]}";
}

class GridEndToEnd : public testing::TestWithParam<Form>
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
        bundle.serveClips(42);

        std::string error;
        ASSERT_TRUE(bundle.load(descriptionGridEndToEnd(GetParam()), error)) << error;
        ASSERT_EQ(bundle.clipCount(), 4u);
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
    }

    void setControls(float x, float y)
    {
        static_cast<KR::AttribDataFloat*>(net->getOutputCPPin(7, 0)->m_attribDataHandle.m_attribData)->m_value = x;
        static_cast<KR::AttribDataFloat*>(net->getOutputCPPin(8, 0)->m_attribDataHandle.m_attribData)->m_value = y;
    }
    void runFrame(float step)
    {
        net->startUpdate(step, false, true, true, false);
        int state = -1;
        for (int i = 0; i < 8 && state != 0; ++i)
            state = net->update(nullptr);
        ASSERT_EQ(state, 0);
        temp->reset();
    }
    void sampleClip(int c, float time, QMP::DataBuffer* out)
    {
        const auto* rig = static_cast<const KR::AnimRigDef*>(KR::Manager::findObjectByID(100));
        const auto* map = static_cast<const KR::RigToAnimMap*>(KR::Manager::findObjectByID(300));
        reinterpret_cast<const KR::AnimSourceBase*>(bundle.clip(c).data())->sampleTransforms(time, rig, map, 0, nullptr, out,
                                                                                     nullptr);
    }

    KinetraTools::LoadedBundle bundle;
    KR::Dispatcher* dispatcher = nullptr;
    KR::NetworkDef* def = nullptr;
    QMP::FastHeapAllocator* temp = nullptr;
    QMP::FreelistMemoryAllocator* persistent = nullptr;
    KR::Network* net = nullptr;
};

void expectPose(const QMP::DataBuffer* pose, const QMP::DataBuffer* expected, float tolerance)
{
    for (uint32_t c = 1; c < 3; ++c)
    {
        SCOPED_TRACE(testing::Message() << "channel " << c);
        const QMP::Vector3& p = *pose->getPosQuatChannelPos(c);
        const QMP::Vector3& e = *expected->getPosQuatChannelPos(c);
        EXPECT_NEAR(p.x, e.x, tolerance);
        EXPECT_NEAR(p.y, e.y, tolerance);
        EXPECT_NEAR(p.z, e.z, tolerance);
        const QMP::Quat& q = *pose->getPosQuatChannelQuat(c);
        const QMP::Quat& r = *expected->getPosQuatChannelQuat(c);
        EXPECT_NEAR(q.x, r.x, tolerance);
        EXPECT_NEAR(q.y, r.y, tolerance);
        EXPECT_NEAR(q.z, r.z, tolerance);
        EXPECT_NEAR(q.w, r.w, tolerance);
    }
}

// The grid's weighted blend of four full samples in doubles into `out`.
void gridReference(QMP::DataBuffer* const s[4], float w1, float w2, QMP::DataBuffer* out)
{
    const double a = w1, b = w2;
    const double weights[4] = {(1 - a) * (1 - b), a * (1 - b), (1 - a) * b, a * b};
    for (uint32_t c = 0; c < out->getLength(); ++c)
    {
        blendtest::Pose poses[4];
        for (int i = 0; i < 4; ++i)
            poses[i] = {*s[i]->getPosQuatChannelQuat(c), *s[i]->getPosQuatChannelPos(c)};
        const blendtest::Pose blended = blendtest::weightedReference(poses, weights, 4);
        *out->getPosQuatChannelQuat(c) = blended.att;
        *out->getPosQuatChannelPos(c) = blended.pos;
    }
}

TEST_P(GridEndToEnd, SweepMatchesTheBlendOfTheFourClips)
{
    const bool opt = GetParam() == Form::BlendNxMOpt;
    QMP::HeapAllocator heap;
    const QMP::Memory::Requirements reqs = QMP::DataBuffer::getPosQuatMemoryRequirements(3);
    QMP::DataBuffer* samples[4];
    for (QMP::DataBuffer*& s : samples)
        s = QMP::DataBuffer::createPosQuat(heap, reqs, 3);
    QMP::DataBuffer* expected = QMP::DataBuffer::createPosQuat(heap, reqs, 3);

    // The control point walks inside the grid (the Opt form keeps all four
    // clips there, so every clip's time runs from the first frame).
    constexpr float kStep = 1.0f / 30.0f;
    float time = 0.0f;
    for (int frame = 0; frame < 24; ++frame)
    {
        const float x = 0.05f + 0.9f * float(frame) / 23.0f;
        const float y = 0.5f + 0.4f * std::sin(0.7f * float(frame));
        setControls(x, y);
        runFrame(kStep);
        time += kStep;
        const QMP::DataBuffer* pose = net->getRootTransformsWithBindPoseFill();
        ASSERT_NE(pose, nullptr) << frame;
        for (int c = 0; c < 4; ++c)
            sampleClip(c, time, samples[c]);
        // Both node types blend A-B and C-D by their first weight: control
        // parameter X for Blend2x2, the fraction along Y for BlendNxM.
        const bool grid = GetParam() != Form::Blend2x2;
        const float w1 = grid ? y : x;
        const float w2 = grid ? x : y;
        gridReference(samples, w1, w2, expected);
        SCOPED_TRACE(testing::Message() << "frame " << frame);
        expectPose(pose, expected, 2e-6f);
        if (opt && frame == 0)
            break;
    }

    // At a corner: that clip's own pose (exactly where the Opt node passes
    // the clip through, its rotations normalised where the grid blends).
    setControls(1.0f, 0.0f);
    runFrame(kStep);
    time += kStep;
    if (time >= 1.0f - 1e-4f)
        time = std::max(0.0f, time - 1.0f);
    const QMP::DataBuffer* pose = net->getRootTransformsWithBindPoseFill();
    ASSERT_NE(pose, nullptr);
    // Blend2x2 at X 1, Y 0 is clip B (pair A-B at 1, then pair 0); BlendNxM at
    // x 1, y 0 is grid child 2, clip C.
    const int corner = GetParam() == Form::Blend2x2 ? 1 : 2;
    if (!opt)
    {
        // The blend's rotations are unit ones; the clip's samples are within
        // its quantisation of that.
        sampleClip(corner, time, expected);
        for (uint32_t c = 0; c < expected->getLength(); ++c)
            expected->getPosQuatChannelQuat(c)->normalise();
        expectPose(pose, expected, 2e-6f);
    }
    else
    {
        // The other clips' instances were deleted; clip C kept its time.
        sampleClip(corner, time, expected);
        expectPose(pose, expected, 0.0f);
    }
    for (QMP::DataBuffer* s : samples)
        heap.free(s);
    heap.free(expected);
}

INSTANTIATE_TEST_SUITE_P(Forms, GridEndToEnd, testing::Values(Form::Blend2x2, Form::BlendNxM, Form::BlendNxMOpt),
                         [](const testing::TestParamInfo<Form>& info) {
                             switch (info.param)
                             {
                             case Form::Blend2x2:
                                 return std::string("Blend2x2");
                             case Form::BlendNxM:
                                 return std::string("BlendNxM");
                             default:
                                 return std::string("BlendNxMOpt");
                             }
                         });

} // namespace
