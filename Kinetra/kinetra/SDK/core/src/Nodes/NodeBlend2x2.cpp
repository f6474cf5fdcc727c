/*
 * Blends four children, the corners of one cell, by two weights W1 and W2; the cell is either the
 * node's first four children or one picked from an A by B grid of control values in the
 * definition. The update functions run first: they sample the control parameters, settle the cell,
 * store the weights as floats in the node's own bin and set four active child entries. The queuing
 * functions then build tasks from exactly that state, reading the active entries and weights back
 * instead of searching the grid again. In the collapsing form a cell on the grid's border repeats
 * entries, and the count of distinct sources decides between a pass-through, a two-source task and
 * a four-source task.
 */
#include "Nodes/NodeBlend2x2.h"

#include "Nodes/NodeShare.h"
#include "Nodes/internal/BlendNodeCommon.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace KR {

namespace {

using namespace blendnode;

// Serves two purposes: the smallest gap frac divides by, and how near 0 or 1 a weight must be for
// sampled events to treat it as that end.
constexpr float kFracThreshold = 1e-4f;
// W1 blends entry 0 with 1 and entry 2 with 3; W2 blends those two results. The axes differ by
// kind: in Blend2x2 W1 is control parameter 0 and W2 is parameter 1, while in BlendNxM W1 runs
// along parameter 1 and W2 along parameter 0.
constexpr uint16_t kW1 = ATTRIB_SEMANTIC_CP_FLOAT; // 25
constexpr uint16_t kW2 = ATTRIB_SEMANTIC_CP_UINT;  // 22, though it holds a float

constexpr uint16_t kTB = ATTRIB_SEMANTIC_TRANSFORM_BUFFER;
constexpr uint16_t kTD = ATTRIB_SEMANTIC_TRAJECTORY_DELTA_TRANSFORM;
constexpr uint16_t kTDTB = ATTRIB_SEMANTIC_TRAJECTORY_DELTA_TRANSFORM_BUFFER;
constexpr uint16_t kEvents = ATTRIB_SEMANTIC_SAMPLED_EVENTS_BUFFER;
constexpr uint16_t kTrack = ATTRIB_SEMANTIC_SYNC_EVENT_TRACK;
constexpr uint16_t kDurations = ATTRIB_SEMANTIC_DURATION_EVENT_TRACK_SET;

// Chosen at compile time by the queuing templates. It decides where W1 is read from and which
// animation set some child inputs are asked for.
enum class Kind
{
    // W1 is read straight from control parameter 0; no copy is stored in the node's bin.
    Blend2x2,
    // Both weights are fractions inside the chosen cell, stored in the bin by updateNxM.
    NxM,
};

// (t - v[u]) / (v[v] - v[u]); 0 across a gap below 1e-4.
float frac(const float* values, uint32_t u, uint32_t v, float t)
{
    // A falling pair gives a negative gap and so also yields 0. The result is not clamped: values
    // 2 and 4 with t = 2.5 give 0.25, but a t outside the pair gives a fraction outside [0, 1].
    const float gap = values[v] - values[u];
    return gap < kFracThreshold ? 0.0f : (t - values[u]) / gap;
}

// The first index from `from` (stepping by `step`) below `below` whose value
// passes; `below` when none does.
template <typename Pass>
uint32_t firstIndex(uint32_t from, uint32_t below, uint32_t step, Pass pass)
{
    for (uint32_t i = from; i < below; i += step)
        if (pass(i))
            return i;
    return below;
}

// Takes the corners in entry order: 0 and 1 are neighbours along control parameter 1, and 2 and 3
// are the same pair one row (B slots) further along control parameter 0. An index that wrapped
// below zero is huge as unsigned, so the range test rejects it too. The weights are not touched
// here.
void setCorners(BlendNxMCell& cell, uint32_t k0, uint32_t k1, uint32_t k2, uint32_t k3, uint32_t n)
{
    // A corner outside the grid (only values that do not rise make one)
    // leaves the corners as they were.
    if (k0 >= n || k1 >= n || k2 >= n || k3 >= n)
        return;
    cell.corners[0] = static_cast<uint16_t>(k0);
    cell.corners[1] = static_cast<uint16_t>(k1);
    cell.corners[2] = static_cast<uint16_t>(k2);
    cell.corners[3] = static_cast<uint16_t>(k3);
}

// Four equal corners are how a single source is expressed; countBlendNxMActiveSources turns them
// back into 1.
void setSingle(BlendNxMCell& cell, uint32_t k, uint32_t n)
{
    setCorners(cell, k, k, k, k, n);
}

// The two control values; a value that is not a number counts as 0.
float sane(float v)
{
    // NaN is the one value that does not equal itself. Left in, it would fail each range
    // comparison in the cell search and match no cell.
    return v == v ? v : 0.0f;
}

// W1: Blend2x2 takes control parameter 0 as it is; BlendNxM its own fraction.
void w1Input(Kind kind, Task* task, Network* net, uint32_t index, const NodeDef* nodeDef)
{
    if (kind == Kind::Blend2x2)
        controlParamInput(task, net, index, nodeDef, 0);
    else
        ownBinInput(task, net, index, nodeDef->getNodeID(), kW1);
}

// The seven-parameter four-source task: 0 output; 1-4 the active children's
// outputs; 5 W1; 6 W2.
template <Kind K, uint32_t TaskID, uint16_t Semantic>
Task* queueFourSources(NodeDef* nodeDef, TaskQueue* queue, Network* net, Task* dependentTask,
                       TaskParameter* dependentParameter)
{
    const uint16_t nodeID = nodeDef->getNodeID();
    Task* task = queue->createTask(TaskID, nodeID, 7, dependentTask, dependentParameter);
    if (!task)
        return nullptr;
    frameOutput(task, net, 0, nodeID, Semantic);
    // Inputs follow the order of the active entries, which is the corner order the weights are
    // defined on, so entries must not be reordered between the update and this call.
    for (uint16_t c = 0; c < 4; ++c)
        dependentInput(task, net, 1 + c, Semantic, net->getActiveChildNodeID(nodeID, c), 0);
    w1Input(K, task, net, 5, nodeDef);
    ownBinInput(task, net, 6, nodeID, kW2);
    return task;
}

template <Kind K>
Task* queueSyncEventTrack(NodeDef* nodeDef, TaskQueue* queue, Network* net, Task* dependentTask,
                          TaskParameter* dependentParameter)
{
    const uint16_t nodeID = nodeDef->getNodeID();
    Task* task = queue->createTask(37, nodeID, 9, dependentTask, dependentParameter);
    if (!task)
        return nullptr;
    // The track is written through persistentOutput, where the other tasks here use frameOutput.
    // The two-source variant does the same, so the output is requested alike whichever of the two
    // tasks runs.
    persistentOutput(task, net, 0, nodeID, kTrack);
    const uint16_t animSet = nodeAnimSet(net, nodeID);
    for (uint16_t c = 0; c < 4; ++c)
        dependentInput(task, net, 1 + c, kTrack, net->getActiveChildNodeID(nodeID, c), animSet);
    definitionInput(task, 5, nodeDef, ATTRIB_SEMANTIC_START_SYNC_EVENT_INDEX, 0);
    w1Input(K, task, net, 6, nodeDef);
    ownBinInput(task, net, 7, nodeID, kW2);
    // The sync-events update hands no playback position to the children; the initialisation enters
    // here, as an input of the track task.
    playbackPosInitInput(task, net, 8, nodeID);
    return task;
}

template <Kind K>
Task* queueDurationEventTrackSets(NodeDef* nodeDef, TaskQueue* queue, Network* net, Task* dependentTask,
                                  TaskParameter* dependentParameter)
{
    const uint16_t nodeID = nodeDef->getNodeID();
    Task* task = queue->createTask(36, nodeID, 10, dependentTask, dependentParameter);
    if (!task)
        return nullptr;
    frameOutput(task, net, 0, nodeID, kDurations);
    const uint16_t childSet = K == Kind::Blend2x2 ? kAnySet : nodeAnimSet(net, nodeID);
    for (uint16_t c = 0; c < 4; ++c)
        dependentInput(task, net, 1 + c, kDurations, net->getActiveChildNodeID(nodeID, c), childSet);
    // The node's own blended sync-event track, the output of queueSyncEventTrack, is an input
    // here, so the duration events depend on that task's result.
    dependentInput(task, net, 5, kTrack, nodeID, kAnySet);
    w1Input(K, task, net, 6, nodeDef);
    ownBinInput(task, net, 7, nodeID, kW2);
    definitionInput(task, 8, nodeDef, ATTRIB_SEMANTIC_DURATION_EVENT_MATCHING_OP, 0);
    definitionInput(task, 9, nodeDef, ATTRIB_SEMANTIC_LOOP, 0);
    return task;
}

// Declared ahead because the sync-events form below falls back to it, while its definition needs
// the pair and corner functions that come later.
template <Kind K>
Task* queueGridSampledEvents(NodeDef* nodeDef, TaskQueue* queue, Network* net, Task* dependentTask,
                             TaskParameter* dependentParameter);

template <Kind K>
Task* queueSyncEventsSampledEvents(NodeDef* nodeDef, TaskQueue* queue, Network* net, Task* dependentTask,
                                   TaskParameter* dependentParameter)
{
    // When the parent generates the sync-event position, the sampled events are combined by the
    // weights alone, as in the form without sync events. Otherwise the eleven-parameter task also
    // takes this node's own duration events, track and position.
    if (parentGeneratesSyncEventPos(nodeDef, net))
        return queueGridSampledEvents<K>(nodeDef, queue, net, dependentTask, dependentParameter);
    const uint16_t nodeID = nodeDef->getNodeID();
    Task* task = queue->createTask(31, nodeID, 11, dependentTask, dependentParameter);
    if (!task)
        return nullptr;
    frameOutput(task, net, 0, nodeID, kEvents);
    const uint16_t childSet = K == Kind::Blend2x2 ? kAnySet : 0;
    for (uint16_t c = 0; c < 4; ++c)
        dependentInput(task, net, 1 + c, kEvents, net->getActiveChildNodeID(nodeID, c), childSet);
    dependentInput(task, net, 5, kDurations, nodeID, kAnySet);
    dependentInput(task, net, 6, kTrack, nodeID, kAnySet);
    dependentInput(task, net, 7, ATTRIB_SEMANTIC_FRACTION_POS, nodeID, kAnySet);
    w1Input(K, task, net, 8, nodeDef);
    ownBinInput(task, net, 9, nodeID, kW2);
    definitionInput(task, 10, nodeDef, ATTRIB_SEMANTIC_LOOP, 0);
    return task;
}

// The definition slot of a child node, or 0xFFFF.
uint16_t slotOf(const NodeDef* nodeDef, uint16_t child)
{
    // The lowest slot wins when the same child node fills several slots.
    for (uint16_t s = 0; s < nodeDef->getNumChildNodes(); ++s)
        if (nodeDef->getChildNodeID(s) == child)
            return s;
    return kInvalidNodeID;
}

// The weight of the two remaining sources: W2 when they are neighbours along
// control parameter 0 (B slots apart), W1 along control parameter 1.
uint16_t twoSourceWeightSemantic(const NodeDef* nodeDef, Network* net)
{
    // The collapsed cell does not record which border it lies on, so the axis is recovered from
    // the distance between the slots of entries 0 and 2. In a grid with B = 3, slots 1 and 2 are
    // one apart and use W1; slots 0 and 3 are three apart and use W2. getBlendNxMGrid demands B of
    // at least 2, so a distance of one can never be mistaken for a row step.
    const uint16_t nodeID = nodeDef->getNodeID();
    BlendNxMGrid grid;
    const uint16_t s0 = slotOf(nodeDef, net->getActiveChildNodeID(nodeID, 0));
    const uint16_t s2 = slotOf(nodeDef, net->getActiveChildNodeID(nodeID, 2));
    if (getBlendNxMGrid(nodeDef, grid) && s0 != kInvalidNodeID && s2 != kInvalidNodeID &&
        (s2 > s0 ? s2 - s0 : s0 - s2) == grid.b)
        return kW2;
    return kW1;
}

// Blend2 task over active entries 0 and 2 by the two-source weight.
template <uint32_t TaskID, uint16_t Semantic, uint16_t ChildSet>
Task* queueTwoSources(NodeDef* nodeDef, TaskQueue* queue, Network* net, Task* dependentTask,
                      TaskParameter* dependentParameter)
{
    const uint16_t nodeID = nodeDef->getNodeID();
    Task* task = queue->createTask(TaskID, nodeID, 4, dependentTask, dependentParameter);
    if (!task)
        return nullptr;
    frameOutput(task, net, 0, nodeID, Semantic);
    // Entries 0 and 2 are the distinct ones, since a collapsed border cell is stored as (p, p, q,
    // q). Reading entry 1 instead would blend p with itself.
    dependentInput(task, net, 1, Semantic, net->getActiveChildNodeID(nodeID, 0), ChildSet);
    dependentInput(task, net, 2, Semantic, net->getActiveChildNodeID(nodeID, 2), ChildSet);
    ownBinInput(task, net, 3, nodeID, twoSourceWeightSemantic(nodeDef, net));
    return task;
}

// The two-source counterpart of queueSyncEventTrack, with the same output semantic, start index
// and playback initialisation, so what the node produces is the same kind of track for two sources
// or four.
Task* queueTwoSourceSyncEventTrack(NodeDef* nodeDef, TaskQueue* queue, Network* net, Task* dependentTask,
                                   TaskParameter* dependentParameter)
{
    const uint16_t nodeID = nodeDef->getNodeID();
    Task* task = queue->createTask(124, nodeID, 6, dependentTask, dependentParameter);
    if (!task)
        return nullptr;
    persistentOutput(task, net, 0, nodeID, kTrack);
    const uint16_t animSet = nodeAnimSet(net, nodeID);
    dependentInput(task, net, 1, kTrack, net->getActiveChildNodeID(nodeID, 0), animSet);
    dependentInput(task, net, 2, kTrack, net->getActiveChildNodeID(nodeID, 2), animSet);
    definitionInput(task, 3, nodeDef, ATTRIB_SEMANTIC_START_SYNC_EVENT_INDEX, 0);
    ownBinInput(task, net, 4, nodeID, twoSourceWeightSemantic(nodeDef, net));
    playbackPosInitInput(task, net, 5, nodeID);
    return task;
}

// One source: passed through; two: `Two`; four: `Four`.
template <QueueAttrTaskFn Four, QueueAttrTaskFn Two>
Task* queueOpt(NodeDef* nodeDef, TaskQueue* queue, Network* net, Task* dependentTask, TaskParameter* dependentParameter)
{
    // The choice is made at queuing time from the active entries the update left, so the same
    // function follows the node as it moves from inside the grid to an edge or a corner. Both
    // template arguments must produce the same semantic.
    const uint16_t nodeID = nodeDef->getNodeID();
    uint16_t entries[4];
    for (uint16_t c = 0; c < 4; ++c)
        entries[c] = net->getActiveChildNodeID(nodeID, c);
    switch (countBlendNxMActiveSources(entries))
    {
    case 4:
        return Four(nodeDef, queue, net, dependentTask, dependentParameter);
    case 2:
        return Two(nodeDef, queue, net, dependentTask, dependentParameter);
    default:
        return queuePassThroughFromChildNode(entries[0], nodeDef, queue, net, dependentTask, dependentParameter);
    }
}

// A weight as the combine tasks take it: clamped to [0, 1], a value that is
// not finite as 0.
float blendFraction(float value)
{
    // The finite test comes first because clamping a NaN would keep it. An infinite value also
    // becomes 0, not 1, while 1.7 becomes 1.
    return std::isfinite(value) ? std::clamp(value, 0.0f, 1.0f) : 0.0f;
}

// The weight that W1 (or W2) feeds the combine tasks this frame.
float weightValue(Kind kind, bool w2, const NodeDef* nodeDef, Network* net)
{
    if (w2)
        return blendFraction(ownFloat(nodeDef, net, kW2));
    // Blend2x2 has no W1 in its bin, so the current control value is read, matching what w1Input
    // gives the tasks.
    return blendFraction(kind == Kind::Blend2x2 ? currentControlValue(nodeDef, net, 0) : ownFloat(nodeDef, net, kW1));
}

// The sampled events of two sources blended by W1 (or W2); at either end of
// the weight the other source contributes nothing to the pose and fires none
// of its events: the source that plays is passed through.
Task* queuePairSampledEvents(Kind kind, bool w2, uint16_t first, uint16_t second, NodeDef* nodeDef,
                             TaskQueue* queue, Network* net, Task* dependentTask, TaskParameter* dependentParameter)
{
    // The weight is evaluated here, while queuing, to pick the form of the work; the task itself
    // receives the weight as an input. At 0.00005 only `first` is passed through, at 0.5 both
    // sources are blended.
    const float w = weightValue(kind, w2, nodeDef, net);
    if (w < kFracThreshold)
        return queuePassThroughFromChildNode(first, nodeDef, queue, net, dependentTask, dependentParameter);
    if (1.0f - w < kFracThreshold)
        return queuePassThroughFromChildNode(second, nodeDef, queue, net, dependentTask, dependentParameter);
    const uint16_t nodeID = nodeDef->getNodeID();
    Task* task = queue->createTask(79, nodeID, 4, dependentTask, dependentParameter);
    if (!task)
        return nullptr;
    frameOutput(task, net, 0, nodeID, kEvents);
    dependentInput(task, net, 1, kEvents, first, kAnySet);
    dependentInput(task, net, 2, kEvents, second, kAnySet);
    if (w2)
        ownBinInput(task, net, 3, nodeID, kW2);
    else
        w1Input(kind, task, net, 3, nodeDef);
    return task;
}

// A collapsed cell's two sources' sampled events, blended as the pose blends
// them.
template <Kind K>
Task* queueTwoSourceSampledEvents(NodeDef* nodeDef, TaskQueue* queue, Network* net, Task* dependentTask,
                                  TaskParameter* dependentParameter)
{
    const uint16_t nodeID = nodeDef->getNodeID();
    // The same axis test as for the pose picks the weight, so events and pose follow the same one.
    return queuePairSampledEvents(K, twoSourceWeightSemantic(nodeDef, net) == kW2, net->getActiveChildNodeID(nodeID, 0),
                                  net->getActiveChildNodeID(nodeID, 2), nodeDef, queue, net, dependentTask,
                                  dependentParameter);
}

// A full cell's sampled events. A weight at either end leaves out the row or
// column that contributes nothing to the pose, whose events do not fire: a
// corner is passed through, an edge's two sources blended by the other
// weight; inside the cell all four are combined.
template <Kind K>
Task* queueFourSourceSampledEvents(NodeDef* nodeDef, TaskQueue* queue, Network* net, Task* dependentTask,
                                   TaskParameter* dependentParameter)
{
    const uint16_t nodeID = nodeDef->getNodeID();
    uint16_t entries[4];
    for (uint16_t c = 0; c < 4; ++c)
        entries[c] = net->getActiveChildNodeID(nodeID, c);
    // The end of a weight a source row or column sits at: 0, 1, or -1 inside.
    auto end = [](float w) { return w < kFracThreshold ? 0 : 1.0f - w < kFracThreshold ? 1 : -1; };
    // Here x is the end reached by W1, the position within a pair, and y the end reached by W2,
    // the choice of pair. They are not the control values named x and y in the grid search.
    const int x = end(weightValue(K, false, nodeDef, net));
    const int y = end(weightValue(K, true, nodeDef, net));
    // With W1 at 1 and W2 at 0 the index is 2 * 0 + 1, so entry 1 alone supplies the events.
    if (x >= 0 && y >= 0)
        return queuePassThroughFromChildNode(entries[2 * y + x], nodeDef, queue, net, dependentTask,
                                             dependentParameter);
    // W2 is at an end, so one pair remains: for y = 1 it is entries 2 and 3, blended by W1.
    if (y >= 0)
        return queuePairSampledEvents(K, false, entries[2 * y], entries[2 * y + 1], nodeDef, queue, net,
                                      dependentTask, dependentParameter);
    // W1 is at an end, so one member of each pair remains: for x = 0 these are entries 0 and 2,
    // blended by W2.
    if (x >= 0)
        return queuePairSampledEvents(K, true, entries[x], entries[2 + x], nodeDef, queue, net, dependentTask,
                                      dependentParameter);
    return queueFourSources<K, 30, kEvents>(nodeDef, queue, net, dependentTask, dependentParameter);
}

// The sampled events of the sources that play in the pose: one source of a
// collapsed cell passed through, two blended, four as a full cell.
template <Kind K>
Task* queueGridSampledEvents(NodeDef* nodeDef, TaskQueue* queue, Network* net, Task* dependentTask,
                             TaskParameter* dependentParameter)
{
    return queueOpt<queueFourSourceSampledEvents<K>, queueTwoSourceSampledEvents<K>>(nodeDef, queue, net,
                                                                                    dependentTask, dependentParameter);
}

constexpr Kind k2 = Kind::Blend2x2;
constexpr Kind kN = Kind::NxM;

// W2 is the value of control parameter 1 as it is.
void copyW2(const NodeDef* nodeDef, Network* net)
{
    // The returned value is dropped because Blend2x2 stores no W1; parameter 0 is read directly
    // when tasks are queued. Parameter 1 is the one copied into the bin.
    updateControlValue(nodeDef, net, 0);
    storeOwnFloat(nodeDef, net, kW2, updateControlValue(nodeDef, net, 1));
}

uint16_t update2x2(NodeDef* nodeDef, Network* net, bool handDown)
{
    copyW2(nodeDef, net);
    uint16_t children[4];
    for (uint16_t c = 0; c < 4; ++c)
        children[c] = definitionChild(nodeDef, c);
    setActiveChildren(nodeDef, net, children, 4);
    // Done only on the frame the node becomes active, and after the active children are set, since
    // those are the receivers. Passing false replaces an initialisation a child already has.
    if (handDown && net->getActiveNodesConnections(nodeDef->getNodeID())->m_justBecameActive)
        handDownPlaybackPosInit(nodeDef, net, false);
    updateActiveChildren(nodeDef, net);
    return nodeDef->getNodeID();
}

uint16_t updateNxM(NodeDef* nodeDef, Network* net, bool collapsing)
{
    const float x = updateControlValue(nodeDef, net, 0);
    const float y = updateControlValue(nodeDef, net, 1);
    // Must be taken before setActiveChildren overwrites the entries; deleteLeftChildren compares
    // against it to find the children that are no longer used.
    const ActiveChildren before = ActiveChildren::of(nodeDef, net, 4);
    BlendNxMGrid grid;
    BlendNxMCell cell{{0, 0, 0, 0}, 0.0f, 0.0f};
    if (getBlendNxMGrid(nodeDef, grid))
    {
        if (collapsing)
        {
            computeBlendNxMWeightsOpt(grid, x, y, cell);
        }
        else
        {
            // Starts from the grid's first cell, so a search that finds nothing still leaves four
            // valid corners with zero weights. The collapsing form starts from four zeros instead,
            // which count as a single source.
            cell.corners[1] = 1;
            cell.corners[2] = grid.b;
            cell.corners[3] = static_cast<uint16_t>(grid.b + 1);
            computeBlendNxMWeights(grid, x, y, cell);
        }
    }
    // Without a usable grid the node plays its first child.
    storeOwnFloat(nodeDef, net, kW1, cell.w1);
    storeOwnFloat(nodeDef, net, kW2, cell.w2);
    uint16_t children[4];
    // Corners are definition slots; the active entries hold node IDs, so each is translated here.
    for (uint16_t c = 0; c < 4; ++c)
        children[c] = definitionChild(nodeDef, cell.corners[c]);
    setActiveChildren(nodeDef, net, children, 4);
    deleteLeftChildren(nodeDef, net, before);
    updateActiveChildren(nodeDef, net);
    return nodeDef->getNodeID();
}

} // namespace

