/*
 * Runs a transition whose length is counted in sync events instead of seconds. When the node
 * becomes active, its update of connections creates the progress state and works out where the
 * destination starts from the source's position of last frame. Each frame a track task blends the
 * children's sync event tracks, then a time task steps along that track, adds the distance to the
 * elapsed count and writes the blend weight and the completion flags. The next update of
 * connections reads those flags and hands the node's place on. Position, state and weight live in
 * permanent entries updated in place, so the order of the tasks matters.
 */
#include "Nodes/NodeTransitSyncEvents.h"

#include "KR/AttribSemantics.h"
#include "KR/Network.h"
#include "KR/NetworkDef.h"
#include "KR/NodeDef.h"
#include "KR/SyncEventTrack.h"
#include "KR/Task.h"
#include "KR/TaskQueue.h"
#include "Nodes/DeadBlend.h"
#include "Nodes/NodeShare.h"
#include "Nodes/NodeTransit.h"
#include "Nodes/SyncEventPlayback.h"
#include "Nodes/TaskParameterAccess.h"
#include "Nodes/internal/TaskInputs.h"
#include "Nodes/internal/TransitShared.h"
#include "QMP/Assert.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace KR {

namespace {

using Params = Dispatcher::TaskParameters;
using namespace taskinputs;

// The queuing functions below fill parameters by index and the tasks read them by the same index,
// so a change to one side needs the same change to the other.
constexpr uint32_t kTaskViaSyncEventPos = 165;
constexpr uint32_t kTaskViaTimePos = 166;
constexpr uint32_t kTaskBlendSyncEventTracks = 167;
constexpr uint32_t kTaskPassThroughSyncEventTrack = 168;
constexpr uint32_t kTaskCombine2SampledEventsBuffers = 79;
constexpr uint32_t kTaskCombine2SampledEventsAndDurationEvents = 80;
constexpr uint32_t kTaskBlend2DurationEventTrackSets = 81;

// Resolved inputs get their data handle while the task is being queued. They add no dependency on
// another task.
constexpr uint32_t kFlagsDefinitionInput = TPARAM_FLAG_INPUT | TPARAM_FLAG_RESOLVED;
// An optional input may stay without data, so the task that reads it has to handle null, as the
// track blend does for the weight.
constexpr uint32_t kFlagsOptionalInput = TPARAM_FLAG_INPUT | TPARAM_FLAG_RESOLVED | TPARAM_FLAG_OPTIONAL;
// For values that carry over between frames: the task reads what the last frame left and
// overwrites it in the same storage. Optional because there may be nothing to read yet.
constexpr uint32_t kFlagsReadWriteOutput = TPARAM_FLAG_OUTPUT | kFlagsOptionalInput;

// The type is asserted before the cast, because the time transit stores a differently laid out
// definition under the same semantic.
const AttribDataTransitSyncEventsDef* syncEventsDef(const NodeDef* nodeDef)
{
    const AttribData* attrib = nodeDef->getAttribData(ATTRIB_SEMANTIC_NODE_SPECIFIC_DEF, 0);
    QMP_ASSERT(attrib && attrib->m_typeID == ATTRIB_TYPE_TRANSIT_SYNC_EVENTS_DEF,
               "sync-event transit node %u has no sync-event transit definition", nodeDef->getNodeID());
    return static_cast<const AttribDataTransitSyncEventsDef*>(attrib);
}

// A missing entry gives null. The cast itself is unchecked, so T must be the type stored under the
// semantic that was looked up.
template <typename T>
T* attribOf(const NodeBinEntry* entry)
{
    return entry ? static_cast<T*>(entry->m_attribDataHandle.m_attribData) : nullptr;
}

// Files the attribute for any target and any animation set, which is how the lookups in this code
// ask for it.
void addToBin(Network* net, uint16_t nodeID, uint16_t semantic, uint32_t validFrame, const AttribDataHandle& handle,
              uint16_t lifespan)
{
    AttribAddress address;
    address.m_owningNodeID = nodeID;
    address.m_targetNodeID = kAnyTarget;
    address.m_semantic = semantic;
    address.m_animSetIndex = kAnySet;
    address.m_validFrame = validFrame;
    net->addAttribData(address, handle, lifespan);
}

void addSyncEventPosCopy(Network* net, uint16_t nodeID, uint32_t validFrame,
                         const AttribDataUpdateSyncEventPlaybackPos& from, uint16_t lifespan)
{
    AttribDataHandle handle;
    AttribDataUpdateSyncEventPlaybackPos::createWithValues(handle, *net->getPersistentMemoryAllocator(),
                                                           from.m_isAbsolute & 1, from.m_adjustedPos,
                                                           from.m_realPos, from.m_delta);
    QMP_ASSERT(handle.m_attribData, "out of memory for node %u's sync event position", nodeID);
    addToBin(net, nodeID, ATTRIB_SEMANTIC_UPDATE_SYNC_EVENT_POS, validFrame, handle, lifespan);
}

// True when the node's parent hands its children sync-event positions.
bool parentGeneratesSyncEventPos(const NodeDef* nodeDef, Network* net)
{
    // The parent's own function is asked, with this node as the calling child. No parent, or a
    // parent without such a function, counts as no, and the transit is then driven by time. The
    // answer picks the time task, the sampled events task and the destination's start, so all
    // three must use this same test.
    const uint16_t t = nodeDef->getNodeID();
    const uint16_t parent = net->getActiveParentNodeID(t);
    NodeDef* parentDef = parent == kInvalidNodeID ? nullptr : net->getNetworkDef()->getNodeDef(parent);
    const FindGeneratingNodeForSemanticFn find = parentDef ? parentDef->getFindGeneratingNodeFn() : nullptr;
    return find && find(t, false, ATTRIB_SEMANTIC_UPDATE_SYNC_EVENT_POS, parentDef, net) != kInvalidNodeID;
}

// Looked up for any frame, because the entry is stamped with last frame at the start and with the
// current frame once a time task has been queued. Null when no state has been created.
AttribDataTransitSyncEventsState* transitionState(const Network* net, uint16_t t)
{
    return attribOf<AttribDataTransitSyncEventsState>(
        net->getAttribDataNodeBinEntry(ATTRIB_SEMANTIC_NODE_SPECIFIC_STATE, t, kAnyTarget, kAnyFrame, kAnySet));
}

// Writes where the destination starts, from the source's position of last
// frame; nothing when the source has none.
void startTransition(const NodeDef* nodeDef, Network* net, const AttribDataTransitSyncEventsDef* def)
{
    const uint16_t t = nodeDef->getNodeID();
    // Connections are updated before this frame's tasks run, so the newest positions and tracks
    // are last frame's. The new state gets the same stamp, so that this frame's time task takes it
    // over as an entry of an earlier frame.
    const uint32_t last = net->getCurrentFrameNo() - 1;
    AttribDataHandle stateHandle;
    AttribDataTransitSyncEventsState::create(stateHandle, *net->getPersistentMemoryAllocator());
    QMP_ASSERT(stateHandle.m_attribData, "out of memory for transit %u's state", t);
    addToBin(net, t, ATTRIB_SEMANTIC_NODE_SPECIFIC_STATE, last, stateHandle, kLifespanPermanent);

    const NodeConnections* c = net->getActiveNodesConnections(t);
    // With fewer than two children there is no source and destination pair to relate, so only the
    // state is created.
    if (c->m_numActiveChildNodes < 2)
        return;
    const uint16_t src = c->m_activeChildNodeIDs[0];
    const uint16_t dst = c->m_activeChildNodeIDs[1];
    const auto* source =
        attribOf<AttribDataUpdateSyncEventPlaybackPos>(findBelow(net, src, ATTRIB_SEMANTIC_UPDATE_SYNC_EVENT_POS, last));
    if (!source)
        return;
    // The time task continues from where the source was.
    addSyncEventPosCopy(net, t, last, *source, kLifespanPermanent);
    const auto* sourceTrack =
        attribOf<AttribDataSyncEventTrack>(findBelow(net, src, ATTRIB_SEMANTIC_SYNC_EVENT_TRACK, last));
    // Without a track the source is taken to start at event 0.
    const uint32_t sourceStart = sourceTrack ? sourceTrack->m_syncEventTrack.m_startEventIndex : 0;
    // Copied before the destination's entries go: the source may sit below it.
    const AttribDataUpdateSyncEventPlaybackPos position = *source;

    // When a state transits to itself, source and destination are one node. Its position is then
    // kept, since it is also the source's, and only the track is released.
    if (src == dst)
    {
        const uint16_t semantic = ATTRIB_SEMANTIC_SYNC_EVENT_TRACK;
        net->releaseNodeAttribsWithSemantics(dst, 1, &semantic);
    }
    else
    {
        const uint16_t semantics[] = {ATTRIB_SEMANTIC_UPDATE_SYNC_EVENT_POS, ATTRIB_SEMANTIC_SYNC_EVENT_TRACK};
        net->releaseNodeAttribsWithSemantics(dst, 2, semantics);
        // A transition of duration 0 ends within the same update of connections, so the
        // destination needs this copy only when there is time to run.
        if (def->m_duration != 0.0f)
            addSyncEventPosCopy(net, dst, last, position, 1);
    }
    const TransitSyncEventsStart start =
        transitSyncEventsStart(*def, position.m_realPos, sourceStart, parentGeneratesSyncEventPos(nodeDef, net));
    writePlaybackPosInit(net, dst, false, start.position, start.adjustStartEvent);
}

// --- time tasks --------------------------------------------------------------

float realOf(const SyncEventPos& pos)
{
    // Joins index and fraction into one number: index 3 with fraction 0.25 gives 3.25. The
    // fraction goes through finiteOr so that a bad value does not spread into the elapsed count.
    return static_cast<float>(pos.m_index) + finiteOr(pos.m_fraction, 0.0f);
}

// Tasks 165 and 166: `update` is the parent's update (a sync-event position
// for 165, an update time for 166).
template <bool ViaSyncEventPos>
void updateTransitSyncEventsTime(Params* p)
{
    const auto* def = inputAttrib<AttribDataTransitSyncEventsDef>(p, 4);
    const auto* trackAttrib = inputAttrib<AttribDataSyncEventTrack>(p, 3);
    QMP_ASSERT(def && trackAttrib, "the sync-event transit time task lacks its definition or track");
    const SyncEventPlaybackTrack track = SyncEventPlaybackTrack::from(*trackAttrib);

    // When storage was bound, own still holds last frame's position and previous points to that
    // same storage. Own must therefore not be written until the step and the distance have been
    // computed, which is why writeOwnSyncEventPos comes near the end.
    bool created = false;
    auto* own = fixedOutput<AttribDataUpdateSyncEventPlaybackPos>(p, 5, ATTRIB_TYPE_UPDATE_SYNC_EVENT_PLAYBACK_POS,
                                                                  &created);
    auto* state = fixedOutput<AttribDataTransitSyncEventsState>(p, 6, ATTRIB_TYPE_TRANSIT_SYNC_EVENTS_STATE);
    const AttribDataUpdateSyncEventPlaybackPos* previous = created ? nullptr : own;
    const float previousReal = previous ? realOf(previous->m_realPos) : 0.0f;

    SyncEventPlaybackStep step;
    // Without an earlier position there is nothing to add a delta to, so the step has to be
    // absolute.
    bool restart = !previous;
    if constexpr (ViaSyncEventPos)
    {
        const auto* parent = inputAttrib<AttribDataUpdateSyncEventPlaybackPos>(p, 0);
        QMP_ASSERT(parent, "the sync-event transit time task has no parent position");
        restart = restart || (parent->m_isAbsolute & 1);
        AttribDataUpdateSyncEventPlaybackPos update = *parent;
        // Changed in a local copy, because the parent's attribute is an input of this task.
        if (restart)
            update.m_isAbsolute = 1;
        step = stepSyncEventPlaybackBySyncEventPos(track, update, previous, true);
    }
    else
    {
        const auto* parent = inputAttrib<AttribDataUpdatePlaybackPos>(p, 0);
        QMP_ASSERT(parent, "the sync-event transit time task has no update time");
        restart = restart || (parent->m_isAbsolute & 1);
        AttribDataUpdatePlaybackPos update = *parent;
        if (restart)
            update.m_isAbsolute = 1;
        step = stepSyncEventPlaybackByTime(track, update, previous, nullptr, true);
    }

    // A restart or an absolute jump is not progress: the elapsed count goes back to 0, and with a
    // non-zero duration so does the weight.
    float elapsed = 0.0f;
    if (!restart)
    {
        // Progress is the distance moved along the blended track, in events, so it follows the
        // playback speed and not the clock.
        const float u = transitSyncEventsDistance(previousReal, realOf(step.ownReal), track.count);
        const auto* reverse = inputAttrib<AttribDataBool>(p, 8);
        // Reversal needs both the definition's flag and a bound control that is true. It only
        // changes the sign of the progress: with duration 2, 0.3 events elapsed and a step of 0.5,
        // the count becomes -0.2, which ends the transition on the source's side.
        const bool reversing = (def->m_reversible & 1) && reverse && (reverse->m_value & 1);
        const float before = finiteOr(getTransitSyncEventsElapsed(*state), 0.0f);
        elapsed = reversing ? before - u : before + u;
    }
    const TransitSyncEventsProgress progress = transitSyncEventsProgress(elapsed, def->m_duration);
    setTransitSyncEventsElapsed(*state, elapsed);
    // These flags are how the task reports to nodeTransitSyncEventsUpdateConnections, which reads
    // them on its next call: the first says the transition is over, the second that it ended at
    // the source.
    state->m_flags[0] = progress.complete ? 1 : 0;
    state->m_flags[1] = progress.reversed ? 1 : 0;
    // The event tasks depend on this weight in the same frame, while the track blend reads it one
    // frame later.
    fixedOutput<AttribDataFloat>(p, 7, ATTRIB_TYPE_FLOAT)->m_value = progress.weight;

    writeOwnSyncEventPos(*own, track, step);
    writeTimeAndFractionPos(*newFixedOutput<AttribDataPlaybackPos>(p, 1, ATTRIB_TYPE_PLAYBACK_POS),
                            *newFixedOutput<AttribDataPlaybackPos>(p, 2, ATTRIB_TYPE_PLAYBACK_POS), track, step);
    writeChildrenUpdateTime(*fixedOutput<AttribDataUpdatePlaybackPos>(p, 9, ATTRIB_TYPE_UPDATE_PLAYBACK_POS), track,
                            step);
}

// Reuses the bound track of an earlier frame, or else creates one and registers it as output 0. A
// reused track still holds its old contents, so the caller must overwrite it.
SyncEventTrack& trackOutput(Params* p)
{
    AttribData* bound = p->m_parameters[0].m_attribDataHandle.m_attribData;
    if (bound)
        return static_cast<AttribDataSyncEventTrack*>(bound)->m_syncEventTrack;
    AttribDataHandle handle;
    AttribData* attrib = AttribDataSyncEventTrack::create(handle, *p->getOutputAllocator(0));
    QMP_ASSERT(attrib, "out of memory for a sync event track");
    p->registerOutput(0, handle);
    return static_cast<AttribDataSyncEventTrack*>(attrib)->m_syncEventTrack;
}

const SyncEventTrack& trackInput(Params* p, uint32_t index)
{
    const auto* attrib = inputAttrib<AttribDataSyncEventTrack>(p, index);
    QMP_ASSERT(attrib, "a sync-event transit track task has no sync event track in parameter %u", index);
    return attrib->m_syncEventTrack;
}

// --- queuing -----------------------------------------------------------------

void dependentInput(Task* task, Network* net, uint32_t index, uint16_t semantic, uint16_t owner, uint16_t target)
{
    // The data has to come from this frame, so the dependency makes the producing task run before
    // this one.
    TaskParameter* param = &task->m_params[index];
    param->init(semantic, owner, target, TPARAM_FLAG_INPUT, net->getCurrentFrameNo(), kAnySet, 0);
    addDependency(task, net, param);
}

void definitionInput(Task* task, uint32_t index, const NodeDef* nodeDef, uint16_t semantic)
{
    TaskParameter* param = &task->m_params[index];
    param->init(semantic, nodeDef->getNodeID(), kAnyTarget, kFlagsDefinitionInput, kValidAllFrames, 0,
                kLifespanPermanent);
    param->m_attribDataHandle = nodeDef->getAttribDataHandle(semantic, 0);
}

// Bound to the node's entry of an earlier frame when there is one: the entry
// becomes this frame's and the task updates it in place.
void persistentOutput(Task* task, Network* net, uint32_t index, uint16_t nodeID, uint16_t semantic, uint32_t flags,
                      uint32_t validFrame)
{
    TaskParameter* param = &task->m_params[index];
    param->init(semantic, nodeID, kAnyTarget, flags, validFrame, kAnySet, kLifespanPermanent);
    // With no entry the handle stays unbound and the task creates the storage itself. With one,
    // the new frame stamp is set now, although the value stays the old one until the task has run.
    if (NodeBinEntry* entry = net->findAttribDataBinEntry(param->m_attribAddress))
    {
        param->m_attribDataHandle = entry->m_attribDataHandle;
        entry->m_lifespan = kLifespanPermanent;
        entry->m_address.m_validFrame = validFrame;
    }
}

// The entry lives only as long as the node's registered accesses after the update require, unlike
// the permanent outputs above.
void frameOutput(Task* task, Network* net, uint32_t index, uint16_t nodeID, uint16_t semantic)
{
    task->m_params[index].init(semantic, nodeID, kAnyTarget, TPARAM_FLAG_OUTPUT, net->getCurrentFrameNo(), kAnySet,
                               net->getPostUpdateAccessLifespan(nodeID, semantic, 0));
}

Task* queueTimePos(NodeDef* nodeDef, TaskQueue* queue, Network* net, Task* dependentTask,
                   TaskParameter* dependentParameter)
{
    const uint16_t t = nodeDef->getNodeID();
    const bool viaSyncEventPos = parentGeneratesSyncEventPos(nodeDef, net);
    Task* task = queue->createTask(viaSyncEventPos ? kTaskViaSyncEventPos : kTaskViaTimePos, t, 10, dependentTask,
                                   dependentParameter);
    if (!task)
        return nullptr;
    const uint32_t frame = net->getCurrentFrameNo();
    // The parent may give each child its own update, so this input is addressed to this node as
    // the target.
    dependentInput(task, net, 0, viaSyncEventPos ? ATTRIB_SEMANTIC_UPDATE_SYNC_EVENT_POS : ATTRIB_SEMANTIC_UPDATE_TIME_POS,
                   net->getActiveParentNodeID(t), t);
    frameOutput(task, net, 1, t, ATTRIB_SEMANTIC_TIME_POS);
    frameOutput(task, net, 2, t, ATTRIB_SEMANTIC_FRACTION_POS);
    // This dependency puts the track task before the time task, which needs the track's event
    // count and also overwrites the weight that the track task reads.
    dependentInput(task, net, 3, ATTRIB_SEMANTIC_SYNC_EVENT_TRACK, t, kAnyTarget);
    definitionInput(task, 4, nodeDef, ATTRIB_SEMANTIC_NODE_SPECIFIC_DEF);
    persistentOutput(task, net, 5, t, ATTRIB_SEMANTIC_UPDATE_SYNC_EVENT_POS, kFlagsReadWriteOutput, frame);
    persistentOutput(task, net, 6, t, ATTRIB_SEMANTIC_NODE_SPECIFIC_STATE, kFlagsReadWriteOutput, frame);
    // Kept permanently so that next frame's track blend can find it.
    persistentOutput(task, net, 7, t, ATTRIB_SEMANTIC_CP_FLOAT, TPARAM_FLAG_OUTPUT, frame);
    bindReverseControl(&task->m_params[8], net, transitSettings(nodeDef));
    persistentOutput(task, net, 9, t, ATTRIB_SEMANTIC_UPDATE_TIME_POS, TPARAM_FLAG_OUTPUT, frame);
    return task;
}

Task* queueSyncEventTrack(NodeDef* nodeDef, TaskQueue* queue, Network* net, Task* dependentTask,
                          TaskParameter* dependentParameter)
{
    const uint16_t t = nodeDef->getNodeID();
    // With fewer than two active children there is nothing to blend, and child 0's track is passed
    // on with a start event of its own.
    const bool both = net->getNumActiveChildren(t) >= 2;
    Task* task = queue->createTask(both ? kTaskBlendSyncEventTracks : kTaskPassThroughSyncEventTrack, t, 4,
                                   dependentTask, dependentParameter);
    if (!task)
        return nullptr;
    const uint32_t frame = net->getCurrentFrameNo();
    persistentOutput(task, net, 0, t, ATTRIB_SEMANTIC_SYNC_EVENT_TRACK, TPARAM_FLAG_OUTPUT, frame);
    dependentInput(task, net, 1, ATTRIB_SEMANTIC_SYNC_EVENT_TRACK, net->getActiveChildNodeID(t, 0), kAnyTarget);
    if (both)
    {
        dependentInput(task, net, 2, ATTRIB_SEMANTIC_SYNC_EVENT_TRACK, net->getActiveChildNodeID(t, 1), kAnyTarget);
        // Last frame's weight: the time task that writes this frame's needs
        // this track first.
        TaskParameter* weight = &task->m_params[3];
        weight->init(ATTRIB_SEMANTIC_CP_FLOAT, t, kAnyTarget, kFlagsOptionalInput, kAnyFrame, kAnySet, 0);
        // The handle refers to the storage that this frame's time task will update in place. It
        // holds last frame's weight only because the time task waits for this track.
        if (NodeBinEntry* entry = net->getAttribDataNodeBinEntry(ATTRIB_SEMANTIC_CP_FLOAT, t, kAnyTarget, kAnyFrame))
            weight->m_attribDataHandle = entry->m_attribDataHandle;
    }
    else
    {
        definitionInput(task, 2, nodeDef, ATTRIB_SEMANTIC_NODE_SPECIFIC_DEF);
        // Remembers the start event across frames. It is valid for all frames, as it is set once
        // and not renewed by each step.
        persistentOutput(task, net, 3, t, ATTRIB_SEMANTIC_CP_UINT, kFlagsReadWriteOutput, kValidAllFrames);
    }
    return task;
}

bool oneChild(const NodeDef* nodeDef, const Network* net)
{
    return net->getNumActiveChildren(nodeDef->getNodeID()) < 2;
}

Task* queueSampledEvents(NodeDef* nodeDef, TaskQueue* queue, Network* net, Task* dependentTask,
                         TaskParameter* dependentParameter)
{
    // A single child has no partner to combine with, so its result is passed on unchanged. The
    // duration event sets below do the same.
    if (oneChild(nodeDef, net))
        return queuePassThroughChild0(nodeDef, queue, net, dependentTask, dependentParameter);
    const uint16_t t = nodeDef->getNodeID();
    // When the parent does not supply sync-event positions, the task also takes the blended
    // duration events, with the track, the fraction and the loop flag they need. Otherwise the two
    // buffers are combined by weight alone.
    const bool withDurationEvents = !parentGeneratesSyncEventPos(nodeDef, net);
    Task* task = queue->createTask(withDurationEvents ? kTaskCombine2SampledEventsAndDurationEvents
                                                      : kTaskCombine2SampledEventsBuffers,
                                   t, withDurationEvents ? 8 : 4, dependentTask, dependentParameter);
    if (!task)
        return nullptr;
    frameOutput(task, net, 0, t, ATTRIB_SEMANTIC_SAMPLED_EVENTS_BUFFER);
    for (uint16_t c = 0; c < 2; ++c)
        dependentInput(task, net, 1 + c, ATTRIB_SEMANTIC_SAMPLED_EVENTS_BUFFER, net->getActiveChildNodeID(t, c),
                       kAnyTarget);
    if (!withDurationEvents)
    {
        dependentInput(task, net, 3, ATTRIB_SEMANTIC_CP_FLOAT, t, t);
        return task;
    }
    dependentInput(task, net, 3, ATTRIB_SEMANTIC_DURATION_EVENT_TRACK_SET, t, kAnyTarget);
    dependentInput(task, net, 4, ATTRIB_SEMANTIC_SYNC_EVENT_TRACK, t, kAnyTarget);
    dependentInput(task, net, 5, ATTRIB_SEMANTIC_FRACTION_POS, t, kAnyTarget);
    dependentInput(task, net, 6, ATTRIB_SEMANTIC_CP_FLOAT, t, t);
    definitionInput(task, 7, nodeDef, ATTRIB_SEMANTIC_LOOP);
    return task;
}

Task* queueDurationEventTrackSets(NodeDef* nodeDef, TaskQueue* queue, Network* net, Task* dependentTask,
                                  TaskParameter* dependentParameter)
{
    if (oneChild(nodeDef, net))
        return queuePassThroughChild0(nodeDef, queue, net, dependentTask, dependentParameter);
    const uint16_t t = nodeDef->getNodeID();
    Task* task = queue->createTask(kTaskBlend2DurationEventTrackSets, t, 8, dependentTask, dependentParameter);
    if (!task)
        return nullptr;
    frameOutput(task, net, 0, t, ATTRIB_SEMANTIC_DURATION_EVENT_TRACK_SET);
    for (uint16_t c = 0; c < 2; ++c)
        dependentInput(task, net, 1 + c, ATTRIB_SEMANTIC_DURATION_EVENT_TRACK_SET, net->getActiveChildNodeID(t, c),
                       kAnyTarget);
    dependentInput(task, net, 3, ATTRIB_SEMANTIC_SYNC_EVENT_TRACK, t, kAnyTarget);
    dependentInput(task, net, 4, ATTRIB_SEMANTIC_CP_FLOAT, t, t);
    definitionInput(task, 5, nodeDef, ATTRIB_SEMANTIC_DURATION_EVENT_MATCHING_OP);
    definitionInput(task, 6, nodeDef, ATTRIB_SEMANTIC_LOOP);
    TaskParameter* offset = &task->m_params[7];
    offset->init(ATTRIB_SEMANTIC_CP_UINT, t, kAnyTarget, kFlagsOptionalInput, kValidAllFrames, kAnySet, 0);
    // The start event stored by the pass-through track task takes precedence, and the definition's
    // value is used when no such entry exists.
    if (NodeBinEntry* entry = net->getAttribDataNodeBinEntry(ATTRIB_SEMANTIC_CP_UINT, t, kAnyTarget, kAnyFrame))
        offset->m_attribDataHandle = entry->m_attribDataHandle;
    else
        offset->m_attribDataHandle = nodeDef->getAttribDataHandle(ATTRIB_SEMANTIC_CP_UINT, 0);
    return task;
}

// The strings are the names under which the functions are registered, so they must stay exactly as
// they are even if a function is renamed.
const NamedQueuingFn kQueuingFns[] = {
    {"nodeTransitSyncEventsQueueUpdateTimePos", queueTimePos},
    {"nodeTransitSyncEventsQueueSyncEventTrack", queueSyncEventTrack},
    {"nodeTransitSyncEventsQueueSampledEventsBuffers", queueSampledEvents},
    {"nodeTransitSyncEventsQueueBlend2DurationEventTrackSets", queueDurationEventTrackSets},
};

} // namespace

