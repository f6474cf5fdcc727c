/*
 * Queues the tasks that evaluate an animation node: playback position, event sampling, event
 * tracks and clip transforms. Each queue function creates one task, fills its parameter slots by
 * index and returns null when no task could be made; the slot order is the contract with the task
 * that later reads them. Dependent inputs link the tasks: transforms need the sample position,
 * which the position task writes after reading the parent's update. Clip sampling is dispatched
 * through Manager's animation format entries, while the variants for a precomputed or a dynamic
 * sync track share one body chosen by a bool.
 */
#include "Nodes/NodeAnimSyncEvents.h"

#include "KR/AttribDataSourceAnim.h"
#include "KR/AttribSemantics.h"
#include "KR/Manager.h"
#include "KR/Network.h"
#include "KR/NetworkDef.h"
#include "KR/NodeDef.h"
#include "KR/Task.h"
#include "KR/TaskQueue.h"
#include "Nodes/QueueParams.h"

namespace KR {

namespace {

// Task IDs.
constexpr uint32_t kTaskUpdateTimePos = 0;
constexpr uint32_t kTaskUpdateSyncEventPos = 1;
constexpr uint32_t kTaskInitSyncEventTrackFromDiscrete = 14;
constexpr uint32_t kTaskInitUnitLengthSyncEventTrack = 15;
constexpr uint32_t kTaskSampleEvents = 16;
constexpr uint32_t kTaskSampleEventsIncDurationEvents = 17;
constexpr uint32_t kTaskInitDurationSetFromSource = 18;
constexpr uint32_t kTaskInitEmptyDurationSet = 19;
constexpr uint32_t kTaskInitSampledEvents = 20;

// The node's sync event track: its definition's (precomputed) or the one the
// node builds once (dynamic).
void syncTrackInput(Task* task, Network* net, uint32_t index, const NodeDef* nodeDef, bool dynamic)
{
    const uint16_t nodeID = nodeDef->getNodeID();
    // The dynamic track is requested for all frames and for the node's own set, the same set under
    // which nodeAnimSyncEventsQueueSyncEventTrack outputs it, so the request is not tied to the
    // current frame. The two addresses must stay in step.
    if (dynamic)
        dependentInput(task, net, index, ATTRIB_SEMANTIC_SYNC_EVENT_TRACK, nodeID, kAnyTarget, kValidAllFrames,
                       nodeAnimSet(net, nodeID));
    else
        definitionInput(task, index, nodeDef, ATTRIB_SEMANTIC_SYNC_EVENT_TRACK, nodeAnimSet(net, nodeID));
}

// Queues one of two position tasks, depending on whether the node is driven by time or by sync
// event position. Both write the same five results; they differ in which update they read from the
// parent and in the order of slots 1 and 2.
Task* queueTimePos(bool dynamic, NodeDef* nodeDef, TaskQueue* queue, Network* net, Task* dependentTask,
                   TaskParameter* dependentParameter)
{
    const uint16_t nodeID = nodeDef->getNodeID();
    const bool timeDriven = isTimeDriven(nodeDef, net);
    // Slots 0 to 8 exist in both forms. The time-driven task has a tenth, slot 9, for the initial
    // playback position, hence 10 against 9; the counts must change together with the slots filled
    // below.
    Task* task = queue->createTask(timeDriven ? kTaskUpdateTimePos : kTaskUpdateSyncEventPos, nodeID,
                                   timeDriven ? 10 : 9, dependentTask, dependentParameter);
    if (!task)
        return nullptr;
    const uint32_t frame = net->getCurrentFrameNo();
    const uint16_t parent = net->getActiveParentNodeID(nodeID);
    if (timeDriven)
    {
        // The update is the parent's output aimed at this node for the current frame, so the
        // parent's position has to be settled before this task can run.
        dependentInput(task, net, 0, ATTRIB_SEMANTIC_UPDATE_TIME_POS, parent, nodeID, frame, kAnySet);
        // The sync event position is read as well as written, since it carries over from the last
        // update, whereas the time position is output only.
        persistentOutput(task, net, 1, nodeID, ATTRIB_SEMANTIC_UPDATE_SYNC_EVENT_POS, kFlagsReadWriteOutput);
        persistentOutput(task, net, 2, nodeID, ATTRIB_SEMANTIC_TIME_POS, TPARAM_FLAG_OUTPUT);
    }
    else
    {
        dependentInput(task, net, 0, ATTRIB_SEMANTIC_UPDATE_SYNC_EVENT_POS, parent, nodeID, frame, kAnySet);
        // Slots 1 and 2 are swapped compared with the time-driven form: here the time position
        // comes first and the read-write sync event position second.
        persistentOutput(task, net, 1, nodeID, ATTRIB_SEMANTIC_TIME_POS, TPARAM_FLAG_OUTPUT);
        persistentOutput(task, net, 2, nodeID, ATTRIB_SEMANTIC_UPDATE_SYNC_EVENT_POS, kFlagsReadWriteOutput);
    }
    persistentOutput(task, net, 3, nodeID, ATTRIB_SEMANTIC_ANIM_SAMPLE_POS, TPARAM_FLAG_OUTPUT);
    persistentOutput(task, net, 4, nodeID, ATTRIB_SEMANTIC_FRACTION_POS, TPARAM_FLAG_OUTPUT);
    // The looped flag gets a frame-only lifespan, unlike the persistent positions around it,
    // because it describes this update alone. The trajectory tasks ask for it with the same frame
    // number.
    task->m_params[5].init(ATTRIB_SEMANTIC_LOOPED_ON_UPDATE, nodeID, kAnyTarget, TPARAM_FLAG_OUTPUT, frame, kAnySet,
                           kLifespanFrameOnly);
    // The loop attribute is looked up in set 0 whatever set the node uses, while the source
    // animation in the next slot follows the node's set. The other tasks here that read the loop
    // attribute do the same.
    definitionInput(task, 6, nodeDef, ATTRIB_SEMANTIC_LOOP, 0);
    definitionInput(task, 7, nodeDef, ATTRIB_SEMANTIC_SOURCE_ANIM, nodeAnimSet(net, nodeID));
    syncTrackInput(task, net, 8, nodeDef, dynamic);
    if (timeDriven)
        playbackPosInitInput(task, net, 9, nodeID);
    return task;
}

// Queues the event sampling task for this frame. A time-driven node gets the form that includes
// duration events, which needs two more inputs: the duration event track set and the sync track.
Task* queueSampledEvents(bool dynamic, NodeDef* nodeDef, TaskQueue* queue, Network* net, Task* dependentTask,
                         TaskParameter* dependentParameter)
{
    const uint16_t nodeID = nodeDef->getNodeID();
    const uint16_t animSet = nodeAnimSet(net, nodeID);
    const uint32_t frame = net->getCurrentFrameNo();
    const bool timeDriven = isTimeDriven(nodeDef, net);
    Task* task = queue->createTask(timeDriven ? kTaskSampleEventsIncDurationEvents : kTaskSampleEvents, nodeID,
                                   timeDriven ? 7 : 5, dependentTask, dependentParameter);
    if (!task)
        return nullptr;
    // The output takes the animation set from the parameter that asked for it, so that the two
    // addresses agree; with no requesting parameter it is published for any set. The other frame
    // outputs here follow the same rule.
    frameOutput(task, net, 0, nodeID, ATTRIB_SEMANTIC_SAMPLED_EVENTS_BUFFER,
                dependentParameter ? dependentParameter->m_attribAddress.m_animSetIndex : kAnySet);
    if (timeDriven)
    {
        // Putting the duration set in slot 1 moves the shared inputs up by one: the event tracks
        // are in slot 2 here but slot 1 in the other form, and the loop attribute in slot 5
        // instead of 4.
        dependentInput(task, net, 1, ATTRIB_SEMANTIC_DURATION_EVENT_TRACK_SET, nodeID, kAnyTarget, kValidAllFrames,
                       animSet);
        definitionInput(task, 2, nodeDef, ATTRIB_SEMANTIC_SOURCE_EVENT_TRACKS, animSet);
        // The fraction is requested for the current frame, so the position task has to run first;
        // events sampled from an older fraction would belong to the previous update.
        dependentInput(task, net, 3, ATTRIB_SEMANTIC_FRACTION_POS, nodeID, kAnyTarget, frame, kAnySet);
        definitionInput(task, 4, nodeDef, ATTRIB_SEMANTIC_SOURCE_ANIM, animSet);
        definitionInput(task, 5, nodeDef, ATTRIB_SEMANTIC_LOOP, 0);
        syncTrackInput(task, net, 6, nodeDef, dynamic);
    }
    else
    {
        definitionInput(task, 1, nodeDef, ATTRIB_SEMANTIC_SOURCE_EVENT_TRACKS, animSet);
        dependentInput(task, net, 2, ATTRIB_SEMANTIC_FRACTION_POS, nodeID, kAnyTarget, frame, kAnySet);
        definitionInput(task, 3, nodeDef, ATTRIB_SEMANTIC_SOURCE_ANIM, animSet);
        definitionInput(task, 4, nodeDef, ATTRIB_SEMANTIC_LOOP, 0);
    }
    return task;
}

// Queues the building of the node's duration event tracks from its source event tracks. The result
// is output once under the node's set, and queueSampledEvents asks for it with that same set and
// for all frames, but only when the node is time driven.
Task* queueDurationEventsTrackSet(bool dynamic, NodeDef* nodeDef, TaskQueue* queue, Network* net,
                                  Task* dependentTask, TaskParameter* dependentParameter)
{
    const uint16_t nodeID = nodeDef->getNodeID();
    const uint16_t animSet = nodeAnimSet(net, nodeID);
    Task* task = queue->createTask(kTaskInitDurationSetFromSource, nodeID, 5, dependentTask, dependentParameter);
    if (!task)
        return nullptr;
    onceOutput(task, 0, nodeID, ATTRIB_SEMANTIC_DURATION_EVENT_TRACK_SET, animSet);
    definitionInput(task, 1, nodeDef, ATTRIB_SEMANTIC_SOURCE_EVENT_TRACKS, animSet);
    definitionInput(task, 2, nodeDef, ATTRIB_SEMANTIC_LOOP, 0);
    definitionInput(task, 3, nodeDef, ATTRIB_SEMANTIC_SOURCE_ANIM, animSet);
    syncTrackInput(task, net, 4, nodeDef, dynamic);
    return task;
}

// The node's source animation for its set when its clip is loaded, else null.
const AttribDataSourceAnim* loadedSourceAnim(const NodeDef* nodeDef, const Network* net)
{
    const AttribData* attrib =
        nodeDef->getAttribData(ATTRIB_SEMANTIC_SOURCE_ANIM, nodeAnimSet(net, nodeDef->getNodeID()));
    // The type is checked before the downcast below, because the lookup returns the base attribute
    // type and the cast itself verifies nothing.
    if (!attrib || attrib->m_typeID != ATTRIB_TYPE_SOURCE_ANIM)
        return nullptr;
    const auto* sourceAnim = static_cast<const AttribDataSourceAnim*>(attrib);
    // A missing clip or rig-to-animation map makes the node unsampleable. The format index is
    // bounded here because formatOf passes it straight to Manager::getAnimFormat: with 4 formats
    // registered, 0 to 3 pass and 4 is refused.
    if (!sourceAnim->m_source || !sourceAnim->m_rigToAnimMap ||
        sourceAnim->m_animFormat >= Manager::getNumAnimFormats())
        return nullptr;
    return sourceAnim;
}

// Null means that the clip is not loaded or its format is not registered, so callers have one test
// for both.
const Manager::AnimFormatEntry* formatOf(const NodeDef* nodeDef, const Network* net)
{
    const AttribDataSourceAnim* sourceAnim = loadedSourceAnim(nodeDef, net);
    return sourceAnim ? Manager::getAnimFormat(sourceAnim->m_animFormat) : nullptr;
}

// These tables are indexed by the Format template argument, so their order has to match kQSA and
// the numbers used by the wrappers at the end. For example, Format 2 (nsa) gives task 4 for
// transforms, 8 for the trajectory delta and 12 for both together.
constexpr uint32_t kSampleTransformsTaskID[] = {2, 3, 4, 5};   // asa, mba, nsa, qsa
constexpr uint32_t kTrajectoryDeltaTaskID[] = {6, 7, 8, 9};
constexpr uint32_t kTrajectoryAndTransformsTaskID[] = {10, 11, 12, 13};
constexpr uint32_t kQSA = 3;

// Queues the sampling of the clip's pose at this frame's sample position. The task ID comes from
// the format, and a node whose clip is not loaded gets no task at all.
template <uint32_t Format>
Task* queueSampleTransforms(NodeDef* nodeDef, TaskQueue* queue, Network* net, Task* dependentTask,
                            TaskParameter* dependentParameter)
{
    // The check is repeated although the dispatching function has already made it, because the
    // per-format wrappers can also be called directly.
    if (!loadedSourceAnim(nodeDef, net))
        return nullptr;
    const uint16_t nodeID = nodeDef->getNodeID();
    // QSA takes the rig as an extra input ahead of the output, so the output slot moves: with 4
    // parameters it is slot 3, with 3 it is slot 2. That is why the output below is placed at
    // numParams - 1.
    const uint32_t numParams = Format == kQSA ? 4 : 3;
    Task* task = queue->createTask(kSampleTransformsTaskID[Format], nodeID, numParams, dependentTask,
                                   dependentParameter);
    if (!task)
        return nullptr;
    const uint16_t animSet = nodeAnimSet(net, nodeID);
    dependentInput(task, net, 0, ATTRIB_SEMANTIC_ANIM_SAMPLE_POS, nodeID, kAnyTarget, net->getCurrentFrameNo(), kAnySet);
    definitionInput(task, 1, nodeDef, ATTRIB_SEMANTIC_SOURCE_ANIM, animSet);
    // The rig belongs to the network definition, not to the node, so it is looked up there.
    if (Format == kQSA)
        definitionInput(task, 2, net->getNetworkDef(), ATTRIB_SEMANTIC_RIG, animSet);
    frameOutput(task, net, numParams - 1, nodeID, ATTRIB_SEMANTIC_TRANSFORM_BUFFER,
                dependentParameter ? dependentParameter->m_attribAddress.m_animSetIndex : kAnySet);
    return task;
}

// Queues the trajectory delta alone. All formats use the same four slots here: unlike pose
// sampling, QSA takes no rig, and the output comes first instead of last.
template <uint32_t Format>
Task* queueTrajectoryDelta(NodeDef* nodeDef, TaskQueue* queue, Network* net, Task* dependentTask,
                           TaskParameter* dependentParameter)
{
    if (!loadedSourceAnim(nodeDef, net))
        return nullptr;
    const uint16_t nodeID = nodeDef->getNodeID();
    Task* task = queue->createTask(kTrajectoryDeltaTaskID[Format], nodeID, 4, dependentTask, dependentParameter);
    if (!task)
        return nullptr;
    const uint32_t frame = net->getCurrentFrameNo();
    frameOutput(task, net, 0, nodeID, ATTRIB_SEMANTIC_TRAJECTORY_DELTA_TRANSFORM,
                dependentParameter ? dependentParameter->m_attribAddress.m_animSetIndex : kAnySet);
    definitionInput(task, 1, nodeDef, ATTRIB_SEMANTIC_SOURCE_ANIM, nodeAnimSet(net, nodeID));
    dependentInput(task, net, 2, ATTRIB_SEMANTIC_ANIM_SAMPLE_POS, nodeID, kAnyTarget, frame, kAnySet);
    // Needed next to the sample position, because after a wrap the position alone does not tell
    // that the clip passed its end. The flag lives for one frame, so the position task must have
    // run in this one.
    dependentInput(task, net, 3, ATTRIB_SEMANTIC_LOOPED_ON_UPDATE, nodeID, kAnyTarget, frame, kAnySet);
    return task;
}

// Queues a single task that writes the trajectory delta and the pose into one buffer. Slots 0 to 3
// are filled by the shared function below; this one only picks the task ID and the parameter count
// for the format.
template <uint32_t Format>
Task* queueTrajectoryDeltaAndTransforms(NodeDef* nodeDef, TaskQueue* queue, Network* net, Task* dependentTask,
                                        TaskParameter* dependentParameter)
{
    if (!loadedSourceAnim(nodeDef, net))
        return nullptr;
    Task* task = nodeAnimSyncEventsQueueTrajectoryDeltaAndTransformsFromSourceCommon(
        kTrajectoryAndTransformsTaskID[Format], nodeDef, queue, net, dependentTask, dependentParameter,
        Format == kQSA ? 5 : 4);
    // Slot 4 lies beyond the four that the shared function fills, and exists only because 5
    // parameters were requested for QSA. The task may be null at this point, so it is tested
    // before the slot is written.
    if (task && Format == kQSA)
        definitionInput(task, 4, net->getNetworkDef(), ATTRIB_SEMANTIC_RIG, net->getActiveAnimSetIndex());
    return task;
}

} // namespace

Task* nodeAnimSyncEventsQueueTimePosPreCompSyncTrack(NodeDef* nodeDef, TaskQueue* queue, Network* net,
                                                     Task* dependentTask, TaskParameter* dependentParameter)
{
    return queueTimePos(false, nodeDef, queue, net, dependentTask, dependentParameter);
}

Task* nodeAnimSyncEventsQueueTimePosDynamicSyncTrack(NodeDef* nodeDef, TaskQueue* queue, Network* net,
                                                     Task* dependentTask, TaskParameter* dependentParameter)
{
    return queueTimePos(true, nodeDef, queue, net, dependentTask, dependentParameter);
}

// Queues the one-time building of the node's sync event track from its discrete event tracks. This
// is the producer behind the dynamic variants, whose tasks read the result through syncTrackInput;
// the precomputed variants take the track from the definition and do not depend on it.
Task* nodeAnimSyncEventsQueueSyncEventTrack(NodeDef* nodeDef, TaskQueue* queue, Network* net, Task* dependentTask,
                                            TaskParameter* dependentParameter)
{
    const uint16_t nodeID = nodeDef->getNodeID();
    const uint16_t animSet = nodeAnimSet(net, nodeID);
    Task* task = queue->createTask(kTaskInitSyncEventTrackFromDiscrete, nodeID, 5, dependentTask, dependentParameter);
    if (!task)
        return nullptr;
    onceOutput(task, 0, nodeID, ATTRIB_SEMANTIC_SYNC_EVENT_TRACK, animSet);
    definitionInput(task, 1, nodeDef, ATTRIB_SEMANTIC_SOURCE_EVENT_TRACKS, animSet);
    definitionInput(task, 2, nodeDef, ATTRIB_SEMANTIC_SOURCE_ANIM, animSet);
    definitionInput(task, 3, nodeDef, ATTRIB_SEMANTIC_LOOP, 0);
    // The initial playback position is an input here as well as in the time-driven position task,
    // so both the track and the first position are set up from the same setting.
    playbackPosInitInput(task, net, 4, nodeID);
    return task;
}

Task* nodeAnimSyncEventsQueueSampledEventsBufferPreCompSyncTrack(NodeDef* nodeDef, TaskQueue* queue, Network* net,
                                                                 Task* dependentTask,
                                                                 TaskParameter* dependentParameter)
{
    return queueSampledEvents(false, nodeDef, queue, net, dependentTask, dependentParameter);
}

Task* nodeAnimSyncEventsQueueSampledEventsBufferDynamicSyncTrack(NodeDef* nodeDef, TaskQueue* queue, Network* net,
                                                                 Task* dependentTask,
                                                                 TaskParameter* dependentParameter)
{
    return queueSampledEvents(true, nodeDef, queue, net, dependentTask, dependentParameter);
}

Task* nodeAnimSyncEventsQueueDurationEventsTrackSetPreCompSyncTrack(NodeDef* nodeDef, TaskQueue* queue, Network* net,
                                                                   Task* dependentTask,
                                                                   TaskParameter* dependentParameter)
{
    return queueDurationEventsTrackSet(false, nodeDef, queue, net, dependentTask, dependentParameter);
}

Task* nodeAnimSyncEventsQueueDurationEventsTrackSetDynamicSyncTrack(NodeDef* nodeDef, TaskQueue* queue, Network* net,
                                                                   Task* dependentTask,
                                                                   TaskParameter* dependentParameter)
{
    return queueDurationEventsTrackSet(true, nodeDef, queue, net, dependentTask, dependentParameter);
}

// Hands the request to the function registered for the clip's format. Null is returned when the
// clip is not loaded, when the format has no such function, or when that function queues nothing.
Task* nodeAnimSyncEventsQueueSampleTransformsFromAnimSource(NodeDef* nodeDef, TaskQueue* queue, Network* net,
                                                            Task* dependentTask, TaskParameter* dependentParameter)
{
    const Manager::AnimFormatEntry* format = formatOf(nodeDef, net);
    // A format entry may leave a function unset, so each dispatcher tests the one pointer it is
    // about to call.
    if (!format || !format->queueSampleTransforms)
        return nullptr;
    return format->queueSampleTransforms(nodeDef, queue, net, dependentTask, dependentParameter);
}

Task* nodeAnimSyncEventsQueueTrajectoryDeltaTransform(NodeDef* nodeDef, TaskQueue* queue, Network* net,
                                                      Task* dependentTask, TaskParameter* dependentParameter)
{
    const Manager::AnimFormatEntry* format = formatOf(nodeDef, net);
    if (!format || !format->queueUpdateDeltaTrajectory)
        return nullptr;
    return format->queueUpdateDeltaTrajectory(nodeDef, queue, net, dependentTask, dependentParameter);
}

Task* nodeAnimSyncEventsQueueTrajectoryDeltaAndTransformsFromSource(NodeDef* nodeDef, TaskQueue* queue, Network* net,
                                                                    Task* dependentTask,
                                                                    TaskParameter* dependentParameter)
{
    const Manager::AnimFormatEntry* format = formatOf(nodeDef, net);
    if (!format || !format->queueTrajectoryDeltaAndTransforms)
        return nullptr;
    return format->queueTrajectoryDeltaAndTransforms(nodeDef, queue, net, dependentTask, dependentParameter);
}

// Names this node as the producer of exactly those semantics that the queue functions here can
// output. The parent's time update is read by queueTimePos but not produced here, so it falls to
// the default and yields the invalid ID. A new output needs a case in this switch too.
uint16_t nodeAnimSyncEventsFindGeneratingNodeForSemantic(uint16_t, bool, uint16_t semantic, NodeDef* nodeDef,
                                                         Network*)
{
    switch (semantic)
    {
    case ATTRIB_SEMANTIC_UPDATE_SYNC_EVENT_POS:
    case ATTRIB_SEMANTIC_TIME_POS:
    case ATTRIB_SEMANTIC_ANIM_SAMPLE_POS:
    case ATTRIB_SEMANTIC_FRACTION_POS:
    case ATTRIB_SEMANTIC_LOOPED_ON_UPDATE:
    case ATTRIB_SEMANTIC_TRANSFORM_BUFFER:
    case ATTRIB_SEMANTIC_TRAJECTORY_DELTA_TRANSFORM:
    case ATTRIB_SEMANTIC_TRAJECTORY_DELTA_TRANSFORM_BUFFER:
    case ATTRIB_SEMANTIC_SYNC_EVENT_TRACK:
    case ATTRIB_SEMANTIC_SAMPLED_EVENTS_BUFFER:
    case ATTRIB_SEMANTIC_DURATION_EVENT_TRACK_SET:
        return nodeDef->getNodeID();
    default:
        return kInvalidNodeID;
    }
}

// Queues a sync event track that needs no inputs, neither a clip nor event tracks. It is output
// once and for any set, since nothing in it depends on the set in use.
Task* queueInitUnitLengthSyncEventTrack(NodeDef* nodeDef, TaskQueue* queue, Network*, Task* dependentTask,
                                        TaskParameter* dependentParameter)
{
    Task* task = queue->createTask(kTaskInitUnitLengthSyncEventTrack, nodeDef->getNodeID(), 1, dependentTask,
                                   dependentParameter);
    if (task)
        onceOutput(task, 0, nodeDef->getNodeID(), ATTRIB_SEMANTIC_SYNC_EVENT_TRACK, kAnySet);
    return task;
}

// Stands in for queueDurationEventsTrackSet where there are no source tracks to read. Its result
// is a frame output instead of a once output, so it does not serve later frames.
Task* queueInitEmptyEventTrackDurationSet(NodeDef* nodeDef, TaskQueue* queue, Network* net, Task* dependentTask,
                                          TaskParameter* dependentParameter)
{
    Task* task = queue->createTask(kTaskInitEmptyDurationSet, nodeDef->getNodeID(), 1, dependentTask,
                                   dependentParameter);
    if (task)
        frameOutput(task, net, 0, nodeDef->getNodeID(), ATTRIB_SEMANTIC_DURATION_EVENT_TRACK_SET,
                    dependentParameter ? dependentParameter->m_attribAddress.m_animSetIndex : kAnySet);
    return task;
}

// Queues an initialised events buffer under the same semantic that queueSampledEvents outputs, but
// with no inputs, so it requires no position update or clip.
Task* queueInitSampledEventsTrack(NodeDef* nodeDef, TaskQueue* queue, Network* net, Task* dependentTask,
                                  TaskParameter* dependentParameter)
{
    Task* task = queue->createTask(kTaskInitSampledEvents, nodeDef->getNodeID(), 1, dependentTask, dependentParameter);
    if (task)
        frameOutput(task, net, 0, nodeDef->getNodeID(), ATTRIB_SEMANTIC_SAMPLED_EVENTS_BUFFER,
                    dependentParameter ? dependentParameter->m_attribAddress.m_animSetIndex : kAnySet);
    return task;
}

// Creates the task and fills slots 0 to 3. numParams must be at least 4; the caller fills any
// slots past those itself, as the QSA form does with the rig. Clip loading is not checked here, so
// that too is up to the caller.
Task* nodeAnimSyncEventsQueueTrajectoryDeltaAndTransformsFromSourceCommon(uint32_t taskID, NodeDef* nodeDef,
                                                                          TaskQueue* queue, Network* net,
                                                                          Task* dependentTask,
                                                                          TaskParameter* dependentParameter,
                                                                          uint32_t numParams)
{
    const uint16_t nodeID = nodeDef->getNodeID();
    Task* task = queue->createTask(taskID, nodeID, numParams, dependentTask, dependentParameter);
    if (!task)
        return nullptr;
    const uint32_t frame = net->getCurrentFrameNo();
    frameOutput(task, net, 0, nodeID, ATTRIB_SEMANTIC_TRAJECTORY_DELTA_TRANSFORM_BUFFER,
                dependentParameter ? dependentParameter->m_attribAddress.m_animSetIndex : kAnySet);
    definitionInput(task, 1, nodeDef, ATTRIB_SEMANTIC_SOURCE_ANIM, nodeAnimSet(net, nodeID));
    dependentInput(task, net, 2, ATTRIB_SEMANTIC_ANIM_SAMPLE_POS, nodeID, kAnyTarget, frame, kAnySet);
    dependentInput(task, net, 3, ATTRIB_SEMANTIC_LOOPED_ON_UPDATE, nodeID, kAnyTarget, frame, kAnySet);
    return task;
}

// These wrappers give the file-local templates external names with the signature that the format
// dispatch calls. The template argument is the index into the task ID tables: 0 asa, 1 mba, 2 nsa,
// 3 qsa. A wrong number would still compile but queue another format's task.
Task* animSourceQueueSampleTransformsASA(NodeDef* d, TaskQueue* q, Network* n, Task* t, TaskParameter* p) { return queueSampleTransforms<0>(d, q, n, t, p); }
Task* animSourceQueueSampleTransformsMBA(NodeDef* d, TaskQueue* q, Network* n, Task* t, TaskParameter* p) { return queueSampleTransforms<1>(d, q, n, t, p); }
Task* animSourceQueueSampleTransformsNSA(NodeDef* d, TaskQueue* q, Network* n, Task* t, TaskParameter* p) { return queueSampleTransforms<2>(d, q, n, t, p); }
Task* animSourceQueueSampleTransformsQSA(NodeDef* d, TaskQueue* q, Network* n, Task* t, TaskParameter* p) { return queueSampleTransforms<3>(d, q, n, t, p); }
Task* animSourceQueueTrajectoryDeltaASA(NodeDef* d, TaskQueue* q, Network* n, Task* t, TaskParameter* p) { return queueTrajectoryDelta<0>(d, q, n, t, p); }
Task* animSourceQueueTrajectoryDeltaMBA(NodeDef* d, TaskQueue* q, Network* n, Task* t, TaskParameter* p) { return queueTrajectoryDelta<1>(d, q, n, t, p); }
Task* animSourceQueueTrajectoryDeltaNSA(NodeDef* d, TaskQueue* q, Network* n, Task* t, TaskParameter* p) { return queueTrajectoryDelta<2>(d, q, n, t, p); }
Task* animSourceQueueTrajectoryDeltaQSA(NodeDef* d, TaskQueue* q, Network* n, Task* t, TaskParameter* p) { return queueTrajectoryDelta<3>(d, q, n, t, p); }
Task* animSourceQueueTrajectoryDeltaAndTransformsASA(NodeDef* d, TaskQueue* q, Network* n, Task* t, TaskParameter* p) { return queueTrajectoryDeltaAndTransforms<0>(d, q, n, t, p); }
Task* animSourceQueueTrajectoryDeltaAndTransformsMBA(NodeDef* d, TaskQueue* q, Network* n, Task* t, TaskParameter* p) { return queueTrajectoryDeltaAndTransforms<1>(d, q, n, t, p); }
Task* animSourceQueueTrajectoryDeltaAndTransformsNSA(NodeDef* d, TaskQueue* q, Network* n, Task* t, TaskParameter* p) { return queueTrajectoryDeltaAndTransforms<2>(d, q, n, t, p); }
Task* animSourceQueueTrajectoryDeltaAndTransformsQSA(NodeDef* d, TaskQueue* q, Network* n, Task* t, TaskParameter* p) { return queueTrajectoryDeltaAndTransforms<3>(d, q, n, t, p); }

} // namespace KR