// Reads the grid from the node-specific attribute and returns false, leaving outGrid untouched,
// unless the type matches, both value arrays exist and each slot has a child. The arrays are not
// copied: outGrid points into the definition's data and must not outlive it.
bool getBlendNxMGrid(const NodeDef* nodeDef, BlendNxMGrid& outGrid)
{
    const AttribData* def = nodeDef->getAttribData(ATTRIB_SEMANTIC_NODE_SPECIFIC_DEF, 0);
    if (!def || def->m_typeID != ATTRIB_TYPE_BLEND_NXM_DEF)
        return false;
    const uint8_t* bytes = def->bytes();
    uint16_t a, b;
    std::memcpy(&a, bytes + 24, sizeof(a));
    std::memcpy(&b, bytes + 26, sizeof(b));
    const auto* x = reinterpret_cast<const QMP::OffsetPtr<float>*>(bytes + 16)->get();
    const auto* y = reinterpret_cast<const QMP::OffsetPtr<float>*>(bytes + 20)->get();
    // Both sides need at least two entries, or there would be no cell and the index arithmetic of
    // the searches would leave the grid. The product is formed in 32 bits, as two 16-bit counts
    // can exceed 65535.
    if (a < 2 || b < 2 || !x || !y || uint32_t(a) * b > nodeDef->getNumChildNodes())
        return false;
    outGrid = {x, y, a, b};
    return true;
}