// The elapsed count is a float kept as raw bits in an integer field. It must go through this pair
// of functions, since a plain integer conversion would give a different number.
float getTransitSyncEventsElapsed(const AttribDataTransitSyncEventsState& state)
{
    return std::bit_cast<float>(state.m_value);
}

void setTransitSyncEventsElapsed(AttribDataTransitSyncEventsState& state, float elapsed)
{
    state.m_value = std::bit_cast<uint32_t>(elapsed);
}

// Take a source at 3.25. Starting at event 2 gives position 2.25, keeping the source's fraction,
// and a start event adjustment of 2 - 3 = -1. With an event offset of 2 and a source track
// starting at event 1, the shift is 3, giving position 6.25 and adjustment 3. A time-driven
// transition of duration 0 has no blended track to line up with, so its adjustment is 0 and the
// offset case ignores the source's start event, giving 5.25.
TransitSyncEventsStart transitSyncEventsStart(const AttribDataTransitSyncEventsDef& def, const SyncEventPos& source,
                                              uint32_t sourceStartEvent, bool syncEventDriven)
{
    const float real = realOf(source);
    const float whole = std::floor(real);
    const float fraction = real - whole;
    const bool atOnce = !syncEventDriven && def.m_duration == 0.0f;
    if (def.m_startAtEvent & 1)
    {
        const float event = static_cast<float>(def.m_destinationStartEvent);
        if (atOnce)
            return {fraction + event, 0};
        // Both are made signed before subtracting, since the start event may lie before the
        // source's current one.
        return {event + fraction, static_cast<int32_t>(def.m_destinationStartEvent) - static_cast<int32_t>(whole)};
    }
    const float offset = static_cast<float>(def.m_destinationStartEventOffset);
    if (atOnce)
        return {offset + real, 0};
    const int32_t v = static_cast<int32_t>(sourceStartEvent + def.m_destinationStartEventOffset);
    return {real + static_cast<float>(v), v};
}

