// The multi-source blend nodes: the grid cell and bracket searches as tables,
// and the nodes in networks written with the asset writer:
//   node 0 the network node; node 1 "Output" (the pose after the root update);
//   node 2 the blend node under test; nodes 3 .. 3 + L - 1 leaves, leaf k
//   making a pose whose channels sit at x = k (so the blended x is the
//   weighted sum of the leaves' indices); then the float control parameters.
// A leaf's instance deletion is recorded. Where a test asks for sampled
// events, leaf k crosses one mark a frame, its user data k, and the output
// node passes the blend node's events on.

#include "AssetWriter.h"
#include "LoadedBundle.h"
#include "QueueAfterRoot.h"

#include "KR/AttribDataTypes.h"
#include "KR/AttribSemantics.h"
#include "KR/CoreRegistration.h"
#include "KR/Dispatcher.h"
#include "KR/Manager.h"
#include "KR/Network.h"
#include "KR/NetworkDef.h"
#include "KR/SimpleBundleReader.h"
#include "KR/Task.h"
#include "KR/TaskQueue.h"
#include "KR/DurationEventTasks.h"
#include "KR/SampledEventsBuffers.h"
#include "Nodes/Blend2Tasks.h"
#include "Nodes/BlendSyncEventTasks.h"
#include "Nodes/FeatherBlend2Tasks.h"
#include "Nodes/TrajectoryDeltaBlendTasks.h"
#include "Nodes/MultiBlendTasks.h"
#include "Nodes/NodeBlend2x2.h"
#include "Nodes/NodeBlendN.h"
#include "Nodes/NodeShare.h"
#include "QMP/DataBuffer.h"
#include "QMP/FastHeapAllocator.h"
#include "QMP/FreelistMemoryAllocator.h"
#include "QMP/Memory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// ---- Searches ----

struct GridCase
{
    const char* name;
    bool collapsing;
    float x, y;
    // The low row's two columns come first, then the next row's two. A source's index is its row
    // times the number of columns plus its column, so in a grid two columns wide, row 1 and column
    // 0 is source 2.
    uint16_t corners[4];
    // w1 is the fraction along y, inside a row, and w2 the fraction along x, between the two rows.
    // The point (0.25, 0.5) therefore gives w1 = 0.5 and w2 = 0.25, the reverse of the order of
    // the inputs.
    float w1, w2;
};

// Compares the plain search with the collapsing one at the same points. The plain form keeps four
// different corners and clamps the weights. The collapsing form repeats a corner where an axis no
// longer matters, and leaves the remaining fraction in the weight of its own axis: (-1, 0.5) gives
// sources 0 and 1 with w1 = 0.5, while (0.25, 2) gives sources 1 and 3 with w2 = 0.25. On a single
// grid point the four corners are equal and both weights are 0.
TEST(BlendNxMWeights, TwoByTwoGridTable)
{
    // A = B = 2: X = (0, 0, 1, 1) along control parameter 0, Y = (0, 1, 0, 1).
    const float xs[4] = {0, 0, 1, 1};
    const float ys[4] = {0, 1, 0, 1};
    const KR::BlendNxMGrid grid{xs, ys, 2, 2};
    const GridCase cases[] = {
        {"inside", false, 0.25f, 0.5f, {0, 1, 2, 3}, 0.5f, 0.25f},
        {"inside, collapsing", true, 0.25f, 0.5f, {0, 1, 2, 3}, 0.5f, 0.25f},
        {"x below", false, -1.0f, 0.5f, {0, 1, 2, 3}, 0.5f, 0.0f},
        {"x below, collapsing", true, -1.0f, 0.5f, {0, 0, 1, 1}, 0.5f, 0.0f},
        {"y above, collapsing", true, 0.25f, 2.0f, {1, 1, 3, 3}, 1.0f, 0.25f},
        {"beyond both", false, 1.5f, 1.5f, {0, 1, 2, 3}, 1.0f, 1.0f},
        {"beyond both, collapsing", true, 1.5f, 1.5f, {3, 3, 3, 3}, 0.0f, 0.0f},
        {"x above, y below", false, 3.0f, -3.0f, {0, 1, 2, 3}, 0.0f, 1.0f},
        {"x above, y below, collapsing", true, 3.0f, -3.0f, {2, 2, 2, 2}, 0.0f, 0.0f},
        {"on a grid value, collapsing", true, -1.0f, 1.0f, {1, 1, 1, 1}, 0.0f, 0.0f},
        {"x on a row, y below, collapsing", true, 1.0f, -1.0f, {2, 2, 2, 2}, 0.0f, 0.0f},
        {"NaN counts as 0", false, std::nanf(""), 0.5f, {0, 1, 2, 3}, 0.5f, 0.0f},
    };
    for (const GridCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The cell starts with values that no case expects, so a field the search leaves unwritten
        // shows up as a mismatch.
        KR::BlendNxMCell cell{{9, 9, 9, 9}, -1.0f, -1.0f};
        if (c.collapsing)
            KR::computeBlendNxMWeightsOpt(grid, c.x, c.y, cell);
        else
            KR::computeBlendNxMWeights(grid, c.x, c.y, cell);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(cell.corners[i], c.corners[i]) << i;
        EXPECT_FLOAT_EQ(cell.w1, c.w1);
        EXPECT_FLOAT_EQ(cell.w2, c.w2);
    }
}

// Uses rows with uneven spacing, so that a weight has to be measured against its own row gap, and
// a grid with more rows than columns, so that mixing up the two counts would give wrong indices.
TEST(BlendNxMWeights, ThreeByTwoGridFindsTheRow)
{
    // A = 3 rows along control parameter 0 (0, 1, 3), B = 2 columns (0, 2).
    const float xs[6] = {0, 0, 1, 1, 3, 3};
    const float ys[6] = {0, 2, 0, 2, 0, 2};
    const KR::BlendNxMGrid grid{xs, ys, 3, 2};
    KR::BlendNxMCell cell{};
    KR::computeBlendNxMWeights(grid, 0.5f, 1.0f, cell);
    EXPECT_EQ(cell.corners[0], 0);
    EXPECT_EQ(cell.corners[3], 3);
    EXPECT_FLOAT_EQ(cell.w1, 0.5f);
    EXPECT_FLOAT_EQ(cell.w2, 0.5f);
    // x = 2 lies between the rows at 1 and 3, so w2 = (2 - 1) / (3 - 1) = 0.5. y = 1.5 between the
    // columns at 0 and 2 gives w1 = 0.75. Rows 1 and 2 of a grid two columns wide hold sources 2
    // to 5.
    KR::computeBlendNxMWeights(grid, 2.0f, 1.5f, cell);
    const uint16_t second[4] = {2, 3, 4, 5};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(cell.corners[i], second[i]) << i;
    EXPECT_FLOAT_EQ(cell.w1, 0.75f);
    EXPECT_FLOAT_EQ(cell.w2, 0.5f);
    // On the low y edge, collapsing: two sources a row apart.
    KR::computeBlendNxMWeightsOpt(grid, 2.0f, -1.0f, cell);
    const uint16_t edge[4] = {2, 2, 4, 4};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(cell.corners[i], edge[i]) << i;
    EXPECT_FLOAT_EQ(cell.w2, 0.5f);
}

// The count relies on the corner layout that the collapsing search writes: two sources appear as
// a, a, b, b and one source as four equal entries.
TEST(BlendNxMWeights, ActiveSourceCount)
{
    const uint16_t four[4] = {1, 2, 3, 4};
    const uint16_t two[4] = {1, 1, 3, 3};
    const uint16_t one[4] = {3, 3, 3, 3};
    // A mixed layout like this is counted as 1 and not as its three distinct entries, so the
    // function is not a general count of different sources.
    const uint16_t oddPair[4] = {1, 1, 3, 4};
    EXPECT_EQ(KR::countBlendNxMActiveSources(four), 4u);
    EXPECT_EQ(KR::countBlendNxMActiveSources(two), 2u);
    EXPECT_EQ(KR::countBlendNxMActiveSources(one), 1u);
    EXPECT_EQ(KR::countBlendNxMActiveSources(oddPair), 1u);
}

struct BracketCase
{
    const char* name;
    std::vector<float> values;
    // With wrapping, the last value is the position at which the first child comes round again, so
    // there is one value more than there are children. In (0, 1, 2, 3) the input 2.5 lies between
    // child 2 and child 0, hence the bracket 2, 0.
    bool wrap;
    float x;
    uint16_t i0, i1;
    // The fraction of the way from i0 to i1. For the falling values 3, 2, 1 the input 1.5 lies
    // halfway from 2 down to 1, so the bracket is 1, 2 with weight 0.5.
    float w;
};

// Fixes the choices at the borders. An input outside the values is clamped to the nearest end pair
// with weight 0 or 1. An input exactly on an inner value belongs to the pair below it, so 1 in (0,
// 1, 2) gives the pair 0, 1 with weight 1 and not the pair 1, 2 with weight 0. Neighbours that are
// nearly equal give weight 0 instead of a ratio over a tiny gap.
TEST(BlendNBracket, Table)
{
    const BracketCase cases[] = {
        {"between 1 and 2", {0, 1, 2}, false, 1.5f, 1, 2, 0.5f},
        {"below", {0, 1, 2}, false, -4.0f, 0, 1, 0.0f},
        {"above", {0, 1, 2}, false, 9.0f, 1, 2, 1.0f},
        {"wrapping", {0, 1, 2, 3}, true, 2.5f, 2, 0, 0.5f},
        {"falling", {3, 2, 1}, false, 1.5f, 1, 2, 0.5f},
        {"falling, above the first", {3, 2, 1}, false, 5.0f, 0, 1, 0.0f},
        {"equal neighbours", {0, 1, 1.00001f, 2}, false, 1.000005f, 1, 2, 0.0f},
        {"on a value", {0, 1, 2}, false, 1.0f, 0, 1, 1.0f},
        {"NaN counts as 0", {0, 1, 2}, false, std::nanf(""), 0, 1, 0.0f},
    };
    for (const BracketCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const KR::BlendNBracket b =
            KR::findBlendNBracket(c.x, c.values.data(), static_cast<uint32_t>(c.values.size()), c.wrap);
        EXPECT_EQ(b.i0, c.i0);
        EXPECT_EQ(b.i1, c.i1);
        EXPECT_FLOAT_EQ(b.weight, c.w);
    }
}

// ---- The grid definition (attribute type 69) as an asset holds it ----