// Finds the cell around (x, y) and the weights within it. Slot k is row * B + column; x rises from
// row to row and y from column to column. For a 3 by 3 grid with values 0, 1, 2 on both axes, x =
// 1.25 and y = 0.5 give corners 3, 4, 6, 7 with W1 = 0.5 and W2 = 0.25. Outside the grid the
// nearest border cell is used with a weight held at its end.
void computeBlendNxMWeights(const BlendNxMGrid& grid, float xIn, float yIn, BlendNxMCell& cell)
{
    const float x = sane(xIn);
    const float y = sane(yIn);
    const float* X = grid.x;
    const float* Y = grid.y;
    const uint32_t B = grid.b;
    const uint32_t N = uint32_t(grid.a) * B;
    cell.w1 = 0.0f;
    cell.w2 = 0.0f;
    // The limits are inclusive, so the later branches can rely on x or y lying strictly inside
    // whenever its two flags are false. That is why their searches start at the second row or
    // column.
    const bool xLow = x <= X[0];
    const bool xHigh = x >= X[N - 1];
    const bool yLow = y <= Y[0];
    const bool yHigh = y >= Y[N - 1];
    if (xLow && yLow)
    {
        setCorners(cell, 0, 1, B, B + 1, N);
    }
    else if (xHigh && yHigh)
    {
        // The last cell with both weights at 1 plays corner 3, the last slot. The other two corner
        // cases work the same way: W2 alone at 1 selects corner 2, W1 alone at 1 selects corner 1.
        setCorners(cell, N - B - 2, N - B - 1, N - 2, N - 1, N);
        cell.w1 = 1.0f;
        cell.w2 = 1.0f;
    }
    else if (xHigh && yLow)
    {
        setCorners(cell, N - 2 * B, N - 2 * B + 1, N - B, N - B + 1, N);
        cell.w2 = 1.0f;
    }
    else if (xLow && yHigh)
    {
        setCorners(cell, B - 2, B - 1, 2 * B - 2, 2 * B - 1, N);
        cell.w1 = 1.0f;
    }
    else if (xLow)
    {
        // Only y matters below the x range. W2 stays 0, which keeps the result on the first row
        // although the second row's corners are set as well.
        const uint32_t j = firstIndex(1, N, 1, [&](uint32_t i) { return y <= Y[i]; });
        if (j < N)
        {
            setCorners(cell, j - 1, j, B + j - 1, B + j, N);
            cell.w1 = frac(Y, j - 1, j, y);
        }
    }
    else if (yLow)
    {
        const uint32_t m = firstIndex(B, N - 1, 1, [&](uint32_t i) { return x <= X[i]; });
        if (m < N - 1)
        {
            setCorners(cell, m - B, m - B + 1, m, m + 1, N);
            cell.w2 = frac(X, m - B, m + 1, x);
        }
    }
    else if (yHigh)
    {
        // Steps by B down the last column, so m - B is the same column one row earlier. In the 3
        // by 3 example x = 0.5 stops at m = 5: corners 1, 2, 4, 5 with W2 = 0.5.
        const uint32_t m = firstIndex(2 * B - 1, N, B, [&](uint32_t i) { return x <= X[i]; });
        if (m < N)
        {
            setCorners(cell, m - B - 1, m - B, m - 1, m, N);
            cell.w1 = 1.0f;
            cell.w2 = frac(X, m - B, m, x);
        }
    }
    else if (xHigh)
    {
        // Searches the last row only; W2 = 1 then keeps the result on corners 2 and 3, which lie
        // in that row.
        const uint32_t m = firstIndex(N - B + 1, N, 1, [&](uint32_t i) { return y <= Y[i]; });
        if (m < N)
        {
            setCorners(cell, m - B - 1, m - B, m - 1, m, N);
            cell.w1 = frac(Y, m - 1, m, y);
            cell.w2 = 1.0f;
        }
    }
    else
    {
        // Index i is the upper column of a candidate cell, and B + i - 1 its lower column one row
        // on. Where columns share their y, a row's first slot cannot match, because y is already
        // above Y[0]; so a cell never straddles two rows.
        const uint32_t j =
            firstIndex(1, N - B, 1, [&](uint32_t i) { return x <= X[B + i - 1] && y <= Y[i]; });
        if (j < N - B)
        {
            setCorners(cell, j - 1, j, B + j - 1, B + j, N);
            cell.w1 = frac(Y, j - 1, j, y);
            cell.w2 = frac(X, j - 1, B + j, x);
        }
    }
}