// Positions wrap at the event count, so a smaller current value means the loop was passed: with 4
// events, going from 3.75 to 0.25 gives 0.25 + 0.25 = 0.5. At most one wrap is counted.
float transitSyncEventsDistance(float previous, float current, uint32_t eventCount)
{
    if (previous <= current)
        return current - previous;
    if (previous < static_cast<float>(eventCount))
        return current + (static_cast<float>(eventCount) - previous);
    // The previous position lies beyond the end of the track, as can happen when the blended track
    // now has fewer events. No distance can be derived, so the step adds no progress.
    return 0.0f;
}

// With duration 4 and 1 event elapsed, r is 0.25 and the eased weight about 0.146. The zero test
// comes first because it guards the division.
TransitSyncEventsProgress transitSyncEventsProgress(float elapsed, float duration)
{
    if (duration == 0.0f)
        return {1.0f, true, false};
    const float r = elapsed / duration;
    if (r > 1.0f)
        return {1.0f, true, false};
    if (r < 0.0f)
        return {0.0f, true, true};
    // Exactly 1 already has the full weight but is not complete; the transition ends only once the
    // ratio goes past 1. It is handled apart because the ease is defined for values below 1.
    if (r == 1.0f)
        return {1.0f, false, false};
    return {transitionEase(r), false, false};
}

