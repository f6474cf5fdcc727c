/*
 * Turns control values into the children a node plays and their weights, then queues the tasks
 * that blend those children. The connection updates come first: they set the active children and
 * store the weight, or an array of weights, in the node's bin under semantic 25. The queuing
 * functions read both back and bind them, with the children's outputs, to the parameters of a
 * numbered task. BlendN works on a pair of neighbours along one control parameter, and its Opt
 * forms replace the blend by a pass-through when the control value lies on a child's value.
 * BlendAll takes one control parameter per child and blends as many children as have a nonzero
 * weight.
 */
#include "Nodes/NodeBlendN.h"

#include "Nodes/NodeShare.h"
#include "Nodes/internal/BlendNodeCommon.h"
#include "QMP/FastHeapAllocator.h"

#include <cmath>

namespace KR {

namespace {

using namespace blendnode;

// One tolerance serves three tests: a fraction this near 0 or 1 counts as the end, neighbouring
// values closer than this have no gap to divide by, and a control value this near a child's value
// selects that child. It is absolute, so it does not scale with the spacing of the values.
constexpr float kThreshold = 1e-4f;
constexpr uint16_t kWeight = ATTRIB_SEMANTIC_CP_FLOAT; // 25

constexpr uint16_t kTB = ATTRIB_SEMANTIC_TRANSFORM_BUFFER;
constexpr uint16_t kTD = ATTRIB_SEMANTIC_TRAJECTORY_DELTA_TRANSFORM;
constexpr uint16_t kTDTB = ATTRIB_SEMANTIC_TRAJECTORY_DELTA_TRANSFORM_BUFFER;
constexpr uint16_t kEvents = ATTRIB_SEMANTIC_SAMPLED_EVENTS_BUFFER;
constexpr uint16_t kTrack = ATTRIB_SEMANTIC_SYNC_EVENT_TRACK;
constexpr uint16_t kDurations = ATTRIB_SEMANTIC_DURATION_EVENT_TRACK_SET;

// The definition's child values (semantic 32), when there are at least two.
const AttribDataFloatArray* childValues(const NodeDef* nodeDef)
{
    // Despite the semantic's name these are not blend weights: they are compared with control
    // parameter 0, so each is the position at which a child plays alone. Fewer than two values
    // cannot form a pair, and callers get null as if there were none.
    const auto* values =
        static_cast<const AttribDataFloatArray*>(nodeDef->getAttribData(ATTRIB_SEMANTIC_CHILD_NODE_WEIGHTS, 0));
    return values && values->m_numValues >= 2 ? values : nullptr;
}

// The blend-weight input; the sync-events forms address it to the node itself.
void blendWeightInput(Task* task, Network* net, uint32_t index, uint16_t nodeID, uint16_t target)
{
    // The lookup below must use the same semantic, node, target and frame as the init. The
    // connection update has to have stored the weight for the current frame before a queuing
    // function gets here, otherwise no entry is found and the assert fires.
    TaskParameter* param = &task->m_params[index];
    const uint32_t frame = net->getCurrentFrameNo();
    param->init(kWeight, nodeID, target, kFlagsBoundInput, frame, kAnySet, 0);
    if (NodeBinEntry* entry = net->getAttribDataNodeBinEntry(kWeight, nodeID, target, frame))
        param->m_attribDataHandle = entry->m_attribDataHandle;
    QMP_ASSERT(param->m_attribDataHandle.m_attribData, "node %u has no blend weight this frame", nodeID);
}

// ---- BlendN ----

template <uint32_t TaskID, uint16_t Semantic>
Task* queueBlendN(NodeDef* nodeDef, TaskQueue* queue, Network* net, Task* dependentTask,
                  TaskParameter* dependentParameter)
{
    const uint16_t nodeID = nodeDef->getNodeID();
    // The count is the number of parameters bound below: the output at 0, the two active children
    // at 1 and 2, the weight at 3. Child order matters, since a weight of 0 means active child 0
    // and 1 means active child 1.
    Task* task = queue->createTask(TaskID, nodeID, 4, dependentTask, dependentParameter);
    if (!task)
        return nullptr;
    frameOutput(task, net, 0, nodeID, Semantic);
    dependentInput(task, net, 1, Semantic, net->getActiveChildNodeID(nodeID, 0), kAnySet);
    dependentInput(task, net, 2, Semantic, net->getActiveChildNodeID(nodeID, 1), kAnySet);
    blendWeightInput(task, net, 3, nodeID, kAnyTarget);
    return task;
}

// The two active children's sampled events blended by the fraction between
// them; at either end of it the other child contributes nothing to the
// blend, and its events do not fire: the child that plays is passed through.
Task* queueBlendNSampledEvents(NodeDef* nodeDef, TaskQueue* queue, Network* net, Task* dependentTask,
                               TaskParameter* dependentParameter)
{
    const uint16_t nodeID = nodeDef->getNodeID();
    const NodeBinEntry* entry = net->getAttribDataNodeBinEntry(kWeight, nodeID, kAnyTarget, net->getCurrentFrameNo());
    const AttribData* attrib = entry ? entry->m_attribDataHandle.m_attribData : nullptr;
    const auto* weight = attrib && attrib->m_typeID == ATTRIB_TYPE_FLOAT ? static_cast<const AttribDataFloat*>(attrib)
                                                                        : nullptr;
    // Without a readable float weight or a second active child the end test cannot be made, and
    // the blend task is queued as usual.
    if (weight && net->getNumActiveChildren(nodeID) >= 2)
    {
        const float w = weight->m_value;
        uint16_t pass = kInvalidNodeID;
        // Written as a negated comparison so that a NaN weight also takes child 0. With w =
        // 0.00005 child 0 is passed through; with w = 0.99995 the remainder 0.00005 is below the
        // threshold and child 1 is; with w = 0.5 neither applies and task 79 blends both.
        if (!(w >= kThreshold))
            pass = net->getActiveChildNodeID(nodeID, 0);
        else if (1.0f - w < kThreshold)
            pass = net->getActiveChildNodeID(nodeID, 1);
        if (pass != kInvalidNodeID)
            return queuePassThroughFromChildNode(pass, nodeDef, queue, net, dependentTask, dependentParameter);
    }
    return queueBlendN<79, kEvents>(nodeDef, queue, net, dependentTask, dependentParameter);
}

Task* queueBlendNSyncEventTrack(NodeDef* nodeDef, TaskQueue* queue, Network* net, Task* dependentTask,
                                TaskParameter* dependentParameter)
{
    const uint16_t nodeID = nodeDef->getNodeID();
    Task* task = queue->createTask(124, nodeID, 6, dependentTask, dependentParameter);
    if (!task)
        return nullptr;
    // The track is a persistent output, unlike the per-frame outputs of the other blends.
    persistentOutput(task, net, 0, nodeID, kTrack);
    // Tracks are requested for the node's own animation set, where the other child inputs here
    // accept any set.
    const uint16_t animSet = nodeAnimSet(net, nodeID);
    dependentInput(task, net, 1, kTrack, net->getActiveChildNodeID(nodeID, 0), animSet);
    dependentInput(task, net, 2, kTrack, net->getActiveChildNodeID(nodeID, 1), animSet);
    definitionInput(task, 3, nodeDef, ATTRIB_SEMANTIC_START_SYNC_EVENT_INDEX, 0);
    // The weight is addressed to the node itself here, not to any target as in queueBlendN.
    blendWeightInput(task, net, 4, nodeID, nodeID);
    playbackPosInitInput(task, net, 5, nodeID);
    return task;
}

Task* queueBlendNDurationEventTrackSets(NodeDef* nodeDef, TaskQueue* queue, Network* net, Task* dependentTask,
                                       TaskParameter* dependentParameter)
{
    const uint16_t nodeID = nodeDef->getNodeID();
    Task* task = queue->createTask(81, nodeID, 8, dependentTask, dependentParameter);
    if (!task)
        return nullptr;
    frameOutput(task, net, 0, nodeID, kDurations);
    dependentInput(task, net, 1, kDurations, net->getActiveChildNodeID(nodeID, 0), kAnySet);
    dependentInput(task, net, 2, kDurations, net->getActiveChildNodeID(nodeID, 1), kAnySet);
    // This input comes from the node itself, not from a child: the sync-events form generates its
    // own track, so the children's durations are combined against the blended track.
    dependentInput(task, net, 3, kTrack, nodeID, kAnySet);
    blendWeightInput(task, net, 4, nodeID, nodeID);
    definitionInput(task, 5, nodeDef, ATTRIB_SEMANTIC_DURATION_EVENT_MATCHING_OP, 0);
    definitionInput(task, 6, nodeDef, ATTRIB_SEMANTIC_LOOP, 0);
    // Bound only when the node keeps such an attribute (a BlendN node does not).
    TaskParameter* param = &task->m_params[7];
    param->init(ATTRIB_SEMANTIC_CP_UINT, nodeID, kAnyTarget, kFlagsOptionalInput, kValidAllFrames, kAnySet, 0);
    if (NodeBinEntry* entry = net->getAttribDataNodeBinEntry(ATTRIB_SEMANTIC_CP_UINT, nodeID, kAnyTarget,
                                                             kValidAllFrames))
        param->m_attribDataHandle = entry->m_attribDataHandle;
    return task;
}

Task* queueBlendNSyncEventsSampledEvents(NodeDef* nodeDef, TaskQueue* queue, Network* net, Task* dependentTask,
                                         TaskParameter* dependentParameter)
{
    const uint16_t nodeID = nodeDef->getNodeID();
    const bool driven = parentGeneratesSyncEventPos(nodeDef, net);
    // When the parent generates the sync event position, the plain four-parameter blend is enough.
    // Otherwise task 80 also needs the node's own durations, track and fraction, which makes eight
    // parameters. The task number, the count and the branch below must change together.
    Task* task = queue->createTask(driven ? 79 : 80, nodeID, driven ? 4 : 8, dependentTask, dependentParameter);
    if (!task)
        return nullptr;
    frameOutput(task, net, 0, nodeID, kEvents);
    dependentInput(task, net, 1, kEvents, net->getActiveChildNodeID(nodeID, 0), kAnySet);
    dependentInput(task, net, 2, kEvents, net->getActiveChildNodeID(nodeID, 1), kAnySet);
    if (driven)
    {
        blendWeightInput(task, net, 3, nodeID, nodeID);
        return task;
    }
    // These three are outputs of this same node; nodeBlendNSyncEventsFindGeneratingNodeForSemantic
    // names the node as the source of each.
    dependentInput(task, net, 3, kDurations, nodeID, kAnySet);
    dependentInput(task, net, 4, kTrack, nodeID, kAnySet);
    dependentInput(task, net, 5, ATTRIB_SEMANTIC_FRACTION_POS, nodeID, kAnySet);
    blendWeightInput(task, net, 6, nodeID, nodeID);
    definitionInput(task, 7, nodeDef, ATTRIB_SEMANTIC_LOOP, 0);
    return task;
}

// Wraps a full queuing function: the pass-through is tried first, and Full runs only when
// getBlendNOptActiveChild finds no child the control value lies on. Full is a template argument,
// so each wrapped form is a distinct function with the signature the table needs.
template <QueueAttrTaskFn Full>
Task* queueBlendNOpt(NodeDef* nodeDef, TaskQueue* queue, Network* net, Task* dependentTask,
                     TaskParameter* dependentParameter)
{
    const uint16_t pass = getBlendNOptActiveChild(nodeDef, net);
    if (pass != kInvalidNodeID)
        return queuePassThroughFromChildNode(pass, nodeDef, queue, net, dependentTask, dependentParameter);
    return Full(nodeDef, queue, net, dependentTask, dependentParameter);
}

// ---- BlendAll ----

enum class Single
{
    // A lone active child is passed through and no blend task is created for it.
    PassThrough,
    // The blend task is queued whatever the number of active children, one included.
    Blend,
};

// With exactly one active child, that child passed through; otherwise null
// and nothing queued.
Task* passSingleChild(NodeDef* nodeDef, TaskQueue* queue, Network* net, Task* dependentTask,
                      TaskParameter* dependentParameter, bool* outPassed)
{
    const uint16_t nodeID = nodeDef->getNodeID();
    *outPassed = false;
    // The flag is separate from the returned task because null has two meanings: no single child
    // to pass, or a pass-through that yielded no task. In the second case the flag is true and
    // callers return the null instead of queuing a blend.
    if (net->getNumActiveChildren(nodeID) != 1 || net->getActiveChildNodeID(nodeID, 0) == kInvalidNodeID)
        return nullptr;
    *outPassed = true;
    return queuePassThroughFromChildNode(net->getActiveChildNodeID(nodeID, 0), nodeDef, queue, net, dependentTask,
                                         dependentParameter);
}

template <uint32_t TaskID, uint16_t Semantic, Single S>
Task* queueBlendAll(NodeDef* nodeDef, TaskQueue* queue, Network* net, Task* dependentTask,
                    TaskParameter* dependentParameter)
{
    if constexpr (S == Single::PassThrough)
    {
        bool passed;
        Task* pass = passSingleChild(nodeDef, queue, net, dependentTask, dependentParameter, &passed);
        if (passed)
            return pass;
    }
    const uint16_t nodeID = nodeDef->getNodeID();
    const uint16_t k = net->getNumActiveChildren(nodeID);
    // The parameter count follows the active children: with k = 3 there are five, the output at 0,
    // the children at 1 to 3 and the weight array at 4. Children are bound in active order because
    // element c of the weight array belongs to active child c.
    Task* task = queue->createTask(TaskID, nodeID, k + 2u, dependentTask, dependentParameter);
    if (!task)
        return nullptr;
    frameOutput(task, net, 0, nodeID, Semantic);
    for (uint16_t c = 0; c < k; ++c)
        dependentInput(task, net, 1 + c, Semantic, net->getActiveChildNodeID(nodeID, c), kAnySet);
    blendWeightInput(task, net, k + 1u, nodeID, kAnyTarget);
    return task;
}

Task* queueBlendAllSyncEventTrack(NodeDef* nodeDef, TaskQueue* queue, Network* net, Task* dependentTask,
                                  TaskParameter* dependentParameter)
{
    bool passed;
    Task* pass = passSingleChild(nodeDef, queue, net, dependentTask, dependentParameter, &passed);
    if (passed)
        return pass;
    const uint16_t nodeID = nodeDef->getNodeID();
    const uint16_t k = net->getNumActiveChildren(nodeID);
    // Four parameters surround the children. With k = 2 the count is 6: output 0, start index 1,
    // children 2 and 3, weights 4, initial playback position 5.
    Task* task = queue->createTask(46, nodeID, k + 4u, dependentTask, dependentParameter);
    if (!task)
        return nullptr;
    persistentOutput(task, net, 0, nodeID, kTrack);
    definitionInput(task, 1, nodeDef, ATTRIB_SEMANTIC_START_SYNC_EVENT_INDEX, 0);
    const uint16_t animSet = nodeAnimSet(net, nodeID);
    for (uint16_t c = 0; c < k; ++c)
        dependentInput(task, net, 2 + c, kTrack, net->getActiveChildNodeID(nodeID, c), animSet);
    blendWeightInput(task, net, k + 2u, nodeID, kAnyTarget);
    playbackPosInitInput(task, net, k + 3u, nodeID);
    return task;
}

Task* queueBlendAllDurationEventTrackSets(NodeDef* nodeDef, TaskQueue* queue, Network* net, Task* dependentTask,
                                         TaskParameter* dependentParameter)
{
    bool passed;
    Task* pass = passSingleChild(nodeDef, queue, net, dependentTask, dependentParameter, &passed);
    if (passed)
        return pass;
    const uint16_t nodeID = nodeDef->getNodeID();
    const uint16_t k = net->getNumActiveChildren(nodeID);
    // Five parameters surround the children, which start at index 4. With k = 2 they take 4 and 5,
    // and the weights take 6, the last of seven.
    Task* task = queue->createTask(45, nodeID, k + 5u, dependentTask, dependentParameter);
    if (!task)
        return nullptr;
    frameOutput(task, net, 0, nodeID, kDurations);
    dependentInput(task, net, 1, kTrack, nodeID, kAnySet);
    definitionInput(task, 2, nodeDef, ATTRIB_SEMANTIC_DURATION_EVENT_MATCHING_OP, 0);
    definitionInput(task, 3, nodeDef, ATTRIB_SEMANTIC_LOOP, 0);
    for (uint16_t c = 0; c < k; ++c)
        dependentInput(task, net, 4 + c, kDurations, net->getActiveChildNodeID(nodeID, c), kAnySet);
    blendWeightInput(task, net, k + 4u, nodeID, kAnyTarget);
    return task;
}

Task* queueBlendAllSyncEventsSampledEvents(NodeDef* nodeDef, TaskQueue* queue, Network* net, Task* dependentTask,
                                           TaskParameter* dependentParameter)
{
    bool passed;
    Task* pass = passSingleChild(nodeDef, queue, net, dependentTask, dependentParameter, &passed);
    if (passed)
        return pass;
    // The single-child case has been dealt with above, so Single::Blend avoids testing for it
    // again. A parent that generates the sync event position makes the durations, track and
    // fraction inputs of task 40 unnecessary.
    if (parentGeneratesSyncEventPos(nodeDef, net))
        return queueBlendAll<39, kEvents, Single::Blend>(nodeDef, queue, net, dependentTask, dependentParameter);
    const uint16_t nodeID = nodeDef->getNodeID();
    const uint16_t k = net->getNumActiveChildren(nodeID);
    // Six parameters surround the children, which start at index 5. With k = 2 they take 5 and 6,
    // and the weights take 7, the last of eight.
    Task* task = queue->createTask(40, nodeID, k + 6u, dependentTask, dependentParameter);
    if (!task)
        return nullptr;
    frameOutput(task, net, 0, nodeID, kEvents);
    dependentInput(task, net, 1, kDurations, nodeID, kAnySet);
    dependentInput(task, net, 2, kTrack, nodeID, kAnySet);
    dependentInput(task, net, 3, ATTRIB_SEMANTIC_FRACTION_POS, nodeID, kAnySet);
    definitionInput(task, 4, nodeDef, ATTRIB_SEMANTIC_LOOP, 0);
    for (uint16_t c = 0; c < k; ++c)
        dependentInput(task, net, 5 + c, kEvents, net->getActiveChildNodeID(nodeID, c), kAnySet);
    blendWeightInput(task, net, k + 5u, nodeID, kAnyTarget);
    return task;
}

} // namespace

// Finds the neighbouring values around the control value and the fraction between them. The row
// may rise or fall, but must keep one direction, since the search stops at the first value that is
// not passed. For {0, 1, 3} and x = 2 the result is children 1 and 2 with weight (2 - 1) / 2 =
// 0.5.
BlendNBracket findBlendNBracket(float xIn, const float* v, uint32_t m, bool wrap)
{
    QMP_ASSERT(m >= 2, "a BlendN node needs at least two values, not %u", m);
    // A NaN is the only value unequal to itself; it is replaced by 0 so that the comparisons below
    // stay meaningful.
    const float x = xIn == xIn ? xIn : 0.0f;
    // Multiplying by the sign makes a falling row look like a rising one. For {3, 1, 0} and x = 2
    // the test value is -2 against -3, -1, 0: it stops at index 1, and the fraction is -(2 - 3) /
    // 2 = 0.5 between children 0 and 1.
    const float s = v[m - 1] - v[0] < 0.0f ? -1.0f : 1.0f;
    const float e = s * x;
    BlendNBracket b;
    if (e < s * v[0])
    {
        // Before the first value the weight is held at 0, so there is no extrapolation; two
        // children are still named, because the blend tasks take a pair.
        b = {0.0f, 0, 1};
    }
    else if (e > s * v[m - 1])
    {
        // Past the last value the weight is held at 1 on the last pair.
        b = {1.0f, static_cast<uint16_t>(m - 2), static_cast<uint16_t>(m - 1)};
    }
    else
    {
        // The search starts at index 1 so that a lower neighbour always exists. A control value
        // equal to v[i] ends the search there with fraction 1, except that one equal to v[0] gives
        // pair 0 and 1 with fraction 0.
        uint32_t i1 = m - 1;
        for (uint32_t i = 1; i < m; ++i)
            if (e <= s * v[i])
            {
                i1 = i;
                break;
            }
        const uint32_t i0 = i1 - 1;
        const float h = s * (v[i1] - v[i0]);
        // Equal or nearly equal neighbours would make the division blow up, so such a pair takes
        // its lower child with weight 0.
        b = {h < kThreshold ? 0.0f : s * (x - v[i0]) / h, static_cast<uint16_t>(i0), static_cast<uint16_t>(i1)};
    }
    // On a wrapping row the last value belongs to child 0, not to a child of its own. Only the
    // upper index can be the last one, so the lower index never needs changing.
    if (wrap && b.i1 == m - 1)
        b.i1 = 0;
    return b;
}

// Returns the active child whose value the control value lies on, or kInvalidNodeID when a blend
// is needed. It works from the active children, so the connection update must already have chosen
// this frame's pair.
uint16_t getBlendNOptActiveChild(const NodeDef* nodeDef, Network* net)
{
    const AttribDataFloatArray* values = childValues(nodeDef);
    const uint16_t nodeID = nodeDef->getNodeID();
    const uint16_t n = nodeDef->getNumChildNodes();
    if (!values || n < 2 || net->getNumActiveChildren(nodeID) < 2)
        return kInvalidNodeID;
    const float x = currentControlValue(nodeDef, net, 0);
    const float* v = values->values<float>();
    const uint16_t active0 = net->getActiveChildNodeID(nodeID, 0);
    // The search covers children 0 to n - 2. If none is active child 0, the last child is assumed,
    // which is the lower end of a pair that wraps. With four children and five values, i = 3 then
    // compares the control value with v[3] and v[4], the latter standing for child 0.
    uint16_t i = static_cast<uint16_t>(n - 1);
    for (uint16_t s = 0; s + 2 <= n; ++s)
        if (nodeDef->getChildNodeID(s) == active0)
        {
            i = s;
            break;
        }
    // The value after child i: v[N] stands for child 0 on a wrapping row.
    if (i + 1u >= values->m_numValues)
        return kInvalidNodeID;
    const float d0 = std::fabs(x - v[i]);
    const float d1 = std::fabs(v[i + 1] - x);
    // Only the nearer value is tested, and a tie goes to active child 1. A control value well
    // outside the row is near neither, so the full blend is queued with the weight held at 0 or 1.
    if (d0 < d1)
        return d0 < kThreshold ? active0 : kInvalidNodeID;
    return d1 < kThreshold ? net->getActiveChildNodeID(nodeID, 1) : kInvalidNodeID;
}

namespace {

// Functions are found by these strings, so renaming an entry breaks whatever asks for the old
// name. Each BlendNOpt entry wraps the same function and task number as its BlendN counterpart; a
// change of task has to be made in both.
const NamedQueuingFn kQueuingFns[] = {
    {"nodeBlendNQueueBlend2TransformBuffsInterpAttInterpPos", queueBlendN<27, kTB>},
    {"nodeBlendNQueueSampledEventsBuffers", queueBlendNSampledEvents},
    {"nodeBlendNQueueTrajectoryDeltaTransformInterpAttInterpPos", queueBlendN<86, kTD>},
    {"nodeBlendNQueueTrajectoryDeltaTransformInterpAttSlerpPos", queueBlendN<87, kTD>},
    {"nodeBlendNQueueTrajectoryDeltaAndTransformsInterpTraj", queueBlendN<98, kTDTB>},
    {"nodeBlendNQueueTrajectoryDeltaAndTransformsSlerpTraj", queueBlendN<93, kTDTB>},
    {"nodeBlendNSyncEventsQueueSyncEventTrack", queueBlendNSyncEventTrack},
    {"nodeBlendNSyncEventsQueueBlend2DurationEventTrackSets", queueBlendNDurationEventTrackSets},
    {"nodeBlendNSyncEventsQueueSampledEventsBuffers", queueBlendNSyncEventsSampledEvents},
    {"nodeBlendNOptQueueBlend2TransformBuffsInterpAttInterpPos", queueBlendNOpt<queueBlendN<27, kTB>>},
    {"nodeBlendNOptQueueTrajectoryDeltaTransformInterpAttInterpPos", queueBlendNOpt<queueBlendN<86, kTD>>},
    {"nodeBlendNOptQueueTrajectoryDeltaTransformInterpAttSlerpPos", queueBlendNOpt<queueBlendN<87, kTD>>},
    {"nodeBlendNOptQueueTrajectoryDeltaAndTransformsInterpTraj", queueBlendNOpt<queueBlendN<98, kTDTB>>},
    {"nodeBlendNOptQueueTrajectoryDeltaAndTransformsSlerpTraj", queueBlendNOpt<queueBlendN<93, kTDTB>>},
    {"nodeBlendNOptSyncEventsQueueSyncEventTrack", queueBlendNOpt<queueBlendNSyncEventTrack>},
    {"nodeBlendAllQueueBlendTransformBuffsInterpAttInterpPos", queueBlendAll<38, kTB, Single::PassThrough>},
    {"nodeBlendAllQueueSampledEventsBuffers", queueBlendAll<39, kEvents, Single::Blend>},
    {"nodeBlendAllQueueTrajectoryDeltaTransformInterpAttInterpPos", queueBlendAll<41, kTD, Single::PassThrough>},
    {"nodeBlendAllQueueTrajectoryDeltaTransformInterpAttSlerpPos", queueBlendAll<42, kTD, Single::PassThrough>},
    {"nodeBlendAllQueueTrajectoryDeltaAndTransformsSlerpTraj", queueBlendAll<43, kTDTB, Single::PassThrough>},
    {"nodeBlendAllQueueTrajectoryDeltaAndTransformsInterpTraj", queueBlendAll<44, kTDTB, Single::PassThrough>},
    {"nodeBlendAllSyncEventsQueueSyncEventTrack", queueBlendAllSyncEventTrack},
    {"nodeBlendAllSyncEventsQueueBlend2DurationEventTrackSets", queueBlendAllDurationEventTrackSets},
    {"nodeBlendAllSyncEventsQueueSampledEventsBuffers", queueBlendAllSyncEventsSampledEvents},
};

// The node answers for these semantics itself.
uint16_t answerOwn(uint16_t semantic, NodeDef* nodeDef, std::initializer_list<uint16_t> own)
{
    for (uint16_t s : own)
        if (s == semantic)
            return nodeDef->getNodeID();
    return kInvalidNodeID;
}

} // namespace

std::span<const NamedQueuingFn> blendNQueuingFns()
{
    return kQueuingFns;
}

uint16_t nodeBlendNUpdateConnections(NodeDef* nodeDef, Network* net)
{
    const uint16_t nodeID = nodeDef->getNodeID();
    const float x = updateControlValue(nodeDef, net, 0);
    // The previous children must be recorded before setActiveChildren replaces them, since
    // deleteLeftChildren needs the old list to tell which ones left.
    const ActiveChildren before = ActiveChildren::of(nodeDef, net, 2);
    const AttribDataFloatArray* values = childValues(nodeDef);
    // This default stands when the definition has no usable values: child 0 plays alone, paired
    // with child 1.
    BlendNBracket bracket{0.0f, 0, 1};
    if (values)
    {
        // Values past the one that wraps to child 0 would name children the
        // node does not have: they are not read.
        const uint32_t n = nodeDef->getNumChildNodes();
        const uint32_t m = values->m_numValues > n + 1 ? n + 1 : values->m_numValues;
        // A count of n + 1 values makes the row wrap, a count of n does not. With four children,
        // five values let the pair (3, 0) occur, while four values end at the pair (2, 3).
        if (m >= 2)
            bracket = findBlendNBracket(x, values->values<float>(), m, m != n);
    }
    storeOwnFloat(nodeDef, net, kWeight, bracket.weight);
    const uint16_t children[2] = {definitionChild(nodeDef, bracket.i0), definitionChild(nodeDef, bracket.i1)};
    setActiveChildren(nodeDef, net, children, 2);
    deleteLeftChildren(nodeDef, net, before);
    // The children are updated last, once the new pair is active and those that left have been
    // dealt with.
    updateActiveChildren(nodeDef, net);
    return nodeID;
}

// The plain form does not claim the sync event track, the durations or the fraction; a request for
// one of those gets kInvalidNodeID.
uint16_t nodeBlendNFindGeneratingNodeForSemantic(uint16_t, bool, uint16_t semantic, NodeDef* nodeDef, Network*)
{
    return answerOwn(semantic, nodeDef,
                     {ATTRIB_SEMANTIC_UPDATE_TIME_POS, kTB, kTD, kTDTB, kEvents});
}

// Besides the blended outputs this form claims the track, durations and positions, which its own
// queuing functions bind as inputs from the node itself.
uint16_t nodeBlendNSyncEventsFindGeneratingNodeForSemantic(uint16_t, bool, uint16_t semantic, NodeDef* nodeDef,
                                                           Network*)
{
    return answerOwn(semantic, nodeDef,
                     {ATTRIB_SEMANTIC_UPDATE_SYNC_EVENT_POS, ATTRIB_SEMANTIC_TIME_POS, ATTRIB_SEMANTIC_FRACTION_POS,
                      kTB, kTD, kTDTB, kTrack, kEvents, kDurations});
}

uint16_t nodeBlendAllUpdateConnections(NodeDef* nodeDef, Network* net)
{
    const uint16_t nodeID = nodeDef->getNodeID();
    const uint16_t numChildren = nodeDef->getNumChildNodes();
    QMP::MemoryAllocator* temp = net->getTempMemoryAllocator();
    // The heap position is taken before any scratch allocation so that all three lists can be
    // given back at once. With another kind of allocator the cast gives null, and both the save
    // and the restore are skipped.
    auto* heap = dynamic_cast<QMP::FastHeapAllocator*>(temp);
    uint8_t* position = heap ? heap->getCurrent() : nullptr;

    const uint16_t countBefore = net->getNumActiveChildren(nodeID);
    // The extra element in each list keeps the request above zero bytes when there are no
    // children.
    auto* before = static_cast<uint16_t*>(temp->allocate(sizeof(uint16_t) * (countBefore + 1u), 4));
    auto* values = static_cast<float*>(temp->allocate(sizeof(float) * (numChildren + 1u), 4));
    auto* active = static_cast<uint16_t*>(temp->allocate(sizeof(uint16_t) * (numChildren + 1u), 4));
    QMP_ASSERT(before && values && active, "out of frame memory in BlendAll node %u", nodeID);
    for (uint16_t c = 0; c < countBefore; ++c)
        before[c] = net->getActiveChildNodeID(nodeID, c);

    // One control parameter per child; children past the connections weigh 0.
    uint16_t count = 0;
    float sum = 0.0f;
    for (uint16_t j = 0; j < numChildren; ++j)
    {
        const float value =
            j < nodeDef->getNumInputCPConnections() ? updateControlValue(nodeDef, net, uint8_t(j)) : 0.0f;
        // An infinite weight would make every share NaN: it counts as 0.
        const float a = std::isfinite(value) ? value : 0.0f;
        // Zero weights are dropped and the rest are packed in child order, with values and active
        // sharing an index. Inputs {0, 2, 0, 6} give children 1 and 3, values {2, 6} and sum 8,
        // hence stored weights 0.25 and 0.75. Negative weights count as nonzero and are kept.
        if (a != 0.0f)
        {
            values[count] = a;
            active[count++] = nodeDef->getChildNodeID(j);
            sum += a;
        }
    }
    const bool none = count == 0;
    if (none)
    {
        // With no weight set, all children become active, and the zero sum below then gives each
        // the same share, so the node still has something to blend.
        for (uint16_t j = 0; j < numChildren; ++j)
            active[j] = nodeDef->getChildNodeID(j);
        count = numChildren;
    }
    setActiveChildren(nodeDef, net, active, count);

    NodeBinEntry* entry = ownAttribute(nodeDef, net, kWeight, [&](AttribDataHandle& h, QMP::MemoryAllocator& a) {
        // The array is sized for all the definition's children, not the active ones, so a larger
        // active set in a later frame still fits.
        AttribDataArray::create(h, a, ATTRIB_TYPE_FLOAT_ARRAY, numChildren);
        if (h.m_attribData)
            for (uint16_t j = 0; j < numChildren; ++j)
                static_cast<AttribDataArray*>(h.m_attribData)->values<float>()[j] = 0.0f;
    });
    auto* weights = static_cast<AttribDataFloatArray*>(entry->m_attribDataHandle.m_attribData);
    float* w = weights->values<float>();
    const uint32_t room = weights->m_numValues;
    // Finite weights can still overflow their sum: then every child shares
    // equally, as with a zero sum.
    if (sum == 0.0f || !std::isfinite(sum))
    {
        // For four children each element becomes 0.25. The guard on the child count avoids a
        // division by zero.
        for (uint32_t k = 0; k < room; ++k)
            w[k] = numChildren ? 1.0f / float(numChildren) : 0.0f;
    }
    else
    {
        // Element k belongs to active child k; later elements keep their values.
        for (uint16_t k = 0; k < count && k < room; ++k)
            w[k] = values[k] / sum;
    }

    const NetworkDef* def = net->getNetworkDef();
    // Deletes each child that was active and no longer is. An ID can occur more than once in the
    // old list, so earlier entries are checked as well: from {2, 5, 5} to {2}, child 5 is deleted
    // at its first entry and skipped at its second.
    for (uint16_t c = 0; c < countBefore; ++c)
    {
        const uint16_t old = before[c];
        bool stays = old == kInvalidNodeID;
        for (uint16_t a = 0; a < count && !stays; ++a)
            stays = active[a] == old;
        for (uint16_t d = 0; d < c && !stays; ++d)
            stays = before[d] == old; // deleted already
        if (!stays)
            Network::deleteNodeInstance(def->getNodeDef(old), net, nodeID, nodeID);
    }
    // The scratch lists go back before the children update, so that nothing
    // they put on the frame heap is given back with them.
    if (heap)
        heap->setCurrent(position);
    updateActiveChildren(nodeDef, net);
    return nodeID;
}

} // namespace KR