// Finds the same position as computeBlendNxMWeights but names as few distinct slots as it can: one
// at a grid corner or exactly on a border value, two elsewhere on a border, four inside. Fewer
// distinct slots mean fewer children kept active by updateNxM.
void computeBlendNxMWeightsOpt(const BlendNxMGrid& grid, float xIn, float yIn, BlendNxMCell& cell)
{
    const float x = sane(xIn);
    const float y = sane(yIn);
    const float* X = grid.x;
    const float* Y = grid.y;
    const uint32_t B = grid.b;
    const uint32_t N = uint32_t(grid.a) * B;
    cell.w1 = 0.0f;
    cell.w2 = 0.0f;
    const bool xLow = x <= X[0];
    const bool xHigh = x >= X[N - 1];
    const bool yLow = y <= Y[0];
    const bool yHigh = y >= Y[N - 1];
    if (xLow && yLow)
        return setSingle(cell, 0, N);
    if (xHigh && yHigh)
        return setSingle(cell, N - 1, N);
    if (xHigh && yLow)
        return setSingle(cell, N - B, N);
    if (xLow && yHigh)
        return setSingle(cell, B - 1, N);
    if (xLow)
    {
        // An exact hit on a border value needs one source. With y values 0, 1, 2, y = 1 gives slot
        // 1 alone.
        const uint32_t e = firstIndex(0, B - 1, 1, [&](uint32_t i) { return y == Y[i]; });
        if (e < B - 1)
            return setSingle(cell, e, N);
        const uint32_t j = firstIndex(1, B, 1, [&](uint32_t i) { return y <= Y[i]; });
        if (j < B)
        {
            // Stored as (p, p, q, q), so W1 here is the fraction between entries 0 and 2, not 0
            // and 1 as in a full cell. With y = 1.5 the corners are 1, 1, 2, 2 and W1 = 0.5.
            setCorners(cell, j - 1, j - 1, j, j, N);
            cell.w1 = frac(Y, j - 1, j, y);
        }
        return;
    }
    if (xHigh)
    {
        const uint32_t e = firstIndex(N - B, N, 1, [&](uint32_t i) { return y == Y[i]; });
        if (e < N)
            return setSingle(cell, e, N);
        const uint32_t m = firstIndex(N - B + 1, N, 1, [&](uint32_t i) { return y <= Y[i]; });
        if (m < N)
        {
            setCorners(cell, m - 1, m - 1, m, m, N);
            cell.w1 = frac(Y, m - 1, m, y);
            cell.w2 = 1.0f;
        }
        return;
    }
    if (yLow)
    {
        // Steps by B through the first column, since along this border only x changes.
        const uint32_t e = firstIndex(B, N, B, [&](uint32_t i) { return x == X[i]; });
        if (e < N)
            return setSingle(cell, e, N);
        const uint32_t m = firstIndex(B, N - 1, 1, [&](uint32_t i) { return x <= X[i]; });
        if (m < N - 1)
        {
            // The two sources are one row apart, so the fraction goes into W2. In the 3 by 3
            // example x = 0.5 gives corners 0, 0, 3, 3 and W2 = 0.5.
            setCorners(cell, m - B, m - B, m, m, N);
            cell.w2 = frac(X, m - B, m, x);
        }
        return;
    }
    if (yHigh)
    {
        // The same search along the last column, whose slots are B - 1, 2B - 1 and so on.
        const uint32_t e = firstIndex(B - 1, N, B, [&](uint32_t i) { return x == X[i]; });
        if (e < N)
            return setSingle(cell, e, N);
        const uint32_t m = firstIndex(2 * B - 1, N, B, [&](uint32_t i) { return x <= X[i]; });
        if (m < N)
        {
            setCorners(cell, m - B, m - B, m, m, N);
            cell.w1 = 1.0f;
            cell.w2 = frac(X, m - B, m, x);
        }
        return;
    }
    // Strictly inside the grid nothing collapses, even when a control value equals a grid value
    // exactly; the general search resets the weights and fills all four corners.
    computeBlendNxMWeights(grid, x, y, cell);
}