// Converts the duration from events to the unit of the source track's duration, for use when the
// source is replaced by a dead blend. A result of -1 means that last frame left no position, no
// track or no events to measure with.
float getTransitSyncEventsDeadBlendDuration(const NodeDef* nodeDef, Network* net)
{
    const uint16_t t = nodeDef->getNodeID();
    const uint32_t last = net->getCurrentFrameNo() - 1;
    const uint16_t src = net->getActiveChildNodeID(t, 0);
    const auto* position =
        attribOf<AttribDataUpdateSyncEventPlaybackPos>(findBelow(net, src, ATTRIB_SEMANTIC_UPDATE_SYNC_EVENT_POS, last));
    const auto* trackAttrib =
        attribOf<AttribDataSyncEventTrack>(findBelow(net, src, ATTRIB_SEMANTIC_SYNC_EVENT_TRACK, last));
    if (!position || !trackAttrib)
        return -1.0f;
    const SyncEventTrack& track = trackAttrib->m_syncEventTrack;
    if (std::min(track.m_numEvents, kMaxSyncEvents) == 0)
        return -1.0f;
    const float a = track.fractionFromSyncPos(position->m_adjustedPos);
    const float b = track.fractionFromRealSyncPos(realOf(position->m_adjustedPos) + syncEventsDef(nodeDef)->m_duration);
    float d = b - a;
    // The end may lie past the loop point. For a track of length 2 with fractions 0.875 at the
    // start and 0.125 at the end, -0.75 becomes 0.25 and the result is 0.5.
    if (d < 0.0f)
        d += 1.0f;
    return d * track.m_duration;
}