// A 16-aligned copy of an attribute image, as the bundle reader hands it out.
struct AlignedImage
{
    // The 16 extra bytes leave room for data() to move the start forward by up to 15 bytes and
    // still hold the whole image.
    explicit AlignedImage(const KinetraTools::Bytes& image) : storage(image.size() + 16), size(uint32_t(image.size()))
    {
        std::memcpy(data(), image.data(), image.size());
    }
    uint8_t* data()
    {
        // Rounds the address up to the next multiple of 16: 40 becomes 55, and clearing the low
        // four bits leaves 48. The result depends on where the vector's memory lies, so a copy of
        // this struct may hold its bytes at a different shift.
        return reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(storage.data()) + 15) & ~uintptr_t{15});
    }
    KR::AttribData* attrib() { return reinterpret_cast<KR::AttribData*>(data()); }
    // Compares the full image byte for byte, which is how the tests show that a refused locate
    // wrote nothing and that dislocate undid each change.
    bool same(const KinetraTools::Bytes& image) { return std::memcmp(data(), image.data(), image.size()) == 0; }
    std::vector<uint8_t> storage;
    uint32_t size;
};

// The locate and dislocate functions are looked up by attribute type through the Manager, so the
// library has to be initialised before a test body runs and ended after it.
class BlendNxMGridAttrib : public testing::Test
{
protected:
    void SetUp() override { ASSERT_EQ(KR::Manager::initLibrary(), 1u); }
    void TearDown() override { KR::Manager::termLibrary(); }
    bool locate(AlignedImage& a)
    {
        return KR::Manager::getAttribDataTypeLocateFn(KR::ATTRIB_TYPE_BLEND_NXM_DEF)(a.attrib(), a.size);
    }
};

TEST_F(BlendNxMGridAttrib, LocatesAndDislocatesByteExact)
{
    const std::vector<float> xs{0, 0, 1, 1, 2, 2};
    const std::vector<float> ys{0, 1, 0, 1, 0, 1};
    const KinetraTools::Bytes image = KinetraTools::writeBlendNxMDefAttrib(3, 2, xs, ys);
    AlignedImage a(image);
    ASSERT_TRUE(locate(a));
    // The two array pointers are read at their byte positions, 16 and 20, so the test pins the
    // stored layout itself. The arrays follow the 32-byte header, X first and Y straight after its
    // six floats, 24 bytes later.
    const auto* x = reinterpret_cast<const QMP::OffsetPtr<float>*>(a.data() + 16)->get();
    const auto* y = reinterpret_cast<const QMP::OffsetPtr<float>*>(a.data() + 20)->get();
    ASSERT_EQ(reinterpret_cast<const uint8_t*>(x), a.data() + 32);
    ASSERT_EQ(reinterpret_cast<const uint8_t*>(y), a.data() + 32 + 24);
    EXPECT_EQ(std::vector<float>(x, x + 6), xs);
    EXPECT_EQ(std::vector<float>(y, y + 6), ys);
    // Dislocating has to turn both pointers back into the offsets the image held. The comparison
    // with the original image covers the header and both arrays together.
    KR::Manager::getAttribDataTypeDislocateFn(KR::ATTRIB_TYPE_BLEND_NXM_DEF)(a.attrib());
    EXPECT_TRUE(a.same(image));
}