// Relies on the shapes the collapsing search makes: (p, p, p, p), (p, p, q, q) or a full cell. It
// compares node IDs rather than slots; for one source the caller takes entry 0.
uint32_t countBlendNxMActiveSources(const uint16_t entries[4])
{
    if (entries[0] != entries[1])
        return 4;
    if (entries[2] == entries[3] && entries[2] != entries[0])
        return 2;
    return 1;
}

namespace {

// The trajectory-and-transforms names say the opposite of what their tasks do:
// ...InterpTraj queues task 35 (the trajectory slerped by the four-source
// rule) and ...SlerpTraj task 34 (the trajectory as the transforms blended
// it). Authored networks were tuned against this mapping, so it stays.
const NamedQueuingFn kQueuingFns[] = {
    {"nodeBlend2x2QueueBlendTransformBuffsInterpAttInterpPos", queueFourSources<k2, 29, kTB>},
    {"nodeBlend2x2QueueSampledEventsBuffers", queueGridSampledEvents<k2>},
    {"nodeBlend2x2QueueTrajectoryDeltaTransformInterpAttInterpPos", queueFourSources<k2, 32, kTD>},
    {"nodeBlend2x2QueueTrajectoryDeltaTransformInterpAttSlerpPos", queueFourSources<k2, 33, kTD>},
    {"nodeBlend2x2QueueTrajectoryDeltaAndTransformsInterpPosInterpAttInterpTraj", queueFourSources<k2, 35, kTDTB>},
    {"nodeBlend2x2QueueTrajectoryDeltaAndTransformsInterpPosInterpAttSlerpTraj", queueFourSources<k2, 34, kTDTB>},
    {"nodeBlend2x2SyncEventsQueueSyncEventTrack", queueSyncEventTrack<k2>},
    {"nodeBlend2x2SyncEventsQueueBlend2x2DurationEventTrackSets", queueDurationEventTrackSets<k2>},
    {"nodeBlend2x2SyncEventsQueueSampledEventsBuffers", queueSyncEventsSampledEvents<k2>},
    {"nodeBlendNXMQueueBlendTransformBuffsInterpAttInterpPos", queueFourSources<kN, 29, kTB>},
    {"nodeBlendNXMQueueSampledEventsBuffers", queueGridSampledEvents<kN>},
    {"nodeBlendNXMQueueTrajectoryDeltaTransformInterpAttInterpPos", queueFourSources<kN, 32, kTD>},
    {"nodeBlendNXMQueueTrajectoryDeltaTransformInterpAttSlerpPos", queueFourSources<kN, 33, kTD>},
    {"nodeBlendNXMQueueTrajectoryDeltaAndTransformsInterpTraj", queueFourSources<kN, 35, kTDTB>},
    {"nodeBlendNXMQueueTrajectoryDeltaAndTransformsSlerpTraj", queueFourSources<kN, 34, kTDTB>},
    {"nodeBlendNXMSyncEventsQueueSyncEventTrack", queueSyncEventTrack<kN>},
    {"nodeBlendNXMSyncEventsQueueBlend2x2DurationEventTrackSets", queueDurationEventTrackSets<kN>},
    {"nodeBlendNXMSyncEventsQueueSampledEventsBuffers", queueSyncEventsSampledEvents<kN>},
    {"nodeBlendNXMOptQueueBlendTransformBuffsInterpAttInterpPos",
     queueOpt<queueFourSources<kN, 29, kTB>, queueTwoSources<27, kTB, kAnySet>>},
    {"nodeBlendNXMOptQueueTrajectoryDeltaTransformInterpAttInterpPos",
     queueOpt<queueFourSources<kN, 32, kTD>, queueTwoSources<86, kTD, kAnySet>>},
    {"nodeBlendNXMOptQueueTrajectoryDeltaTransformInterpAttSlerpPos",
     queueOpt<queueFourSources<kN, 33, kTD>, queueTwoSources<87, kTD, kAnySet>>},
    {"nodeBlendNXMOptQueueTrajectoryDeltaAndTransformsInterpTraj",
     queueOpt<queueFourSources<kN, 35, kTDTB>, queueTwoSources<98, kTDTB, 0>>},
    {"nodeBlendNXMOptQueueTrajectoryDeltaAndTransformsSlerpTraj",
     queueOpt<queueFourSources<kN, 34, kTDTB>, queueTwoSources<93, kTDTB, 0>>},
    {"nodeBlendNXMOptSyncEventsQueueSyncEventTrack", queueOpt<queueSyncEventTrack<kN>, queueTwoSourceSyncEventTrack>},
};

} // namespace

// The span views an array with static storage, so it stays valid for the whole run and the caller
// owns nothing.
std::span<const NamedQueuingFn> blend2x2QueuingFns()
{
    return kQueuingFns;
}

// Keeps all four children active whatever the weights are, and hands a playback initialisation
// down on activation.
uint16_t nodeBlend2x2UpdateConnections(NodeDef* nodeDef, Network* net)
{
    return update2x2(nodeDef, net, true);
}

// Differs only in handing no playback position down.
uint16_t nodeBlend2x2SyncEventsUpdateConnections(NodeDef* nodeDef, Network* net)
{
    return update2x2(nodeDef, net, false);
}

uint16_t nodeBlendNXMUpdateConnections(NodeDef* nodeDef, Network* net)
{
    return updateNxM(nodeDef, net, false);
}

// Uses the collapsing search, so border cells reach queueOpt with repeated entries, and children
// outside the reduced set are dropped through deleteLeftChildren.
uint16_t nodeBlendNXMUpdateConnectionsOpt(NodeDef* nodeDef, Network* net)
{
    return updateNxM(nodeDef, net, true);
}

} // namespace KR