void TaskTransitSyncEventsUpdateTimeViaSyncEventPos(Params* p)
{
    updateTransitSyncEventsTime<true>(p);
}

void TaskTransitSyncEventsUpdateTimeViaTimePos(Params* p)
{
    updateTransitSyncEventsTime<false>(p);
}

// Without a weight, as before the first time task has run, 0 is used and the result leans fully on
// the source.
void TaskTransitSyncEventsBlendSyncEventTracks(Params* p)
{
    const SyncEventTrack& source = trackInput(p, 1);
    const SyncEventTrack& destination = trackInput(p, 2);
    const auto* weight = inputAttrib<AttribDataFloat>(p, 3);
    // Read before the output is written: it may be an input's storage.
    const uint32_t sourceStart = source.m_startEventIndex;
    SyncEventTrack& out = trackOutput(p);
    out.blend(source, destination, weight ? taskinputs::clamp01(weight->m_value) : 0.0f, 0);
    // The blended track counts its events from 0, and the source's start event is kept only as the
    // offset.
    out.m_startEventIndex = 0;
    out.m_startEventOffset = sourceStart;
}

void TaskTransitSyncEventsPassThroughSyncEventTrack(Params* p)
{
    const SyncEventTrack& child = trackInput(p, 1);
    const auto* def = inputAttrib<AttribDataTransitSyncEventsDef>(p, 2);
    QMP_ASSERT(def, "the sync-event transit pass-through track task has no definition");
    bool created = false;
    auto* start = fixedOutput<AttribDataUInt>(p, 3, ATTRIB_TYPE_UINT, &created);
    // Chosen only when the storage is new; later frames reuse the stored value. A transition that
    // starts at a given event adds no offset here.
    if (created)
        start->m_value = (def->m_startAtEvent & 1) ? 0 : def->m_destinationStartEventOffset;
    SyncEventTrack& out = trackOutput(p);
    out.copy(child);
    const uint32_t count = std::min(out.m_numEvents, kMaxSyncEvents);
    // An empty track has no event to start at.
    out.m_startEventIndex = count ? start->m_value % count : 0;
}