// Each case spoils one thing in an otherwise valid 2 by 3 grid, so a refusal can be put down to
// that change. The image is compared afterwards because locate must decide before it converts a
// pointer; a half-converted header would be neither an asset image nor a usable grid.
TEST_F(BlendNxMGridAttrib, BadGridsAreRefusedUntouched)
{
    const KinetraTools::Bytes good = KinetraTools::writeBlendNxMDefAttrib(2, 3, std::vector<float>(6, 0.0f),
                                                                          std::vector<float>(6, 0.0f));
    // Overwrites the first `bytes` bytes at offset `at` in a copy of the good image. The pointer
    // fields at 16 and 20 take four bytes and the two counts at 24 and 26 take two. Writing two
    // bytes out of a 32-bit value relies on a little-endian machine.
    auto with = [&](uint32_t at, uint32_t value, size_t bytes) {
        KinetraTools::Bytes image = good;
        std::memcpy(image.data() + at, &value, bytes);
        return image;
    };
    KinetraTools::Bytes truncated(good.begin(), good.begin() + 32 + 24 + 20); // Y runs past the end
    // The last case makes the grid 2 by 300: its 600 cells would need 2400 bytes for one array,
    // while the image holds six floats in each.
    const struct
    {
        const char* name;
        KinetraTools::Bytes image;
    } cases[] = {
        {"one position along control parameter 0", with(24, 1, 2)},
        {"no position along control parameter 1", with(26, 0, 2)},
        {"Y array past the end", truncated},
        {"Y array absent", with(20, 0, 4)},
        {"X array elsewhere", with(16, 40, 4)},
        {"more cells than bytes", with(26, 300, 2)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        AlignedImage a(c.image);
        EXPECT_FALSE(locate(a));
        EXPECT_TRUE(a.same(c.image));
    }
}

// ---- Networks ----

constexpr uint32_t kLeafTaskID = 182;
// The network description writes nodes 0 to 2 out by hand and appends the leaves after them, so
// this constant has to follow any node added in front. Subtracting it from a node ID gives the
// leaf index that the tests compare.
constexpr uint16_t kFirstLeaf = 3;
// Node IDs in the order of their deletion. build() empties the list, so it covers the frames since
// the last build.
std::vector<uint16_t> gDeleted;

// Serves two task IDs and picks its output from the semantic of parameter 0. The plain trajectory
// delta gets an attribute of its own. Any other semantic gets a three-channel transform buffer,
// which also suits the combined trajectory and transforms form because its channel 0 stands for
// the trajectory.
void leafTask(KR::Dispatcher::TaskParameters* p)
{
    const uint16_t node = p->m_parameters[0].m_attribAddress.m_owningNodeID;
    if (p->m_parameters[0].m_attribAddress.m_semantic == KR::ATTRIB_SEMANTIC_TRAJECTORY_DELTA_TRANSFORM)
    {
        // Leaf k moves its trajectory k + 1 along x and does not turn it.
        KR::AttribDataHandle handle;
        // This attribute is created by hand from the allocator of output 0, so it has to be handed
        // over with registerOutput below for the tasks that read it.
        auto* delta = static_cast<KR::AttribDataTrajectoryDeltaTransform*>(
            KR::AttribDataTrajectoryDeltaTransform::create(handle, *p->getOutputAllocator(0)));
        delta->m_deltaPos = QMP::Vector3{float(node - kFirstLeaf + 1), 0.0f, 0.0f, 0.0f};
        delta->m_deltaAtt = QMP::Quat::identity();
        delta->m_filteredOut = 0;
        p->registerOutput(0, handle);
        return;
    }
    KR::AttribData* attrib = p->createOutputAttribTransformBuffer(0, 3);
    QMP::DataBuffer* buffer = static_cast<KR::AttribDataTransformBuffer*>(attrib)->m_transformBuffer.get();
    for (uint32_t c = 0; c < 3; ++c)
    {
        *buffer->getPosQuatChannelPos(c) = QMP::Vector3{float(node - kFirstLeaf), float(c), 0.0f, 0.0f};
        *buffer->getPosQuatChannelQuat(c) = QMP::Quat::identity();
        buffer->setChannelUsed(c);
    }
    // Comes after the loop so that the flag is worked out once the three channels are marked as
    // used.
    buffer->calculateFullFlag();
}

// Answers with the semantic the asking task wants instead of a fixed one, which lets a single
// function stand in the leaf's queuing table for both transform buffers and trajectory with
// transforms. The output's lifespan comes from the network, so that a pose registered for access
// after the update is kept long enough. A task that could not be created is returned as null with
// no parameter set.
KR::Task* queueLeaf(KR::NodeDef* def, KR::TaskQueue* queue, KR::Network* net, KR::Task* dep,
                    KR::TaskParameter* depParam)
{
    const uint16_t node = def->getNodeID();
    // Transforms, or trajectory and transforms (channel 0 holding the delta).
    const uint16_t semantic = depParam->m_attribAddress.m_semantic;
    KR::Task* task = queue->createTask(kLeafTaskID, node, 1, dep, depParam);
    if (task)
        task->m_params[0].init(semantic, node, KR::kAnyTarget, KR::TPARAM_FLAG_OUTPUT, net->getCurrentFrameNo(),
                               KR::kAnySet, net->getPostUpdateAccessLifespan(node, semantic, 0));
    return task;
}

// A leaf's trajectory delta: a task of its own (a task answers one
// semantic for a node).
constexpr uint32_t kLeafDeltaTaskID = 184;
// Works like queueLeaf but with the semantic fixed and a task ID of its own, so a leaf can be
// asked for its pose and its delta in the same frame without one task having to answer for both.
KR::Task* queueDeltaLeaf(KR::NodeDef* def, KR::TaskQueue* queue, KR::Network* net, KR::Task* dep,
                         KR::TaskParameter* depParam)
{
    const uint16_t node = def->getNodeID();
    const uint16_t semantic = KR::ATTRIB_SEMANTIC_TRAJECTORY_DELTA_TRANSFORM;
    KR::Task* task = queue->createTask(kLeafDeltaTaskID, node, 1, dep, depParam);
    if (task)
        task->m_params[0].init(semantic, node, KR::kAnyTarget, KR::TPARAM_FLAG_OUTPUT, net->getCurrentFrameNo(),
                               KR::kAnySet, net->getPostUpdateAccessLifespan(node, semantic, 0));
    return task;
}

// A leaf's sampled events: the one mark it crosses each frame.
constexpr uint32_t kLeafMarkTaskID = 185;

void leafMarkTask(KR::Dispatcher::TaskParameters* p)
{
    const uint16_t node = p->m_parameters[0].m_attribAddress.m_owningNodeID;
    KR::AttribDataHandle handle;
    auto* events = static_cast<KR::AttribDataSampledEvents*>(
        KR::AttribDataSampledEvents::create(handle, *p->getOutputAllocator(0), 1, 0));
    // The third field is the leaf index, which keepMarks reads back as the user data: node 4
    // writes 1. The full weight of 1 lets the weight that arrives at the output node be read
    // directly as the leaf's share in the blend.
    events->m_discreteBuffer->setEvent(0, {1, 2, uint32_t(node - kFirstLeaf), 1.0f});
    p->registerOutput(0, handle);
}

// Unlike the pose leaves, the output takes over the animation set index of the parameter that
// asked for it, and it does not request a longer lifespan for itself.
KR::Task* queueLeafMark(KR::NodeDef* def, KR::TaskQueue* queue, KR::Network* net, KR::Task* dep,
                        KR::TaskParameter* depParam)
{
    const uint16_t node = def->getNodeID();
    KR::Task* task = queue->createTask(kLeafMarkTaskID, node, 1, dep, depParam);
    if (task)
        task->m_params[0].init(KR::ATTRIB_SEMANTIC_SAMPLED_EVENTS_BUFFER, node, KR::kAnyTarget,
                               KR::TPARAM_FLAG_OUTPUT, net->getCurrentFrameNo(),
                               depParam->m_attribAddress.m_animSetIndex, 0);
    return task;
}

void deleteLeaf(const KR::NodeDef* def, KR::Network* net, uint16_t requestingNode)
{
    // The node is recorded first and then really deleted by the shared function, so the tests
    // observe a deletion without changing what it does to the network.
    gDeleted.push_back(def->getNodeID());
    KR::nodeShareDeleteInstanceNoChildren(def, net, requestingNode);
}

constexpr uint32_t kProbeTaskID = 183;

// The output node's pose for the root, made after reading the blend node's
// semantic `S` (so that the blend node's queuing function for it runs).
void probeTask(KR::Dispatcher::TaskParameters* p)
{
    // Output index 1 matches the parameter order that queueProbe sets up: 0 is the blend node's
    // result, 1 this pose and 2 the root update. The pose is all zeros and exists to let the frame
    // finish, so the x of a probe frame says nothing about the blend.
    KR::AttribData* attrib = p->createOutputAttribTransformBuffer(1, 3);
    QMP::DataBuffer* buffer = static_cast<KR::AttribDataTransformBuffer*>(attrib)->m_transformBuffer.get();
    for (uint32_t c = 0; c < 3; ++c)
    {
        *buffer->getPosQuatChannelPos(c) = QMP::Vector3{0.0f, 0.0f, 0.0f, 0.0f};
        *buffer->getPosQuatChannelQuat(c) = QMP::Quat::identity();
        buffer->setChannelUsed(c);
    }
    buffer->calculateFullFlag();
}

// The semantic is a template argument because a queuing function has a fixed signature with no
// place to pass it. An instance is registered for each of the two semantics, under a name that
// ends in its number.
template <uint16_t S>
KR::Task* queueProbe(KR::NodeDef* def, KR::TaskQueue* queue, KR::Network* net, KR::Task* dep,
                     KR::TaskParameter* depParam)
{
    const uint16_t node = def->getNodeID();
    KR::Task* task = queue->createTask(kProbeTaskID, node, 3, dep, depParam);
    if (!task)
        return nullptr;
    const uint32_t frame = net->getCurrentFrameNo();
    // Asks the output node's first active child, the blend node, for S. Adding the dependency is
    // what gets the blend node's own queuing function called, and the parameter has to be filled
    // in before that because the dependency is found from it.
    task->m_params[0].init(S, net->getActiveChildNodeID(node, 0), KR::kAnyTarget, KR::TPARAM_FLAG_INPUT, frame,
                           KR::kAnySet, 0);
    KR::addDependency(task, net, &task->m_params[0]);
    task->m_params[1].init(KR::ATTRIB_SEMANTIC_TRANSFORM_BUFFER, node, KR::kAnyTarget, KR::TPARAM_FLAG_OUTPUT, frame,
                           depParam->m_attribAddress.m_animSetIndex,
                           net->getPostUpdateAccessLifespan(node, KR::ATTRIB_SEMANTIC_TRANSFORM_BUFFER, 0));
    // Makes the pose wait for the root update, as the network expects of the node that delivers
    // the final pose.
    task->m_params[2].init(KR::ATTRIB_SEMANTIC_ROOT_UPDATED, 0, KR::kAnyTarget, KR::TPARAM_FLAG_INPUT, frame,
                           KR::kAnySet, 0);
    KR::addDependency(task, net, &task->m_params[2]);
    return task;
}

// A sync-events task that ran: its ID, parameter count and the float values
// of its float parameters (the weights), in parameter order.
struct RanSyncTask
{
    uint32_t id;
    uint32_t numParameters;
    std::vector<float> weights;
};
std::vector<RanSyncTask> gRanSync;

// Wraps a core task so that its inputs are noted before it runs. The ID and the wrapped function
// are template arguments because the dispatcher takes a plain function pointer, which cannot carry
// captured state.
template <uint32_t ID, KR::Dispatcher::TaskFn Fn>
void recordedSync(KR::Dispatcher::TaskParameters* p)
{
    RanSyncTask ran{ID, p->m_numParameters, {}};
    for (uint32_t i = 0; i < p->m_numParameters; ++i)
    {
        const KR::AttribData* a = p->m_parameters[i].m_attribDataHandle.m_attribData;
        // Outputs and parameters without data are passed over. What remains may be a single float,
        // as with the two-source and 2 by 2 blends, or an array holding a weight per child, which
        // is flattened into the same list.
        if (!a || p->m_parameters[i].isOutput())
            continue;
        if (a->m_typeID == KR::ATTRIB_TYPE_FLOAT)
            ran.weights.push_back(static_cast<const KR::AttribDataFloat*>(a)->m_value);
        else if (a->m_typeID == KR::ATTRIB_TYPE_FLOAT_ARRAY)
            for (uint32_t v = 0; v < static_cast<const KR::AttribDataArray*>(a)->m_numValues; ++v)
                ran.weights.push_back(static_cast<const KR::AttribDataArray*>(a)->values<float>()[v]);
    }
    gRanSync.push_back(ran);
    Fn(p);
}

// The blend node under test.
struct BlendNodeSpec
{
    // The tests fill this struct by position up to `controls`, so the first five fields have to
    // keep their order and a new field belongs after them.
    std::string queue;             // its transform-buffer queuing function
    std::string update;            // its update-connections function
    // An entry's position decides its meaning, through the lookup table for node type 109 in the
    // description. A slot that is not used therefore has to be written as null and cannot be
    // dropped.
    std::string attribs = "[]";    // in the order CHILD_NODE_WEIGHTS, NODE_SPECIFIC_DEF, BONE_WEIGHTS
    uint32_t leaves = 4;
    // Their count also decides how many control parameter nodes are added after the leaves, and
    // setControl counts from the first of them.
    std::vector<float> controls;   // one float control parameter per input connection
    bool trajectory = false;       // `queue` answers trajectory and transforms
    // When set, the node also answers the trajectory delta through this
    // queuing function, and the output node asks for it.
    std::string deltaQueue = "";
    // Sync-events forms: the output node asks the blend node for this semantic
    // (12 or 14) instead of its pose, through `queue`.
    uint16_t probe = 0;
    std::string trackQueue = ""; // the node's own sync event track function, for the duration sets
    // When set, the node answers its sampled events through this queuing
    // function and each frame asks for them too.
    std::string eventsQueue = "";
};

// The tasks that ran, for the ones wrapped below.
std::vector<uint32_t> gRan;

// Channel 0's x in the output of the last feather trajectory task (114).
float gFeatherChannel0X = -100.0f;

// The last feather trajectory-delta task (108 to 113): its parameters'
// semantics and owning nodes in order, and its output's x.
struct DeltaTaskRun
{
    // Three parallel lists, one entry per task parameter, so the same index gives the semantic,
    // the owner and the direction of one parameter.
    std::vector<uint16_t> semantics, owners;
    std::vector<bool> outputs;
    // A value that no expected result takes, so a delta task that did not run cannot be mistaken
    // for a blended position.
    float x = -100.0f;
};
DeltaTaskRun gDeltaRun;

// Unlike recordedSync, the results are read after the wrapped task has run, because here the
// output is of interest. Wrapped tasks add their ID to gRan, and the feather trajectory tasks also
// leave their output for the tests to look at.
template <uint32_t ID, KR::Dispatcher::TaskFn Fn>
void recorded(KR::Dispatcher::TaskParameters* p)
{
    gRan.push_back(ID);
    Fn(p);
    if (ID >= 108 && ID <= 113)
    {
        // Starts afresh for each delta task, otherwise the lists of two runs would be joined
        // together.
        gDeltaRun = {};
        for (uint32_t i = 0; i < p->m_numParameters; ++i)
        {
            gDeltaRun.semantics.push_back(p->m_parameters[i].m_attribAddress.m_semantic);
            gDeltaRun.owners.push_back(p->m_parameters[i].m_attribAddress.m_owningNodeID);
            gDeltaRun.outputs.push_back((p->m_parameters[i].m_taskParamFlags & KR::TPARAM_FLAG_OUTPUT) != 0);
        }
        const auto* out = static_cast<const KR::AttribDataTrajectoryDeltaTransform*>(
            p->m_parameters[0].m_attribDataHandle.m_attribData);
        gDeltaRun.x = out ? out->m_deltaPos.x : -100.0f;
    }
    if (ID == 114)
    {
        // Task 114 has its output as parameter 4, whereas the delta tasks above have theirs as
        // parameter 0. Channel 0 is taken here because runFrame reports channel 1.
        const KR::AttribData* output = p->m_parameters[4].m_attribDataHandle.m_attribData;
        const auto* out = static_cast<const KR::AttribDataTransformBuffer*>(output);
        gFeatherChannel0X = out->m_transformBuffer->getPosQuatChannelPos(0)->x;
    }
}

// Builds the JSON for a rig and a network around one blend node. The spec chooses which queuing
// functions the output node and the blend node offer, how many leaves there are and which
// attributes the blend node holds. The function names are plain strings that must match what
// build() and the core registration give to the Manager.
std::string descriptionMultiBlendNodes(const BlendNodeSpec& spec)
{
    // With four leaves on nodes 3 to 6, the control parameters begin at node 7. setControl works
    // out the same number, so the two have to change together.
    const uint32_t firstCP = kFirstLeaf + spec.leaves;
    std::string output = spec.trajectory ? "testQueueTrajectoryAfterRoot" : "testQueueTransformsAfterRoot";
    std::string blendSemantic = spec.trajectory ? "TRAJECTORY_DELTA_TRANSFORM_BUFFER" : "TRANSFORM_BUFFER";
    if (spec.probe != 0)
    {
        // Gives testQueueProbe12 or testQueueProbe14, the names registered in build(). Another
        // probe semantic would need both a registration there and a semantic name here.
        output = "testQueueProbe" + std::to_string(spec.probe);
        blendSemantic = spec.probe == KR::ATTRIB_SEMANTIC_SYNC_EVENT_TRACK ? "SYNC_EVENT_TRACK"
                                                                            : "DURATION_EVENT_TRACK_SET";
    }
    // The sync-events forms' duration sets ask for the node's own track too.
    const std::string ownTrack =
        spec.probe != 0 && spec.trackQueue.size() ? R"(, "SYNC_EVENT_TRACK": ")" + spec.trackQueue + "\"" : "";
    const std::string ownDelta =
        spec.deltaQueue.size() ? R"(, "TRAJECTORY_DELTA_TRANSFORM": ")" + spec.deltaQueue + "\"" : "";
    const std::string ownEvents =
        spec.eventsQueue.size() ? R"(, "SAMPLED_EVENTS_BUFFER": ")" + spec.eventsQueue + "\"" : "";
    // Lets node 1 answer for the sampled events by passing the request to its child. keepMarks
    // looks for the marks on node 1, so without this entry it would find none.
    const std::string passEvents = spec.eventsQueue.size() ? R"(, "SAMPLED_EVENTS_BUFFER": "queuePassThroughChild0")" : "";
    std::string children, inputCPs, leaves, cps;
    for (uint32_t k = 0; k < spec.leaves; ++k)
    {
        children += (k ? ", " : "") + std::to_string(kFirstLeaf + k);
        leaves += R"(, {"type": 150, "parent": 2, "queuingTable": 3, "deleteInstance": "testDeleteLeaf",
          "updateConnections": "nodeShareUpdateConnectionsNULL",
          "findGeneratingNode": "nodeBlendNFindGeneratingNodeForSemantic"})";
    }
    for (size_t c = 0; c < spec.controls.size(); ++c)
    {
        inputCPs += std::string(c ? ", " : "") + "[" + std::to_string(firstCP + c) + ", 0]";
        // Nine significant digits are enough for a float to come back from text as the same value.
        char value[64];
        // JSON has no infinity: such a value is set once the network exists.
        std::snprintf(value, sizeof(value), "%.9g", std::isfinite(spec.controls[c]) ? spec.controls[c] : 0.0f);
        cps += R"(, {"type": 20, "parent": 0, "outputCPPins": 1, "queuingTable": 0, "outputCPTable": 0,
          "deleteInstance": "nodeShareDeleteInstanceNULL", "updateConnections": "nodeShareUpdateConnectionsNULL",
          "initInstance": "nodeControlParamFloatInitInstance", "attribs": [{"float": )" +
               std::string(value) + "}]}";
    }
    // The queuing tables are picked by index: 0 for the network node, 1 for the output node, 2 for
    // the blend node and 3 for the leaves. The rig is asset 100, which node 0 refers to, and the
    // network is asset 1, which build() looks up. The semantic lookup table for type 109 ties each
    // attribute name to its position in the blend node's attribute list.
    return R"({"assets": [
      {"id": 100, "rig": {"parents": [-1, 0, 1], "trajectoryBone": 0, "rootBone": 1,
        "boneNames": ["Trajectory", "Hips", "Spine"],
        "bindPose": [{"position": [0, 0, 0], "attitude": [0, 0, 0, 1]},
                     {"position": [0, 1, 0], "attitude": [0, 0, 0, 1]},
                     {"position": [0, 0.3, 0], "attitude": [0, 0, 0, 1]}]}},
      {"id": 1, "networkDef": {
      "queuingTables": [
        {"CHARACTER_CONTROLLER_UPDATED": "nodeNetworkQueueUpdateCharacterController",
         "PHYSICS_UPDATED": "nodeNetworkQueueUpdatePhysics",
         "ROOT_UPDATED": "nodeNetworkQueueUpdateRoot",
         "MERGED_PHYSICS_RIG_TRANSFORM_BUFFER": "nodeNetworkQueueMergePhysicsRigTransformBuffer"},
        {"TRANSFORM_BUFFER": ")" + output + R"(",
         "TRAJECTORY_DELTA_TRANSFORM": "queuePassThroughChild0")" + passEvents + R"(},
        {")" + blendSemantic + R"(": ")" + spec.queue + "\"" + ownTrack + ownDelta + ownEvents + R"(},
        {"TRANSFORM_BUFFER": "testQueueLeaf", "TRAJECTORY_DELTA_TRANSFORM_BUFFER": "testQueueLeaf",
         "TRAJECTORY_DELTA_TRANSFORM": "testQueueDeltaLeaf", "SAMPLED_EVENTS_BUFFER": "testQueueLeafMark",
         "SYNC_EVENT_TRACK": "queueInitUnitLengthSyncEventTrack",
         "DURATION_EVENT_TRACK_SET": "queueInitEmptyEventTrackDurationSet"}],
      "outputCPTables": [[]],
      "semanticLookupTables": [
        {"nodeType": 9, "animSetStride": 1, "entries": {"RIG": 0}},
        {"nodeType": 1, "entries": {}},
        {"nodeType": 109, "entries": {"CHILD_NODE_WEIGHTS": 0, "NODE_SPECIFIC_DEF": 1, "BONE_WEIGHTS": 2,
                                        "START_SYNC_EVENT_INDEX": 3, "DURATION_EVENT_MATCHING_OP": 4, "LOOP": 5}},
        {"nodeType": 150, "entries": {}},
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
        {"type": 109, "parent": 1, "children": [)" + children + R"(], "inputCPs": [)" + inputCPs + R"(],
         "queuingTable": 2, "deleteInstance": "nodeShareDeleteInstanceWithChildren",
         "updateConnections": ")" + spec.update + R"(",
         "findGeneratingNode": "nodeBlendNFindGeneratingNodeForSemantic", "attribs": )" + spec.attribs + "}" +
           leaves + cps + R"(]}}]})";
}

// Holds one network at a time together with all that it was built on. A test calls build(), moves
// the controls with setControl and runs frames; the helpers then read the state of node 2 or the
// recorded globals. A test that loops over cases has to call reset() before each build(), since
// TearDown runs once at the end of the test.
class BlendNodeNetwork : public testing::Test
{
protected:
    void TearDown() override { reset(); }

    // Releases the network and the library, ready for another build.
    void reset()
    {
        // The network goes first, because it was created from the allocators and the dispatcher
        // released after it. The library is ended after them and the bundle's memory is dropped
        // last, so the network's definition still exists while the network is being destroyed.
        if (net)
            net->destroy();
        QMP::FreelistMemoryAllocator::destroy(persistent);
        QMP::FastHeapAllocator::destroy(temp);
        if (dispatcher)
            dispatcher->destroy();
        if (started)
            KR::Manager::termLibrary();
        // Clearing the pointers lets reset() run again, at the next loop case or in TearDown,
        // without destroying an object twice.
        net = nullptr;
        persistent = nullptr;
        temp = nullptr;
        dispatcher = nullptr;
        def = nullptr;
        bundle.clear();
        started = false;
    }

    void build(const BlendNodeSpec& spec)
    {
        // The member of the same name is kept because setControl needs the leaf count and runFrame
        // needs to know whether events were asked for.
        this->spec = spec;
        gDeleted.clear();
        KR::Manager::initLibrary();
        started = true;
        // The queuing and delete functions are registered before the bundle is loaded, since the
        // description refers to them by name.
        KR::Manager::registerQueuingFn(KinetraTools::queueTransformsAfterRoot, "testQueueTransformsAfterRoot");
        KR::Manager::registerQueuingFn(KinetraTools::queueTrajectoryAndTransformsAfterRoot,
                                       "testQueueTrajectoryAfterRoot");
        KR::Manager::registerQueuingFn(queueProbe<KR::ATTRIB_SEMANTIC_SYNC_EVENT_TRACK>, "testQueueProbe12");
        KR::Manager::registerQueuingFn(queueProbe<KR::ATTRIB_SEMANTIC_DURATION_EVENT_TRACK_SET>, "testQueueProbe14");
        KR::Manager::registerQueuingFn(queueLeaf, "testQueueLeaf");
        KR::Manager::registerQueuingFn(queueDeltaLeaf, "testQueueDeltaLeaf");
        KR::Manager::registerQueuingFn(queueLeafMark, "testQueueLeafMark");
        KR::Manager::registerDeleteNodeInstanceFn(deleteLeaf, "testDeleteLeaf");
        KR::Manager::allocateSemanticTables();
        dispatcher = KR::DispatcherBasic::create();
        KR::registerCoreTasks(dispatcher);
        dispatcher->registerTask(leafTask, "testLeafTask", kLeafTaskID);
        dispatcher->registerTask(leafTask, "testLeafDeltaTask", kLeafDeltaTaskID);
        dispatcher->registerTask(leafMarkTask, "testLeafMarkTask", kLeafMarkTaskID);
        gRan.clear();
        // This wrapper and those below are registered after the core tasks and under the core IDs,
        // so they run in their place. A core task without a wrapper still runs but leaves no trace
        // in gRan or gRanSync, which is why the tests can compare those lists exactly.
        dispatcher->registerTask(recorded<34, KR::TaskBlend2x2TrajectoryDeltaAndTransformsInterpTraj>,
                                 "TaskBlend2x2TrajectoryDeltaAndTransformsInterpTraj", 34);
        dispatcher->registerTask(recorded<35, KR::TaskBlend2x2TrajectoryDeltaAndTransformsSlerpTraj>,
                                 "TaskBlend2x2TrajectoryDeltaAndTransformsSlerpTraj", 35);
        dispatcher->registerTask(recorded<93, KR::TaskBlend2TrajectoryAndTransformsInterpAttInterpPosSlerpTraj>,
                                 "TaskBlend2TrajectoryAndTransformsInterpAttInterpPosSlerpTraj", 93);
        dispatcher->registerTask(recorded<98, KR::TaskBlend2TrajectoryAndTransformsInterpAttInterpPosInterpTraj>,
                                 "TaskBlend2TrajectoryAndTransformsInterpAttInterpPosInterpTraj", 98);
        dispatcher->registerTask(probeTask, "testProbeTask", kProbeTaskID);
        gRanSync.clear();
        dispatcher->registerTask(recordedSync<37, KR::TaskBlend2x2SyncEventTracks>, "TaskBlend2x2SyncEventTracks", 37);
        dispatcher->registerTask(recordedSync<124, KR::TaskBlend2SyncEventTracks>, "TaskBlend2SyncEventTracks", 124);
        dispatcher->registerTask(recordedSync<46, KR::TaskBlendAllSyncEventTracks>, "TaskBlendAllSyncEventTracks", 46);
        dispatcher->registerTask(recordedSync<36, KR::TaskBlend2x2DurationEventTrackSets>,
                                 "TaskBlend2x2DurationEventTrackSets", 36);
        dispatcher->registerTask(recordedSync<81, KR::TaskBlend2DurationEventTrackSets>,
                                 "TaskBlend2DurationEventTrackSets", 81);
        dispatcher->registerTask(recordedSync<45, KR::TaskBlendAllDurationEventTrackSets>,
                                 "TaskBlendAllDurationEventTrackSets", 45);
        dispatcher->registerTask(recorded<50, KR::TaskFeatherBlend2TransformBuffsInterpAttInterpPos>,
                                 "TaskFeatherBlend2TransformBuffsInterpAttInterpPos", 50);
        dispatcher->registerTask(recorded<114, KR::TaskFeatherBlend2TrajectoryDeltaAndTransformsAddAttAddPosSlerpTraj>,
                                 "TaskFeatherBlend2TrajectoryDeltaAndTransformsAddAttAddPosSlerpTraj", 114);
        dispatcher->registerTask(recorded<108, KR::TaskFeatherBlend2TrajectoryDeltaTransformsAddAttAddPos>,
                                 "TaskFeatherBlend2TrajectoryDeltaTransformsAddAttAddPos", 108);
        dispatcher->registerTask(recorded<109, KR::TaskFeatherBlend2TrajectoryDeltaTransformsAddAttInterpPos>,
                                 "TaskFeatherBlend2TrajectoryDeltaTransformsAddAttInterpPos", 109);
        dispatcher->registerTask(recorded<110, KR::TaskFeatherBlend2TrajectoryDeltaTransformsAddAttSlerpPos>,
                                 "TaskFeatherBlend2TrajectoryDeltaTransformsAddAttSlerpPos", 110);
        dispatcher->registerTask(recorded<111, KR::TaskFeatherBlend2TrajectoryDeltaTransformsInterpAttAddPos>,
                                 "TaskFeatherBlend2TrajectoryDeltaTransformsInterpAttAddPos", 111);
        dispatcher->registerTask(recorded<112, KR::TaskFeatherBlend2TrajectoryDeltaTransformsInterpAttInterpPos>,
                                 "TaskFeatherBlend2TrajectoryDeltaTransformsInterpAttInterpPos", 112);
        dispatcher->registerTask(recorded<113, KR::TaskFeatherBlend2TrajectoryDeltaTransformsInterpAttSlerpPos>,
                                 "TaskFeatherBlend2TrajectoryDeltaTransformsInterpAttSlerpPos", 113);
        KR::registerCoreAttribSemanticsWithNames();

        std::string error;
        // The ASSERT macros leave the function they stand in with a plain return, so build() has
        // to return void.
        ASSERT_TRUE(bundle.load(descriptionMultiBlendNodes(spec), error)) << error;
        def = static_cast<KR::NetworkDef*>(KR::Manager::findObjectByID(1));
        ASSERT_NE(def, nullptr);
        temp = QMP::FastHeapAllocator::create(512 * 1024);
        persistent = QMP::FreelistMemoryAllocator::create();
        net = KR::Network::create(def, dispatcher, temp, persistent, nullptr);
        // Announces that node 1's pose is read after the update has finished, as runFrame does.
        // The leaf and probe tasks ask the network for the matching lifespan when they are queued.
        net->addPostUpdateAccess(1, KR::ATTRIB_SEMANTIC_TRANSFORM_BUFFER, 3, true);
        if (spec.deltaQueue.size())
            net->addPostUpdateAccess(1, KR::ATTRIB_SEMANTIC_TRAJECTORY_DELTA_TRANSFORM, 3, true);
        if (spec.eventsQueue.size())
            net->addPostUpdateAccess(1, KR::ATTRIB_SEMANTIC_SAMPLED_EVENTS_BUFFER, 1, false);
        // The description already carries the finite values. Setting them again here is what
        // brings in an infinite one, which was written there as 0.
        for (size_t c = 0; c < spec.controls.size(); ++c)
            setControl(static_cast<uint32_t>(c), spec.controls[c]);
    }

    // Writes straight into the attribute on the control node's output pin, so the new value counts
    // from the next frame on. With four leaves, index 1 is node 8. The network must have been
    // built first.
    void setControl(uint32_t index, float value)
    {
        const uint16_t node = static_cast<uint16_t>(kFirstLeaf + spec.leaves + index);
        static_cast<KR::AttribDataFloat*>(net->getOutputCPPin(node, 0)->m_attribDataHandle.m_attribData)->m_value =
            value;
    }
    // Runs a frame; answers the blended x of channel 1. With an events
    // queue, the marks the output node reports are kept in `marks`.
    float runFrame()
    {
        const bool events = spec.eventsQueue.size() != 0;
        net->startUpdate(1.0f / 30.0f, false, true, true, events);
        int state = -1;
        // The update is called until it reports 0, but at most 8 times, so a network that does not
        // finish fails the check below instead of hanging the test.
        for (int i = 0; i < 8 && state != 0; ++i)
            state = net->update(nullptr);
        EXPECT_EQ(state, 0);
        const QMP::DataBuffer* pose = net->getRootTransformsWithBindPoseFill();
        // Channel 1 is an ordinary bone, while channel 0 is the rig's trajectory bone and may be
        // blended in another way. The value -100 marks a missing pose, as no case expects it.
        const float x = pose ? pose->getPosQuatChannelPos(1)->x : -100.0f;
        if (events)
            keepMarks();
        // Frame data lives in the temporary heap, so the position and the marks have been copied
        // out by now. Nothing that points into the frame's pose may be kept beyond this line.
        temp->reset();
        return x;
    }
    // The leaf and weight of each mark node 1 reports this frame, in order.
    void keepMarks()
    {
        marks.clear();
        // Asks for the current frame's entry, so that marks left from an earlier frame are not
        // taken for new ones.
        const KR::NodeBinEntry* entry = net->getAttribDataNodeBinEntry(
            KR::ATTRIB_SEMANTIC_SAMPLED_EVENTS_BUFFER, 1, KR::kAnyTarget, net->getCurrentFrameNo());
        ASSERT_NE(entry, nullptr) << "no sampled events reported";
        const auto* sampled = static_cast<const KR::AttribDataSampledEvents*>(entry->m_attribDataHandle.m_attribData);
        const KR::DiscreteEventsBuffer& discrete = *sampled->m_discreteBuffer.get();
        for (uint32_t i = 0; i < discrete.getNumEvents(); ++i)
            marks.emplace_back(int(discrete.getEvent(i).m_userData), discrete.getEvent(i).m_weight);
    }
    // The active children as leaf indices.
    std::vector<int> activeLeaves()
    {
        std::vector<int> out;
        // Keeps the order and the repeats, because a collapsed grid lists the same child more than
        // once: an edge comes back as 0, 0, 1, 1.
        for (uint16_t c = 0; c < net->getNumActiveChildren(2); ++c)
            out.push_back(int(net->getActiveChildNodeID(2, c)) - kFirstLeaf);
        return out;
    }
    // Reads a weight that the blend node's update function has stored on node 2 itself. The first
    // weight is found under CP_FLOAT and the second under CP_UINT. The second is also a float
    // attribute despite its semantic's name, so the cast holds for both.
    float ownWeight(uint16_t semantic)
    {
        KR::NodeBinEntry* entry = net->getAttribDataNodeBinEntry(semantic, 2, KR::kAnyTarget, KR::kAnyFrame);
        return entry ? static_cast<KR::AttribDataFloat*>(entry->m_attribDataHandle.m_attribData)->m_value : -100.0f;
    }
    std::vector<float> ownWeights()
    {
        // BlendAll stores its weights under the same semantic as the single weight of the other
        // blends, but as a float array, so this helper suits BlendAll and ownWeight suits the
        // others.
        KR::NodeBinEntry* entry =
            net->getAttribDataNodeBinEntry(KR::ATTRIB_SEMANTIC_CP_FLOAT, 2, KR::kAnyTarget, KR::kAnyFrame);
        if (!entry)
            return {};
        const auto* a = static_cast<KR::AttribDataFloatArray*>(entry->m_attribDataHandle.m_attribData);
        return std::vector<float>(a->values<float>(), a->values<float>() + a->m_numValues);
    }
    std::vector<int> deletedLeaves()
    {
        std::vector<int> out;
        for (uint16_t n : gDeleted)
            out.push_back(int(n) - kFirstLeaf);
        return out;
    }

    BlendNodeSpec spec;
    std::vector<std::pair<int, float>> marks;
    bool started = false;
    // Owns the memory of the loaded assets, including what def points to, so it has to stay filled
    // for as long as the network exists.
    KinetraTools::LoadedBundle bundle;
    KR::DispatcherBasic* dispatcher = nullptr;
    KR::NetworkDef* def = nullptr;
    QMP::FastHeapAllocator* temp = nullptr;
    QMP::FreelistMemoryAllocator* persistent = nullptr;
    KR::Network* net = nullptr;
};

using Leaves = std::vector<int>;

TEST_F(BlendNodeNetwork, Blend2x2KeepsAllFourAndCopiesTheSecondControl)
{
    // In this node the first control blends inside the pairs and the second between them, with no
    // grid to look up. That is the opposite of the grid node, where the first control chooses
    // between the rows.
    build({"nodeBlend2x2QueueBlendTransformBuffsInterpAttInterpPos", "nodeBlend2x2UpdateConnections", "[]", 4,
           {0.25f, 0.7f}});
    // Pairs (0, 1) and (2, 3) by 0.25 give 0.25 and 2.25; then by 0.7: 1.65.
    EXPECT_NEAR(runFrame(), 1.65f, 1e-5f);
    EXPECT_EQ(activeLeaves(), (Leaves{0, 1, 2, 3}));
    EXPECT_FLOAT_EQ(ownWeight(KR::ATTRIB_SEMANTIC_CP_UINT), 0.7f);
    // X 0, Y 1: source 2.
    setControl(0, 0.0f);
    setControl(1, 1.0f);
    EXPECT_NEAR(runFrame(), 2.0f, 1e-6f);
    EXPECT_TRUE(gDeleted.empty());
}

// The leading null fills the CHILD_NODE_WEIGHTS slot so that the grid lands in NODE_SPECIFIC_DEF.
// Leaf k sits at x = k / 2 rounded down and y = k modulo 2.
const char* const kGrid2x2 = R"([null, {"blendGrid": {"a": 2, "b": 2, "x": [0, 0, 1, 1], "y": [0, 1, 0, 1]}}])";

struct GridNodeCase
{
    const char* name;
    bool opt;
    float x, y;
    Leaves active;
    float blended;
};

// Both forms must give the same pose at the same point; what differs is the list of active
// children. Inside, y = 0.5 makes 0.5 and 2.5 out of the two rows, and x = 0.25 between those
// gives 1.0. Outside, the plain form still keeps four children active, while the collapsing form
// lists just the ones that count.
TEST_F(BlendNodeNetwork, BlendNxMGridInBothForms)
{
    const GridNodeCase cases[] = {
        {"inside", false, 0.25f, 0.5f, {0, 1, 2, 3}, 0.75f * 0.5f + 0.25f * 2.5f},
        {"inside, Opt", true, 0.25f, 0.5f, {0, 1, 2, 3}, 0.75f * 0.5f + 0.25f * 2.5f},
        {"x below", false, -1.0f, 0.5f, {0, 1, 2, 3}, 0.5f},
        {"x below, Opt: children 0 and 1 by 0.5", true, -1.0f, 0.5f, {0, 0, 1, 1}, 0.5f},
        {"y above, Opt: children 1 and 3 by 0.25", true, 0.25f, 2.0f, {1, 1, 3, 3}, 1.5f},
        {"beyond both", false, 1.5f, 1.5f, {0, 1, 2, 3}, 3.0f},
        {"beyond both, Opt: child 3 passed through", true, 1.5f, 1.5f, {3, 3, 3, 3}, 3.0f},
    };
    for (const GridNodeCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Releases the network of the previous case, since build() overwrites the pointers without
        // freeing what they held.
        reset();
        const std::string queue = c.opt ? "nodeBlendNXMOptQueueBlendTransformBuffsInterpAttInterpPos"
                                        : "nodeBlendNXMQueueBlendTransformBuffsInterpAttInterpPos";
        const std::string update = c.opt ? "nodeBlendNXMUpdateConnectionsOpt" : "nodeBlendNXMUpdateConnections";
        build({queue, update, kGrid2x2, 4, {c.x, c.y}});
        EXPECT_NEAR(runFrame(), c.blended, 1e-5f);
        EXPECT_EQ(activeLeaves(), c.active);
    }
}

TEST_F(BlendNodeNetwork, BlendNxMDeletesTheChildrenOfTheRowLeft)
{
    // 3 x 2: rows at x = 0, 1, 2; columns at y = 0, 1.
    build({"nodeBlendNXMQueueBlendTransformBuffsInterpAttInterpPos", "nodeBlendNXMUpdateConnections",
           R"([null, {"blendGrid": {"a": 3, "b": 2, "x": [0, 0, 1, 1, 2, 2], "y": [0, 1, 0, 1, 0, 1]}}])", 6,
           {0.5f, 0.5f}});
    EXPECT_NEAR(runFrame(), 0.5f * 0.5f + 0.5f * 2.5f, 1e-5f);
    EXPECT_EQ(activeLeaves(), (Leaves{0, 1, 2, 3}));
    setControl(0, 1.5f);
    // The cell moves from rows 0 and 1 to rows 1 and 2. Their leaves 2 to 5 give 2.5 and 4.5,
    // halfway between which is 3.5. Leaves 2 and 3 belong to both cells and live on, so 0 and 1
    // are the only ones deleted.
    EXPECT_NEAR(runFrame(), 0.5f * 2.5f + 0.5f * 4.5f, 1e-5f);
    EXPECT_EQ(activeLeaves(), (Leaves{2, 3, 4, 5}));
    EXPECT_EQ(deletedLeaves(), (Leaves{0, 1}));
    EXPECT_FLOAT_EQ(ownWeight(KR::ATTRIB_SEMANTIC_CP_FLOAT), 0.5f);
    EXPECT_FLOAT_EQ(ownWeight(KR::ATTRIB_SEMANTIC_CP_UINT), 0.5f);
}

TEST_F(BlendNodeNetwork, BlendNFollowsTheBracketAndDeletesWhatItLeaves)
{
    build({"nodeBlendNQueueBlend2TransformBuffsInterpAttInterpPos", "nodeBlendNUpdateConnections",
           R"([{"floatArray": [0, 1, 2]}, null])", 3, {0.5f}});
    EXPECT_NEAR(runFrame(), 0.5f, 1e-6f);
    EXPECT_EQ(activeLeaves(), (Leaves{0, 1}));
    // The bracket moves from children 0 and 1 to 1 and 2. Child 1 is shared and stays, child 0 is
    // deleted.
    setControl(0, 1.5f);
    EXPECT_NEAR(runFrame(), 1.5f, 1e-6f);
    EXPECT_EQ(activeLeaves(), (Leaves{1, 2}));
    EXPECT_EQ(deletedLeaves(), (Leaves{0}));
    // Far below the first value the result is held at child 0, and the 9 that follows is held at
    // child 2, so no pose is extrapolated. Both steps also bring back a child that the previous
    // bracket had left.
    setControl(0, -4.0f);
    EXPECT_NEAR(runFrame(), 0.0f, 1e-6f);
    setControl(0, 9.0f);
    EXPECT_NEAR(runFrame(), 2.0f, 1e-6f);
}

TEST_F(BlendNodeNetwork, BlendNWrapsToTheFirstChild)
{
    // Four values for three children: the value 3 stands for child 0 again. Halfway between 2 and
    // 3 the blend is 0.5 x 2 + 0.5 x 0 = 1, which the plain children 1 and 2 could not give at
    // this input.
    build({"nodeBlendNQueueBlend2TransformBuffsInterpAttInterpPos", "nodeBlendNUpdateConnections",
           R"([{"floatArray": [0, 1, 2, 3]}, null])", 3, {2.5f}});
    // Children 2 and 0 by 0.5.
    EXPECT_NEAR(runFrame(), 1.0f, 1e-6f);
    EXPECT_EQ(activeLeaves(), (Leaves{2, 0}));
    EXPECT_FLOAT_EQ(ownWeight(KR::ATTRIB_SEMANTIC_CP_FLOAT), 0.5f);
}

TEST_F(BlendNodeNetwork, BlendNOptPassesTheChildOnItsValue)
{
    build({"nodeBlendNOptQueueBlend2TransformBuffsInterpAttInterpPos", "nodeBlendNUpdateConnections",
           R"([{"floatArray": [0, 1, 2]}, null])", 3, {1.5f}});
    runFrame();
    // At 1.00005 the bracket stays on children 1 and 2 and child 1 is passed
    // through: its pose exactly.
    setControl(0, 1.00005f);
    // Compared exactly on purpose. A real interpolation at weight 0.00005 would give about
    // 1.00005, so equality with 1 shows that child 1's pose was handed on without blending.
    EXPECT_EQ(runFrame(), 1.0f);
    EXPECT_EQ(activeLeaves(), (Leaves{1, 2}));
    setControl(0, 1.2f);
    EXPECT_NEAR(runFrame(), 1.2f, 1e-5f);
}

struct MultiBlendNodesBlendAllCase
{
    const char* name;
    std::vector<float> controls;
    Leaves active;
    // The list has one entry per child of the node, but the weights are packed in the order of the
    // active children, with zeros at the end. Controls (0, 2, 2) therefore store 0.5, 0.5, 0 for
    // the active children 1 and 2, not 0, 0.5, 0.5.
    std::vector<float> weights;
    float blended;
};

// The weights are divided by their sum, and a sum that cannot be used is replaced by equal shares.
// (1, 1, 2) gives 0.25, 0.25 and 0.5, so x = 0.25 x 1 + 0.5 x 2 = 1.25. With (0.5, -0.5, 0) the
// sum is 0: a third is stored for each child, but just children 0 and 1 are active, and two equal
// shares between them give 0.5. If no control is set, all three children stay active and give
// their mean, 1.
TEST_F(BlendNodeNetwork, BlendAllNormalisesTheActiveWeights)
{
    const float third = 1.0f / 3.0f;
    const MultiBlendNodesBlendAllCase cases[] = {
        {"(1, 1, 2)", {1, 1, 2}, {0, 1, 2}, {0.25f, 0.25f, 0.5f}, 0.25f + 1.0f},
        {"(0, 2, 2)", {0, 2, 2}, {1, 2}, {0.5f, 0.5f, 0.0f}, 1.5f},
        {"(0, 0, 0)", {0, 0, 0}, {0, 1, 2}, {third, third, third}, 1.0f},
        {"(0.5, -0.5, 0)", {0.5f, -0.5f, 0}, {0, 1}, {third, third, third}, 0.5f},
        {"(0, 3, 0): one child passed through", {0, 3, 0}, {1}, {1.0f, 0.0f, 0.0f}, 1.0f},
        // (1, -1, 1) normalises to itself: the fold's total reaches 0 and the
        // result stays finite (child 2 at the end).
        {"(1, -1, 1)", {1, -1, 1}, {0, 1, 2}, {1.0f, -1.0f, 1.0f}, 2.0f},
        {"(inf, 1, 1): the infinite weight counts as 0", {std::numeric_limits<float>::infinity(), 1, 1}, {1, 2},
         {0.5f, 0.5f, 0.0f}, 1.5f},
        {"(3e38, 3e38, 0): the sum overflows, equal shares", {3e38f, 3e38f, 0}, {0, 1}, {third, third, third}, 0.5f},
    };
    for (const MultiBlendNodesBlendAllCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        reset();
        build({"nodeBlendAllQueueBlendTransformBuffsInterpAttInterpPos", "nodeBlendAllUpdateConnections", "[]", 3,
               c.controls});
        EXPECT_NEAR(runFrame(), c.blended, 1e-5f);
        EXPECT_EQ(activeLeaves(), c.active);
        const std::vector<float> w = ownWeights();
        // The sizes must agree before the loop, because it indexes the expected list by the length
        // of the stored one.
        ASSERT_EQ(w.size(), c.weights.size());
        for (size_t i = 0; i < w.size(); ++i)
            EXPECT_NEAR(w[i], c.weights[i], 1e-6f) << i;
    }
}

TEST_F(BlendNodeNetwork, BlendAllDeletesAChildWhoseWeightDrops)
{
    build({"nodeBlendAllQueueBlendTransformBuffsInterpAttInterpPos", "nodeBlendAllUpdateConnections", "[]", 3,
           {1, 1, 1}});
    EXPECT_NEAR(runFrame(), 1.0f, 1e-5f);
    setControl(1, 0.0f);
    // The mean of 0, 1 and 2 equals the mean of 0 and 2, so x stays at 1 by design of the numbers.
    // The change shows in the lists of active and deleted children below.
    EXPECT_NEAR(runFrame(), 1.0f, 1e-5f);
    EXPECT_EQ(activeLeaves(), (Leaves{0, 2}));
    EXPECT_EQ(deletedLeaves(), (Leaves{1}));
}

using Marks = std::vector<std::pair<int, float>>;

struct MarksCase
{
    const char* name;
    const char* poses;  // the node's transform-buffer queuing function
    const char* events; // its sampled-events queuing function
    const char* update;
    std::string attribs;
    uint32_t leaves;
    std::vector<float> controls;
    Marks marks; // (leaf, weight), in leaf order
};

// The marks a blend reports are those of the children that play in its pose:
// a child that an interpolating blend takes at weight 0 contributes nothing
// and fires none of its marks, while between the ends every playing child's
// mark comes, weighted by its share. An additive blend plays its base whole
// at every weight, so the base's marks are reported at every weight (weighted
// 1 - w, as the events of a blend are).
TEST_F(BlendNodeNetwork, ABlendReportsTheMarksOfTheChildrenThatPlay)
{
    const std::string twoWeights = R"([{"floatArray": [0, 1]}, null])";
    const std::string row = R"([{"floatArray": [0, 1, 2]}, null])";
    const char* interp2 = "nodeBlend2QueueBlend2TransformBuffsInterpAttInterpPos";
    // The interpolating blend is paired with the Opt events function, which leaves out a child at
    // weight 0. The additive one below uses the plain function, which reports both children even
    // at the ends. Swapping the two would break the cases at 0 and 1.
    const char* interp2Events = "nodeBlend2OptQueueSampledEventsBuffers";
    const char* additive2 = "nodeBlend2QueueBlend2TransformBuffsAddAttInterpPos";
    const char* additive2Events = "nodeBlend2QueueSampledEventsBuffers";
    const char* update2 = "nodeBlend2UpdateConnections";
    const char* blendN = "nodeBlendNQueueBlend2TransformBuffsInterpAttInterpPos";
    const char* blendNEvents = "nodeBlendNQueueSampledEventsBuffers";
    const char* updateN = "nodeBlendNUpdateConnections";
    const char* grid2 = "nodeBlend2x2QueueBlendTransformBuffsInterpAttInterpPos";
    const char* grid2Events = "nodeBlend2x2QueueSampledEventsBuffers";
    const char* update2x2 = "nodeBlend2x2UpdateConnections";
    const char* gridN = "nodeBlendNXMQueueBlendTransformBuffsInterpAttInterpPos";
    const char* gridOpt = "nodeBlendNXMOptQueueBlendTransformBuffsInterpAttInterpPos";
    // Both grid forms share this events function. What makes the collapsing form report one or two
    // marks is the list of active children set up by its update function.
    const char* gridNEvents = "nodeBlendNXMQueueSampledEventsBuffers";
    const char* updateN2 = "nodeBlendNXMUpdateConnections";
    const char* updateOpt = "nodeBlendNXMUpdateConnectionsOpt";
    // A leaf's expected weight is the product of its shares along the two axes. For the collapsing
    // grid at (0.25, 0.5), leaf 0 has 0.75 x 0.5 = 0.375 and leaf 2 has 0.25 x 0.5 = 0.125. The
    // same controls pick different leaves in the two node types: (1, 0) is leaf 1 for Blend2x2 but
    // leaf 2 for the grid, where the first control runs across the rows.
    const MarksCase cases[] = {
        {"Blend2 at 0: child 0's mark alone", interp2, interp2Events, update2, twoWeights, 2, {0.0f}, {{0, 1.0f}}},
        {"Blend2 at 1: child 1's mark alone", interp2, interp2Events, update2, twoWeights, 2, {1.0f}, {{1, 1.0f}}},
        {"Blend2 at 0.5: both marks, halved", interp2, interp2Events, update2, twoWeights, 2, {0.5f},
         {{0, 0.5f}, {1, 0.5f}}},
        {"BlendN at its first value", blendN, blendNEvents, updateN, row, 3, {0.0f}, {{0, 1.0f}}},
        {"BlendN at its middle value", blendN, blendNEvents, updateN, row, 3, {1.0f}, {{1, 1.0f}}},
        {"BlendN at its last value", blendN, blendNEvents, updateN, row, 3, {2.0f}, {{2, 1.0f}}},
        {"BlendN past its last value", blendN, blendNEvents, updateN, row, 3, {5.0f}, {{2, 1.0f}}},
        {"BlendN between its first two values", blendN, blendNEvents, updateN, row, 3, {0.5f},
         {{0, 0.5f}, {1, 0.5f}}},
        {"BlendN between its last two values", blendN, blendNEvents, updateN, row, 3, {1.75f},
         {{1, 0.25f}, {2, 0.75f}}},
        {"additive Blend2 at 0: the base whole", additive2, additive2Events, update2, twoWeights, 2, {0.0f},
         {{0, 1.0f}, {1, 0.0f}}},
        {"additive Blend2 at 0.5", additive2, additive2Events, update2, twoWeights, 2, {0.5f},
         {{0, 0.5f}, {1, 0.5f}}},
        {"additive Blend2 at 1: the base's mark still comes", additive2, additive2Events, update2, twoWeights, 2,
         {1.0f}, {{0, 0.0f}, {1, 1.0f}}},
        // Blend2x2: pairs (0, 1) and (2, 3) by the first weight, the pairs by
        // the second.
        {"Blend2x2 on a corner", grid2, grid2Events, update2x2, "[]", 4, {1.0f, 0.0f}, {{1, 1.0f}}},
        {"Blend2x2 on the far corner", grid2, grid2Events, update2x2, "[]", 4, {1.0f, 1.0f}, {{3, 1.0f}}},
        {"Blend2x2 on the edge the second weight leaves", grid2, grid2Events, update2x2, "[]", 4, {0.25f, 0.0f},
         {{0, 0.75f}, {1, 0.25f}}},
        {"Blend2x2 on the edge the first weight leaves", grid2, grid2Events, update2x2, "[]", 4, {1.0f, 0.5f},
         {{1, 0.5f}, {3, 0.5f}}},
        {"Blend2x2 inside", grid2, grid2Events, update2x2, "[]", 4, {0.5f, 0.5f},
         {{0, 0.25f}, {1, 0.25f}, {2, 0.25f}, {3, 0.25f}}},
        // The grid: leaf 0 at (0, 0), 1 at (0, 1), 2 at (1, 0), 3 at (1, 1).
        {"BlendNxM on a grid point", gridN, gridNEvents, updateN2, kGrid2x2, 4, {1.0f, 0.0f}, {{2, 1.0f}}},
        {"BlendNxM on an edge", gridN, gridNEvents, updateN2, kGrid2x2, 4, {0.5f, 0.0f}, {{0, 0.5f}, {2, 0.5f}}},
        {"BlendNxM inside", gridN, gridNEvents, updateN2, kGrid2x2, 4, {0.5f, 0.5f},
         {{0, 0.25f}, {1, 0.25f}, {2, 0.25f}, {3, 0.25f}}},
        // The collapsing grid (the one the game's networks use) plays one
        // child on a grid point and two on an edge.
        {"collapsing BlendNxM on a grid point", gridOpt, gridNEvents, updateOpt, kGrid2x2, 4, {0.0f, 0.0f},
         {{0, 1.0f}}},
        {"collapsing BlendNxM on an edge along the second input", gridOpt, gridNEvents, updateOpt, kGrid2x2, 4,
         {-1.0f, 0.25f}, {{0, 0.75f}, {1, 0.25f}}},
        {"collapsing BlendNxM on an edge along the first input", gridOpt, gridNEvents, updateOpt, kGrid2x2, 4,
         {0.5f, 2.0f}, {{1, 0.5f}, {3, 0.5f}}},
        {"collapsing BlendNxM inside", gridOpt, gridNEvents, updateOpt, kGrid2x2, 4, {0.25f, 0.5f},
         {{0, 0.375f}, {1, 0.375f}, {2, 0.125f}, {3, 0.125f}}},
    };
    for (const MarksCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        reset();
        BlendNodeSpec spec{c.poses, c.update, c.attribs, c.leaves, c.controls};
        spec.eventsQueue = c.events;
        build(spec);
        runFrame();
        Marks got = marks;
        // Sorting by leaf makes the comparison independent of the order in which the blend joins
        // its children's events.
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got.size(), c.marks.size());
        // Bounded by both lists, so that a wrong number of marks is reported by the check above
        // without reading past either end.
        for (size_t i = 0; i < got.size() && i < c.marks.size(); ++i)
        {
            EXPECT_EQ(got[i].first, c.marks[i].first) << i;
            EXPECT_NEAR(got[i].second, c.marks[i].second, 1e-6f) << i;
        }
    }
}

struct MappingCase
{
    const char* queue;
    const char* update;
    // The second control is fixed at 0.5, so this value alone decides whether the point lies
    // inside the grid or, at -1, on the edge where the Opt forms fall back to a task for two
    // sources.
    float x;
    uint32_t task;
};

TEST_F(BlendNodeNetwork, TrajectoryAndTransformsTaskMapping)
{
    // Names ending in InterpTraj queue the slerping task 35, names ending in
    // SlerpTraj task 34; the Opt two-source fallbacks queue 98 and 93.
    const MappingCase cases[] = {
        {"nodeBlend2x2QueueTrajectoryDeltaAndTransformsInterpPosInterpAttInterpTraj", "nodeBlend2x2UpdateConnections",
         0.5f, 35},
        {"nodeBlend2x2QueueTrajectoryDeltaAndTransformsInterpPosInterpAttSlerpTraj", "nodeBlend2x2UpdateConnections",
         0.5f, 34},
        {"nodeBlendNXMQueueTrajectoryDeltaAndTransformsInterpTraj", "nodeBlendNXMUpdateConnections", 0.5f, 35},
        {"nodeBlendNXMQueueTrajectoryDeltaAndTransformsSlerpTraj", "nodeBlendNXMUpdateConnections", 0.5f, 34},
        {"nodeBlendNXMOptQueueTrajectoryDeltaAndTransformsInterpTraj", "nodeBlendNXMUpdateConnectionsOpt", 0.5f, 35},
        {"nodeBlendNXMOptQueueTrajectoryDeltaAndTransformsInterpTraj", "nodeBlendNXMUpdateConnectionsOpt", -1.0f, 98},
        {"nodeBlendNXMOptQueueTrajectoryDeltaAndTransformsSlerpTraj", "nodeBlendNXMUpdateConnectionsOpt", -1.0f, 93},
    };
    for (const MappingCase& c : cases)
    {
        SCOPED_TRACE(c.queue);
        reset();
        BlendNodeSpec spec{c.queue, c.update, kGrid2x2, 4, {c.x, 0.5f}};
        // Has to be set before build(), because it changes the semantic the blend node answers and
        // the function the output node uses to ask for it.
        spec.trajectory = true;
        build(spec);
        runFrame();
        // Demands that exactly one wrapped task ran in the frame, so a blend queued twice, or a
        // fallback run in addition, fails as well as a wrong ID.
        EXPECT_EQ(gRan, (std::vector<uint32_t>{c.task}));
    }
}

// Bone weights of 0.5 for the trajectory bone, 0.25 for channel 1 and 1 for channel 2. They
// multiply the node's blend weight channel by channel, and their differing values show which
// channel a result came from.
const char* const kFeatherAttribs = R"([{"floatArray": [0, 1]}, null, {"floatArray": [0.5, 0.25, 1]}])";

// The high end cannot take the same short cut. Even at full blend weight, channel 1 takes only a
// quarter of child 1 because of its bone weight, so child 1's pose alone would be wrong. Near 0
// the product is close to 0 for each channel, and child 0 alone is right.
TEST_F(BlendNodeNetwork, FeatherBlend2OptPassesChild0OnlyAtTheLowEnd)
{
    // Weight 0.00005: child 0 passed through, no feather task.
    build({"nodeFeatherBlend2OptQueueBlend2TransformBuffsInterpAttInterpPos", "nodeBlend2UpdateConnections",
           kFeatherAttribs, 2, {0.00005f}});
    EXPECT_EQ(runFrame(), 0.0f);
    EXPECT_TRUE(gRan.empty());
    // Weight 0.99999: the full feather blend, channel 1 by 0.99999 x 0.25.
    setControl(0, 0.99999f);
    EXPECT_NEAR(runFrame(), 0.99999f * 0.25f, 1e-6f);
    // The list is not cleared between the two frames, so the single entry also confirms that the
    // first frame added nothing.
    EXPECT_EQ(gRan, (std::vector<uint32_t>{50}));
}

TEST_F(BlendNodeNetwork, FeatherTrajectoryUsesTheRootRigsTrajectoryBone)
{
    BlendNodeSpec spec{"nodeFeatherBlend2QueueTrajectoryDeltaAndTransformsAddAttAddPosSlerpTraj",
                       "nodeBlend2UpdateConnections", kFeatherAttribs, 2, {0.8f}};
    spec.trajectory = true;
    build(spec);
    // Channel 1 adds child 1's x by 0.8 x 0.25; channel 0 (the rig's
    // trajectory bone 0) interpolates by 0.8 x 0.5.
    EXPECT_NEAR(runFrame(), 0.2f, 1e-6f);
    EXPECT_EQ(gRan, (std::vector<uint32_t>{114}));
    // Taken from the task's own output, since runFrame reports channel 1. The 0.4 is the blend
    // weight 0.8 times the trajectory bone's 0.5; with the weight of channel 1 it would be 0.2.
    EXPECT_NEAR(gFeatherChannel0X, 0.4f, 1e-6f);
}

struct DeltaCase
{
    const char* queue;
    uint32_t task;
    float x; // the blended trajectory's x, where the case fixes it
};

// The six trajectory-delta forms (and their Opt variants above the low
// end) queue their own task with its six parameters in order: the node's
// own delta out, the two children's deltas in, the node's blend weight, its
// bone weights and the root's rig. With children moving 1 and 2 along x, a
// blend weight of 0.8 and the trajectory bone's weight 0.5, the adding
// forms give 1 + 2 x 0.4 and the interpolating ones 1 + (2 - 1) x 0.4.
TEST_F(BlendNodeNetwork, FeatherTrajectoryDeltaFormsQueueTheirTasks)
{
    // Marks the two forms that slerp positions. Their tasks and parameters are checked, but no
    // position is demanded of them.
    const float none = -100.0f;
    const DeltaCase cases[] = {
        {"nodeFeatherBlend2QueueTrajectoryDeltaTransformAddAttAddPos", 108, 1.8f},
        {"nodeFeatherBlend2QueueTrajectoryDeltaTransformAddAttInterpPos", 109, 1.4f},
        {"nodeFeatherBlend2QueueTrajectoryDeltaTransformAddAttSlerpPos", 110, none},
        {"nodeFeatherBlend2QueueTrajectoryDeltaTransformInterpAttAddPos", 111, 1.8f},
        {"nodeFeatherBlend2QueueTrajectoryDeltaTransformInterpAttInterpPos", 112, 1.4f},
        {"nodeFeatherBlend2QueueTrajectoryDeltaTransformInterpAttSlerpPos", 113, none},
        {"nodeFeatherBlend2OptQueueTrajectoryDeltaTransformAddAttAddPos", 108, 1.8f},
        {"nodeFeatherBlend2OptQueueTrajectoryDeltaTransformInterpAttInterpPos", 112, 1.4f},
    };
    for (const DeltaCase& c : cases)
    {
        SCOPED_TRACE(c.queue);
        reset();
        BlendNodeSpec spec{"nodeFeatherBlend2QueueFeatherBlend2TransformBuffsInterpAttInterpPos",
                           "nodeBlend2UpdateConnections", kFeatherAttribs, 2, {0.8f}};
        spec.deltaQueue = c.queue;
        // build() clears gRan but not this record, so it is emptied here to keep the values of the
        // previous case from passing as this one's.
        gDeltaRun = {};
        build(spec);
        runFrame();
        // The pose is blended by a feather task in the same frame, and that task is recorded too,
        // so the list is narrowed to the trajectory-delta tasks before it is compared.
        const std::vector<uint32_t> deltaTasks = [] {
            std::vector<uint32_t> out;
            for (uint32_t id : gRan)
                if (id >= 108 && id <= 113)
                    out.push_back(id);
            return out;
        }();
        ASSERT_EQ(deltaTasks, (std::vector<uint32_t>{c.task}));
        const uint16_t blend = 2, child0 = kFirstLeaf, child1 = kFirstLeaf + 1;
        EXPECT_EQ(gDeltaRun.semantics,
                  (std::vector<uint16_t>{KR::ATTRIB_SEMANTIC_TRAJECTORY_DELTA_TRANSFORM,
                                         KR::ATTRIB_SEMANTIC_TRAJECTORY_DELTA_TRANSFORM,
                                         KR::ATTRIB_SEMANTIC_TRAJECTORY_DELTA_TRANSFORM, KR::ATTRIB_SEMANTIC_CP_FLOAT,
                                         KR::ATTRIB_SEMANTIC_BONE_WEIGHTS, KR::ATTRIB_SEMANTIC_RIG}));
        // The order of the owners is part of the contract with the tasks, which read their
        // parameters by position. Children 0 and 1 are nodes 3 and 4, the two weights belong to
        // the blend node, and the rig comes from node 0.
        EXPECT_EQ(gDeltaRun.owners, (std::vector<uint16_t>{blend, child0, child1, blend, blend, 0}));
        EXPECT_EQ(gDeltaRun.outputs, (std::vector<bool>{true, false, false, false, false, false}));
        if (c.x != none)
        {
            EXPECT_NEAR(gDeltaRun.x, c.x, 1e-5f);
        }
    }
}

// The definition attributes the sync-events forms read: start event 0,
// duration matching 0, looping.
std::string withSyncAttribs(const char* first3)
{
    // The three appended entries land in slots 3 to 5 of the attribute list, where the lookup
    // table expects them. The text passed in must therefore fill exactly three slots, with null
    // for an empty one.
    return std::string("[") + first3 + R"(, {"uint": 0}, {"uint": 0}, {"bool": true}])";
}

struct SyncCase
{
    const char* name;
    std::string queue, update, attribs;
    uint32_t leaves;
    std::vector<float> controls;
    uint16_t probe;
    // Left empty in the cases that ask for the track itself, because `queue` already answers that.
    // The duration set cases need it, as the blend node's own track is an input to blending the
    // sets.
    std::string trackQueue;
    uint32_t task, numParameters;
    // The float inputs in parameter order. For BlendAll that is the whole packed array, with its
    // zeros at the end.
    std::vector<float> weights;
};

TEST_F(BlendNodeNetwork, SyncEventsFormsQueueTheirTasks)
{
    const std::string grid = withSyncAttribs(
        R"(null, {"blendGrid": {"a": 2, "b": 2, "x": [0, 0, 1, 1], "y": [0, 1, 0, 1]}}, null)");
    const std::string row = withSyncAttribs(R"({"floatArray": [0, 1, 2]}, null, null)");
    const std::string none = withSyncAttribs("null, null, null");
    const uint16_t kTrack = KR::ATTRIB_SEMANTIC_SYNC_EVENT_TRACK;
    const uint16_t kSets = KR::ATTRIB_SEMANTIC_DURATION_EVENT_TRACK_SET;
    // The two 2 by 2 cases share task 37 but fill its weights differently. Blend2x2 passes its
    // controls in order, while the grid passes y before x, so (0.25, 0.5) arrives as 0.5, 0.25. On
    // an edge the Opt form drops to the two-source task 124 with the one weight left. BlendAll
    // turns (1, 0, 3) into 0.25, 0.75, 0.
    const SyncCase cases[] = {
        {"Blend2x2 track: W1 control parameter 0, W2 its copy of control parameter 1",
         "nodeBlend2x2SyncEventsQueueSyncEventTrack", "nodeBlend2x2SyncEventsUpdateConnections", none, 4,
         {0.25f, 0.75f}, kTrack, "", 37, 9, {0.25f, 0.75f}},
        {"BlendNxM track: W1 along y, W2 along x", "nodeBlendNXMSyncEventsQueueSyncEventTrack",
         "nodeBlendNXMUpdateConnections", grid, 4, {0.25f, 0.5f}, kTrack, "", 37, 9, {0.5f, 0.25f}},
        {"BlendNxMOpt track on an edge: two sources", "nodeBlendNXMOptSyncEventsQueueSyncEventTrack",
         "nodeBlendNXMUpdateConnectionsOpt", grid, 4, {-1.0f, 0.5f}, kTrack, "", 124, 6, {0.5f}},
        {"BlendN track", "nodeBlendNSyncEventsQueueSyncEventTrack", "nodeBlendNUpdateConnections", row, 3,
         {1.25f}, kTrack, "", 124, 6, {0.25f}},
        {"BlendAll track", "nodeBlendAllSyncEventsQueueSyncEventTrack", "nodeBlendAllUpdateConnections", none, 3,
         {1, 0, 3}, kTrack, "", 46, 6, {0.25f, 0.75f, 0.0f}},
        {"Blend2x2 duration sets", "nodeBlend2x2SyncEventsQueueBlend2x2DurationEventTrackSets",
         "nodeBlend2x2SyncEventsUpdateConnections", none, 4, {0.25f, 0.75f}, kSets,
         "nodeBlend2x2SyncEventsQueueSyncEventTrack", 36, 10, {0.25f, 0.75f}},
        {"BlendN duration sets", "nodeBlendNSyncEventsQueueBlend2DurationEventTrackSets",
         "nodeBlendNUpdateConnections", row, 3, {0.5f}, kSets, "nodeBlendNSyncEventsQueueSyncEventTrack", 81, 8,
         {0.5f}},
        {"BlendAll duration sets", "nodeBlendAllSyncEventsQueueBlend2DurationEventTrackSets",
         "nodeBlendAllUpdateConnections", none, 3, {1, 1, 0}, kSets, "nodeBlendAllSyncEventsQueueSyncEventTrack", 45,
         7, {0.5f, 0.5f, 0.0f}},
    };
    for (const SyncCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        reset();
        BlendNodeSpec spec{c.queue, c.update, c.attribs, c.leaves, c.controls};
        spec.probe = c.probe;
        spec.trackQueue = c.trackQueue;
        build(spec);
        runFrame();
        // Stops the test here if nothing was recorded, because back() on an empty vector is
        // undefined.
        ASSERT_FALSE(gRanSync.empty());
        // In the duration set cases the node's own track task is recorded as well. The sets need
        // that track first, so the task under test is the last entry.
        const RanSyncTask& ran = gRanSync.back();
        EXPECT_EQ(ran.id, c.task);
        EXPECT_EQ(ran.numParameters, c.numParameters);
        ASSERT_EQ(ran.weights.size(), c.weights.size());
        for (size_t i = 0; i < c.weights.size(); ++i)
            EXPECT_NEAR(ran.weights[i], c.weights[i], 1e-6f) << i;
    }
}

// Covers one blend of each update style and keeps the set of active children constant, so the
// frames differ in nothing but their weights. A change of children could create or delete
// instances and would hide an allocation made by the blending itself.
TEST_F(BlendNodeNetwork, FramesAllocateNothingAfterWarmUp)
{
    const BlendNodeSpec specs[] = {
        {"nodeBlend2x2QueueBlendTransformBuffsInterpAttInterpPos", "nodeBlend2x2UpdateConnections", "[]", 4,
         {0.25f, 0.5f}},
        {"nodeBlendNXMQueueBlendTransformBuffsInterpAttInterpPos", "nodeBlendNXMUpdateConnections", kGrid2x2, 4,
         {0.25f, 0.5f}},
        {"nodeBlendAllQueueBlendTransformBuffsInterpAttInterpPos", "nodeBlendAllUpdateConnections", "[]", 3,
         {1, 2, 3}},
    };
    for (const BlendNodeSpec& spec : specs)
    {
        SCOPED_TRACE(spec.queue);
        reset();
        build(spec);
        int64_t bytesAfterWarmUp = 0;
        for (int frame = 1; frame <= 10; ++frame)
        {
            // The weights move every frame; the active children stay.
            setControl(0, 0.2f + 0.05f * float(frame));
            runFrame();
            // The first four frames may still fill pools and buffers. The level after the fourth
            // is the baseline, and frames 5 to 10 must match it exactly, so memory that is taken
            // and not given back in a frame fails the test.
            if (frame == 4)
                bytesAfterWarmUp = QMP::Memory::allocatedBytes();
            if (frame > 4)
            {
                EXPECT_EQ(QMP::Memory::allocatedBytes(), bytesAfterWarmUp) << frame;
            }
        }
    }
}

} // namespace