uint16_t nodeTransitSyncEventsUpdateConnections(NodeDef* nodeDef, Network* net)
{
    const uint16_t t = nodeDef->getNodeID();
    const AttribDataTransitSyncEventsDef* def = syncEventsDef(nodeDef);
    const NodeConnections* c = net->getActiveNodesConnections(t);
    const bool starting = c->m_justBecameActive;
    // Must come before the state is looked up, since it creates that state. It also runs for a
    // duration of 0, so the destination's start is written before it takes over.
    if (starting)
        startTransition(nodeDef, net, def);
    const TransitSettings settings = transitSettings(nodeDef);
    // Sent only on the update in which the node became active, so each request goes out once per
    // transition.
    if (starting)
        sendStateMachineRequests(net, settings);
    const AttribDataTransitSyncEventsState* state = transitionState(net, t);
    const bool complete = state && (state->m_flags[0] & 1);
    // A duration of 0 does not wait for the time task to report completion. If a state exists its
    // second flag selects the source, otherwise the destination takes over.
    if (complete || def->m_duration == 0.0f)
        return finishTransition(nodeDef, net, settings, state && (state->m_flags[1] & 1));
    updateTransition(nodeDef, net, settings, getTransitSyncEventsDeadBlendDuration);
    return t;
}

// The transit answers for the listed semantics whichever node asks. As sync-event positions are
// among them, a sync-event transit nested below this one finds that its parent generates them and
// queues task 165.
uint16_t nodeTransitSyncEventsFindGeneratingNodeForSemantic(uint16_t, bool, uint16_t semantic, NodeDef* nodeDef,
                                                            Network*)
{
    switch (semantic)
    {
    case ATTRIB_SEMANTIC_UPDATE_TIME_POS:
    case ATTRIB_SEMANTIC_UPDATE_SYNC_EVENT_POS:
    case ATTRIB_SEMANTIC_TIME_POS:
    case ATTRIB_SEMANTIC_TRANSFORM_BUFFER:
    case ATTRIB_SEMANTIC_TRAJECTORY_DELTA_TRANSFORM:
    case ATTRIB_SEMANTIC_TRAJECTORY_DELTA_TRANSFORM_BUFFER:
    case ATTRIB_SEMANTIC_SYNC_EVENT_TRACK:
    case ATTRIB_SEMANTIC_SAMPLED_EVENTS_BUFFER:
    case ATTRIB_SEMANTIC_CP_FLOAT:
    case ATTRIB_SEMANTIC_TRAJECTORY_DELTA_T_MINUS_ONE:
        return nodeDef->getNodeID();
    default:
        return kInvalidNodeID;
    }
}

// The span refers to a constant table that lives as long as the program, so callers may keep it.
std::span<const NamedQueuingFn> transitSyncEventsQueuingFns()
{
    return kQueuingFns;
}

} // namespace KR
