/*
 * Queues the tasks and runs the per-frame connection updates of a node that blends two children by
 * one weight. Each frame an update-connections function comes first: it reads control parameter 0,
 * maps it to a weight from 0 to 1, stores that weight in the node's bin and sets which children
 * are active. The queuing functions run later and depend on that state, since they bind the stored
 * weight and address their inputs through the active child list. The Opt forms drop a child whose
 * share of the blend is negligible, both in the active list and when queuing, where the other
 * child is passed through without a blend task. The sync-events forms add the node's own time
 * position, event track and duration events. Queuing functions are published through one table of
 * names.
 */
#include "Nodes/NodeBlend2.h"

#include "KR/AttribDataTypes.h"
#include "KR/AttribSemantics.h"
#include "KR/Network.h"
#include "KR/NetworkDef.h"
#include "KR/NodeDef.h"
#include "KR/PlaybackPos.h"
#include "KR/Task.h"
#include "KR/TaskQueue.h"
#include "Nodes/NodeShare.h"
#include "Nodes/QueueParams.h"
#include "QMP/Assert.h"

namespace KR {

namespace {

// Serves two purposes: how close to an end a weight must be for an Opt form to use one child
// alone, and the smallest control range that mapBlend2ControlValue will divide by. A weight of
// 0.00005 therefore counts as 0, and 0.99995 as 1 when interpolating.
constexpr float kOptThreshold = 1e-4f;
// For inputs whose data handle is filled in while the task is being queued. They are marked
// resolved because the data already exists and no dependency on another task is added for them.
constexpr uint32_t kFlagsBoundInput = TPARAM_FLAG_INPUT | TPARAM_FLAG_RESOLVED;
constexpr uint16_t kTB = ATTRIB_SEMANTIC_TRANSFORM_BUFFER;
constexpr uint16_t kTD = ATTRIB_SEMANTIC_TRAJECTORY_DELTA_TRANSFORM;
constexpr uint16_t kTDTB = ATTRIB_SEMANTIC_TRAJECTORY_DELTA_TRANSFORM_BUFFER;
constexpr uint16_t kEvents = ATTRIB_SEMANTIC_SAMPLED_EVENTS_BUFFER;

// The float value of input control parameter 0 as its source pin holds it
// now (update connections brought it up to date); 0 when unconnected.
float controlValue0(const NodeDef* nodeDef, Network* net)
{
    // Reads without updating anything, so it is meant for queuing time. Called before update
    // connections has run in a frame, it would give the value left on the pin earlier.
    if (nodeDef->getNumInputCPConnections() == 0)
        return 0.0f;
    const InputCPConnection* connection = nodeDef->getInputCPConnection(0);
    if (connection->m_sourceNodeID == kInvalidNodeID)
        return 0.0f;
    const OutputCPPin* pin = net->getOutputCPPin(connection->m_sourceNodeID, connection->m_sourcePinIndex);
    // A missing pin and a pin without data both end up as 0, the same answer as for an unconnected
    // parameter.
    const auto* value = pin ? static_cast<const AttribDataFloat*>(pin->m_attribDataHandle.m_attribData) : nullptr;
    return value ? value->m_value : 0.0f;
}

// Brings input control parameter `index` up to date; its value, 0 when
// unconnected.
float updateControlValue(const NodeDef* nodeDef, Network* net, uint8_t index)
{
    // Asking for parameter 1 on a node with a single connection is allowed and gives 0, with
    // nothing updated.
    if (nodeDef->getNumInputCPConnections() <= index)
        return 0.0f;
    const InputCPConnection* connection = nodeDef->getInputCPConnection(index);
    if (connection->m_sourceNodeID == kInvalidNodeID)
        return 0.0f;
    // This call makes the source node compute its output, which is why callers run it even when
    // they discard the value: controlValue0 and controlParamInput later read the same pin without
    // updating it.
    const auto* value = static_cast<const AttribDataFloat*>(
        net->updateOutputCPAttribute(connection->m_sourceNodeID, connection->m_sourcePinIndex));
    return value ? value->m_value : 0.0f;
}

// Keeps this frame's blend weight in the node's bin (semantic 25), made on
// the first update.
void storeBlendWeight(const NodeDef* nodeDef, Network* net, float weight)
{
    const uint16_t nodeID = nodeDef->getNodeID();
    // The search accepts any frame, because the entry still carries the frame number of the last
    // update. Searching for the current frame would miss it and add a second entry.
    NodeBinEntry* entry = net->getAttribDataNodeBinEntry(ATTRIB_SEMANTIC_CP_FLOAT, nodeID, kAnyTarget, kAnyFrame);
    if (!entry)
    {
        AttribDataHandle handle;
        // Persistent memory and a permanent lifespan go together here: the same entry is reused on
        // later frames, so it must outlive the frame that created it.
        AttribDataFloat::create(handle, *net->getPersistentMemoryAllocator(), 0.0f);
        QMP_ASSERT(handle.m_attribData, "out of memory for node %u's blend weight", nodeID);
        AttribAddress address;
        address.m_owningNodeID = nodeID;
        address.m_targetNodeID = kAnyTarget;
        address.m_semantic = ATTRIB_SEMANTIC_CP_FLOAT;
        address.m_animSetIndex = kAnySet;
        address.m_validFrame = net->getCurrentFrameNo();
        entry = net->addAttribData(address, handle, kLifespanPermanent);
    }
    // blendWeightInput looks the weight up by the current frame number, so without this stamp it
    // would find nothing on the second and later frames.
    entry->m_address.m_validFrame = net->getCurrentFrameNo();
    // The value is overwritten in place, and task parameters bound by blendWeightInput point at
    // this same data. A frame's tasks must therefore have read the weight before the next update
    // connections stores a new one.
    static_cast<AttribDataFloat*>(entry->m_attribDataHandle.m_attribData)->m_value = weight;
}

// Replaces the whole active child list of the node. Both slots are written even when the count is
// 1, so no child of an earlier frame stays behind in slot 1; callers give kInvalidNodeID for the
// unused slot.
void setActiveChildren(const NodeDef* nodeDef, Network* net, uint16_t count, uint16_t first, uint16_t second)
{
    NodeConnections* connections = net->getActiveNodesConnections(nodeDef->getNodeID());
    QMP_ASSERT(connections->m_maxNumActiveChildNodes >= 2, "a Blend2 node %u has room for fewer than 2 children",
               nodeDef->getNodeID());
    connections->m_activeChildNodeIDs[0] = first;
    connections->m_activeChildNodeIDs[1] = second;
    connections->m_numActiveChildNodes = count;
}

// Child as the definition lists it, whether active or not. A slot beyond the defined children
// gives kInvalidNodeID, which the callers treat as no child.
uint16_t definitionChild(const NodeDef* nodeDef, uint16_t slot)
{
    return slot < nodeDef->getNumChildNodes() ? nodeDef->getChildNodeID(slot) : kInvalidNodeID;
}

// Brings the active children up to date with the animation set this node outputs. The active list
// must be final by now, since only children in it are visited; slots holding kInvalidNodeID are
// skipped.
void updateActiveChildren(const NodeDef* nodeDef, Network* net)
{
    const uint16_t nodeID = nodeDef->getNodeID();
    const uint16_t animSet = net->getNodeBin(nodeID)->m_outputAnimSet;
    const uint16_t count = net->getNumActiveChildren(nodeID);
    for (uint16_t c = 0; c < count; ++c)
    {
        const uint16_t child = net->getActiveChildNodeID(nodeID, c);
        if (child != kInvalidNodeID)
            net->updateNodeInstanceConnections(child, animSet);
    }
}

// True on the frame in which this node joins the active network, when a start position has to be
// handed to its children.
bool justBecameActive(const NodeDef* nodeDef, Network* net)
{
    return net->getActiveNodesConnections(nodeDef->getNodeID())->m_justBecameActive != 0;
}

// The Opt forms' children for weight w: child 0 alone below 1e-4, child 1
// alone within 1e-4 of 1 when interpolating, both otherwise. A child that
// was active and is no longer has its instance deleted.
uint16_t updateOptChildren(NodeDef* nodeDef, Network* net, float w, bool interpolating, bool handDown)
{
    const uint16_t nodeID = nodeDef->getNodeID();
    // The old list has to be saved before setActiveChildren overwrites it; otherwise there would
    // be no way to tell which child has dropped out. The bound of 2 protects this array.
    uint16_t before[2] = {kInvalidNodeID, kInvalidNodeID};
    const uint16_t countBefore = net->getNumActiveChildren(nodeID);
    for (uint16_t c = 0; c < countBefore && c < 2; ++c)
        before[c] = net->getActiveChildNodeID(nodeID, c);

    const uint16_t child0 = definitionChild(nodeDef, 0);
    const uint16_t child1 = definitionChild(nodeDef, 1);
    // With w = 0.5 both children are active. If w falls to 0 on the next frame, only child 0 is
    // listed, and child 1, found in the saved list but not in the new one, is deleted below. A
    // lone child 1 takes slot 0, so active slots do not always match definition slots.
    if (w < kOptThreshold)
        setActiveChildren(nodeDef, net, 1, child0, kInvalidNodeID);
    else if (interpolating && 1.0f - w < kOptThreshold)
        setActiveChildren(nodeDef, net, 1, child1, kInvalidNodeID);
    else
        setActiveChildren(nodeDef, net, 2, child0, child1);
    // Has to follow the new active list, because the hand-down visits active children, and precede
    // their update, so that they can already find their start position when they are updated.
    if (handDown && justBecameActive(nodeDef, net))
        handDownPlaybackPosInit(nodeDef, net, true);

    const NetworkDef* def = net->getNetworkDef();
    for (uint16_t c = 0; c < countBefore && c < 2; ++c)
    {
        const uint16_t old = before[c];
        if (old == kInvalidNodeID)
            continue;
        // Compares by node ID rather than by slot, as a child that stays active may have moved,
        // for example child 1 from slot 1 to slot 0 when w reaches 1.
        bool stillActive = false;
        for (uint16_t a = 0; a < net->getNumActiveChildren(nodeID); ++a)
            stillActive = stillActive || net->getActiveChildNodeID(nodeID, a) == old;
        if (!stillActive)
            Network::deleteNodeInstance(def->getNodeDef(old), net, nodeID, nodeID);
    }
    // Runs after the deletions, so only the children kept for this frame are updated.
    updateActiveChildren(nodeDef, net);
    return nodeID;
}

uint16_t updateOpt(NodeDef* nodeDef, Network* net, bool interpolating)
{
    // The control parameter is pulled up to date first; the queuing side later recomputes the same
    // weight from the pin through getBlend2Weight, so both sides choose the same end of the range.
    const float w =
        mapBlend2ControlValue(updateControlValue(nodeDef, net, 0), getBlend2ChildNodeWeights(net, nodeDef));
    storeBlendWeight(nodeDef, net, w);
    return updateOptChildren(nodeDef, net, w, interpolating, true);
}

// The generating-node search of the Blend2 family: the node answers the
// semantics `ownSemantics` accepts itself; a semantic its definition passes
// through goes on through the pass-through child (from the parent) or up to
// the parent (from that child).
template <typename Own>
uint16_t findGeneratingNode(uint16_t callingNodeID, bool fromParent, uint16_t semantic, NodeDef* nodeDef,
                            Network* net, Own ownSemantics)
{
    const uint16_t nodeID = nodeDef->getNodeID();
    // Semantics the node produces itself end the search here, whichever direction it came from.
    if (ownSemantics(semantic))
        return nodeID;
    // The definition's queuing function shows whether a semantic is passed through. Any function
    // other than the two pass-through ones means that this node neither generates the semantic nor
    // can point to the node that does.
    const QueueAttrTaskFn fn = nodeDef->getTaskQueueingFn(semantic);
    if (fn != queuePassThroughChild0 && fn != queuePassThroughChild1)
        return kInvalidNodeID;
    // The index refers to the active list. With one child active, a pass-through index of 1 is out
    // of range and the search ends without a result.
    const uint16_t index = nodeDef->getPassThroughChildIndex();
    if (index >= net->getNumActiveChildren(nodeID))
        return kInvalidNodeID;
    const uint16_t child = net->getActiveChildNodeID(nodeID, index);
    uint16_t next;
    if (fromParent)
        next = child;
    else if (callingNodeID == child)
        next = net->getActiveParentNodeID(nodeID);
    else
        return kInvalidNodeID;
    // The search continues in the next node with this node as the caller, which lets that node
    // make the same check on its own children. A missing definition or search function ends it
    // with kInvalidNodeID.
    NodeDef* nextDef = net->getNetworkDef()->getNodeDef(next);
    FindGeneratingNodeForSemanticFn find = nextDef ? nextDef->getFindGeneratingNodeFn() : nullptr;
    return find ? find(nodeID, fromParent, semantic, nextDef, net) : kInvalidNodeID;
}

// The node's blend weight of this frame, made by update connections.
void blendWeightInput(Task* task, Network* net, uint32_t index, uint16_t nodeID)
{
    // The weight is bound directly to the bin entry and adds no dependency. If update connections
    // has not stored a weight for this frame, the handle stays empty and the assertion below
    // fires.
    const uint32_t frame = net->getCurrentFrameNo();
    TaskParameter* weight = &task->m_params[index];
    weight->init(ATTRIB_SEMANTIC_CP_FLOAT, nodeID, kAnyTarget, kFlagsBoundInput, frame, kAnySet, 0);
    if (NodeBinEntry* entry = net->getAttribDataNodeBinEntry(ATTRIB_SEMANTIC_CP_FLOAT, nodeID, kAnyTarget, frame))
        weight->m_attribDataHandle = entry->m_attribDataHandle;
    QMP_ASSERT(weight->m_attribDataHandle.m_attribData, "Blend2 node %u has no blend weight this frame", nodeID);
}

// The float that input control parameter `connection` holds now (update
// connections brought it up to date).
void controlParamInput(Task* task, Network* net, uint32_t index, const NodeDef* nodeDef, uint8_t connection)
{
    TaskParameter* param = &task->m_params[index];
    // A connection index past the end becomes null, so the assertion reports it together with a
    // connection that has no source node. Unlike updateControlValue, this function has no fallback
    // of 0.
    const InputCPConnection* source =
        connection < nodeDef->getNumInputCPConnections() ? nodeDef->getInputCPConnection(connection) : nullptr;
    QMP_ASSERT(source && source->m_sourceNodeID != kInvalidNodeID,
               "node %u needs input control parameter %u connected", nodeDef->getNodeID(), connection);
    param->init(ATTRIB_SEMANTIC_CP_FLOAT, source->m_sourceNodeID, kAnyTarget, kFlagsBoundInput,
                net->getCurrentFrameNo(), kAnySet, kLifespanPermanent);
    // Binds the handle on the source's output pin, not a copy of the number, so the pin must have
    // been updated earlier in the frame.
    param->m_attribDataHandle =
        net->getOutputCPPin(source->m_sourceNodeID, source->m_sourcePinIndex)->m_attribDataHandle;
}

// The weight of the event blends: the blend weight, or the raw value of
// input control parameter 1.
void eventWeightInput(Task* task, Network* net, uint32_t index, const NodeDef* nodeDef, bool controlParam1)
{
    // Parameter 1 is not mapped through the child weights. With child weights 2 and 6, a value of
    // 3 on parameter 0 becomes 0.25, while a value of 3 on parameter 1 reaches the task as 3.
    if (controlParam1)
        controlParamInput(task, net, index, nodeDef, 1);
    else
        blendWeightInput(task, net, index, nodeDef->getNodeID());
}

// Sync-events Blend2: the node's own time on the blended sync-event track,
// from the parent's update time or, under a node that hands down a sync-event
// position, from that position.
Task* queueSyncEventsTimePos(NodeDef* nodeDef, TaskQueue* queue, Network* net, Task* dependentTask,
                             TaskParameter* dependentParameter)
{
    const uint16_t nodeID = nodeDef->getNodeID();
    // Selects between two tasks with different parameter layouts. The time-driven one has 8
    // parameters, with the loop flag at 3 and the event track at 4; the other has 7, with those
    // two swapped and no start position.
    const bool timeDriven = isTimeDriven(nodeDef, net);
    Task* task = queue->createTask(timeDriven ? 122 : 123, nodeID, timeDriven ? 8 : 7, dependentTask,
                                   dependentParameter);
    if (!task)
        return nullptr;
    const uint32_t frame = net->getCurrentFrameNo();
    const uint16_t parent = net->getActiveParentNodeID(nodeID);
    // The position belongs to the parent but is targeted at this node, so a parent can give each
    // child a different one.
    dependentInput(task, net, 0, timeDriven ? ATTRIB_SEMANTIC_UPDATE_TIME_POS : ATTRIB_SEMANTIC_UPDATE_SYNC_EVENT_POS,
                   parent, nodeID, frame, kAnySet);
    frameOutput(task, net, 1, nodeID, ATTRIB_SEMANTIC_TIME_POS, kAnySet);
    frameOutput(task, net, 2, nodeID, ATTRIB_SEMANTIC_FRACTION_POS, kAnySet);
    const uint32_t loopAt = timeDriven ? 3 : 4;
    definitionInput(task, loopAt, nodeDef, ATTRIB_SEMANTIC_LOOP, 0);
    // The node's own blended track is needed to turn time into an event position, so the task from
    // queueSyncEventsTrack has to come before this one.
    dependentInput(task, net, timeDriven ? 4 : 3, ATTRIB_SEMANTIC_SYNC_EVENT_TRACK, nodeID, kAnyTarget, frame,
                   kAnySet);
    // Read and written: the position from the previous update is the starting point of this one,
    // so it is kept in persistent memory and not per frame.
    persistentOutput(task, net, 5, nodeID, ATTRIB_SEMANTIC_UPDATE_SYNC_EVENT_POS, kFlagsReadWriteOutput);
    persistentOutput(task, net, 6, nodeID, ATTRIB_SEMANTIC_UPDATE_TIME_POS, TPARAM_FLAG_OUTPUT);
    // Only the time-driven task takes a start position; under a parent that hands down a
    // sync-event position, that position already decides where the node is.
    if (timeDriven)
        playbackPosInitInput(task, net, 7, nodeID);
    return task;
}

// The children's sync-event tracks blended into the node's own.
template <bool ControlParam1>
Task* queueSyncEventsTrack(NodeDef* nodeDef, TaskQueue* queue, Network* net, Task* dependentTask,
                           TaskParameter* dependentParameter)
{
    const uint16_t nodeID = nodeDef->getNodeID();
    Task* task = queue->createTask(124, nodeID, 6, dependentTask, dependentParameter);
    if (!task)
        return nullptr;
    const uint32_t frame = net->getCurrentFrameNo();
    // The children's tracks are requested for this node's animation set, whereas the blended
    // result is stored for any set.
    const uint16_t animSet = nodeAnimSet(net, nodeID);
    persistentOutput(task, net, 0, nodeID, ATTRIB_SEMANTIC_SYNC_EVENT_TRACK, TPARAM_FLAG_OUTPUT);
    // Both active slots are read, so two children must be active. The Opt entries in the table
    // pass one child through at the ends of the weight range before getting here.
    for (uint16_t c = 0; c < 2; ++c)
        dependentInput(task, net, 1 + c, ATTRIB_SEMANTIC_SYNC_EVENT_TRACK, net->getActiveChildNodeID(nodeID, c),
                       kAnyTarget, frame, animSet);
    definitionInput(task, 3, nodeDef, ATTRIB_SEMANTIC_START_SYNC_EVENT_INDEX, 0);
    // The same template argument should be used for the track and for the duration events of a
    // node, so that both are blended with one weight.
    eventWeightInput(task, net, 4, nodeDef, ControlParam1);
    playbackPosInitInput(task, net, 5, nodeID);
    return task;
}

// The children's duration-event track sets blended on the node's track.
template <bool ControlParam1>
Task* queueSyncEventsDurationEvents(NodeDef* nodeDef, TaskQueue* queue, Network* net, Task* dependentTask,
                                    TaskParameter* dependentParameter)
{
    const uint16_t nodeID = nodeDef->getNodeID();
    Task* task = queue->createTask(81, nodeID, 8, dependentTask, dependentParameter);
    if (!task)
        return nullptr;
    const uint32_t frame = net->getCurrentFrameNo();
    frameOutput(task, net, 0, nodeID, ATTRIB_SEMANTIC_DURATION_EVENT_TRACK_SET, kAnySet);
    for (uint16_t c = 0; c < 2; ++c)
        dependentInput(task, net, 1 + c, ATTRIB_SEMANTIC_DURATION_EVENT_TRACK_SET,
                       net->getActiveChildNodeID(nodeID, c), kAnyTarget, frame, kAnySet);
    // The blended events are placed on the node's own track, which makes this task depend on the
    // track blend as well as on both children.
    dependentInput(task, net, 3, ATTRIB_SEMANTIC_SYNC_EVENT_TRACK, nodeID, kAnyTarget, frame, kAnySet);
    eventWeightInput(task, net, 4, nodeDef, ControlParam1);
    definitionInput(task, 5, nodeDef, ATTRIB_SEMANTIC_DURATION_EVENT_MATCHING_OP, 0);
    definitionInput(task, 6, nodeDef, ATTRIB_SEMANTIC_LOOP, 0);
    // An optional input: when the node's bin has no such entry, the parameter is left without data
    // and the task is queued all the same.
    TaskParameter* matching = &task->m_params[7];
    matching->init(ATTRIB_SEMANTIC_CP_UINT, nodeID, kAnyTarget, TPARAM_FLAG_INPUT | TPARAM_FLAG_RESOLVED |
                   TPARAM_FLAG_OPTIONAL, kValidAllFrames, kAnySet, 0);
    if (NodeBinEntry* entry =
            net->getAttribDataNodeBinEntry(ATTRIB_SEMANTIC_CP_UINT, nodeID, kAnyTarget, kValidAllFrames, kAnySet))
        matching->m_attribDataHandle = entry->m_attribDataHandle;
    return task;
}

// The children's sampled events combined; time-driven nodes also sample
// their blended duration events.
Task* queueSyncEventsSampledEvents(NodeDef* nodeDef, TaskQueue* queue, Network* net, Task* dependentTask,
                                   TaskParameter* dependentParameter)
{
    const uint16_t nodeID = nodeDef->getNodeID();
    // Task 79 only combines the children's sampled events and takes 4 parameters. Task 80 also
    // samples the node's duration events, for which it needs the event set, the track, the
    // fraction and the loop flag, 8 parameters in all.
    const bool timeDriven = isTimeDriven(nodeDef, net);
    Task* task = queue->createTask(timeDriven ? 80 : 79, nodeID, timeDriven ? 8 : 4, dependentTask,
                                   dependentParameter);
    if (!task)
        return nullptr;
    const uint32_t frame = net->getCurrentFrameNo();
    const uint16_t animSet = nodeAnimSet(net, nodeID);
    frameOutput(task, net, 0, nodeID, kEvents, kAnySet);
    for (uint16_t c = 0; c < 2; ++c)
        dependentInput(task, net, 1 + c, kEvents, net->getActiveChildNodeID(nodeID, c), kAnyTarget, frame, animSet);
    // The weight source is chosen here from the number of connections and not by a template
    // argument. A node with two connections uses the raw value of parameter 1, so that one must
    // really be connected or controlParamInput asserts.
    const bool secondWeight = nodeDef->getNumInputCPConnections() > 1;
    if (!timeDriven)
    {
        eventWeightInput(task, net, 3, nodeDef, secondWeight);
        return task;
    }
    dependentInput(task, net, 3, ATTRIB_SEMANTIC_DURATION_EVENT_TRACK_SET, nodeID, kAnyTarget, frame, kAnySet);
    dependentInput(task, net, 4, ATTRIB_SEMANTIC_SYNC_EVENT_TRACK, nodeID, kAnyTarget, frame, animSet);
    // The fraction comes from this node's time position task, which ties event sampling to the
    // position computed for the same frame.
    dependentInput(task, net, 5, ATTRIB_SEMANTIC_FRACTION_POS, nodeID, kAnyTarget, frame, kAnySet);
    eventWeightInput(task, net, 6, nodeDef, secondWeight);
    definitionInput(task, 7, nodeDef, ATTRIB_SEMANTIC_LOOP, 0);
    return task;
}

// Turns a task ID and a semantic into a plain function of the queuing signature, so that the table
// can hold one entry for each combination.
template <uint32_t TaskID, uint16_t Semantic>
Task* queueBlend2(NodeDef* nodeDef, TaskQueue* queue, Network* net, Task* dependentTask,
                  TaskParameter* dependentParameter)
{
    return queueBlend2Task(nodeDef, queue, net, dependentTask, dependentParameter, TaskID, Semantic);
}

// Passes a child through at the ends of the weight range, or queues `Full`.
template <QueueAttrTaskFn Full, bool BothEnds>
Task* queueOpt(NodeDef* nodeDef, TaskQueue* queue, Network* net, Task* dependentTask, TaskParameter* dependentParameter)
{
    // Uses the same mapping and threshold as updateOptChildren. Near an end only one child may be
    // active, and the two-input task would then find no second child to read.
    const float w = getBlend2Weight(nodeDef, net);
    uint16_t pass = kInvalidNodeID;
    if (w < kOptThreshold)
        pass = definitionChild(nodeDef, 0);
    else if (BothEnds && 1.0f - w < kOptThreshold)
        pass = definitionChild(nodeDef, 1);
    // If the definition lacks the chosen child, the full task is queued instead of a pass-through.
    if (pass != kInvalidNodeID)
        return queuePassThroughFromChildNode(pass, nodeDef, queue, net, dependentTask, dependentParameter);
    return Full(nodeDef, queue, net, dependentTask, dependentParameter);
}


} // namespace

// Control values at which child 0 and child 1 have full weight. An array with fewer than two
// values counts as absent, and the null returned then makes mapBlend2ControlValue use the range 0
// to 1.
const AttribDataFloatArray* getBlend2ChildNodeWeights(const Network*, const NodeDef* nodeDef)
{
    const auto* weights =
        static_cast<const AttribDataFloatArray*>(nodeDef->getAttribData(ATTRIB_SEMANTIC_CHILD_NODE_WEIGHTS, 0));
    return weights && weights->m_numValues >= 2 ? weights : nullptr;
}

// Maps a control value to a blend weight, clamped to 0 to 1. With child weights 2 and 6, a value
// of 3 gives (3 - 2) / (6 - 2) = 0.25, 1 gives 0 and 7 gives 1.
float mapBlend2ControlValue(float x, const AttribDataFloatArray* childWeights)
{
    const float w0 = childWeights ? childWeights->values<float>()[0] : 0.0f;
    const float w1 = childWeights ? childWeights->values<float>()[1] : 1.0f;
    // A NaN control value would pass both range tests and give NaN; it blends
    // as the low end instead.
    if (x != x)
        return 0.0f;
    if (x < w0)
        return 0.0f;
    if (w1 < x)
        return 1.0f;
    // Guards the division. When both child weights are 0.5, only x = 0.5 gets this far and yields
    // 0; larger values have already returned 1, so the mapping becomes a step.
    if (w1 - w0 < kOptThreshold)
        return 0.0f;
    return (x - w0) / (w1 - w0);
}

// Recomputes the weight from the pin and not from the stored bin entry. Valid once update
// connections has brought control parameter 0 up to date in this frame.
float getBlend2Weight(const NodeDef* nodeDef, Network* net)
{
    return mapBlend2ControlValue(controlValue0(nodeDef, net), getBlend2ChildNodeWeights(net, nodeDef));
}

// Common to the two-input blends: parameter 0 is the output, 1 and 2 are the same semantic from
// the two active children, and 3 is the stored weight. Both active slots must hold a child.
Task* queueBlend2Task(NodeDef* nodeDef, TaskQueue* queue, Network* net, Task* dependentTask,
                      TaskParameter* dependentParameter, uint32_t taskID, uint16_t semantic)
{
    const uint16_t nodeID = nodeDef->getNodeID();
    Task* task = queue->createTask(taskID, nodeID, 4, dependentTask, dependentParameter);
    // Without a new task there are no parameters to fill in, so null goes back to the caller.
    if (!task)
        return nullptr;
    const uint32_t frame = net->getCurrentFrameNo();
    // The output's lifespan is looked up per node and semantic, so a result that is read after the
    // update can be kept longer than one used only by other tasks.
    task->m_params[0].init(semantic, nodeID, kAnyTarget, TPARAM_FLAG_OUTPUT, frame, kAnySet,
                           net->getPostUpdateAccessLifespan(nodeID, semantic, 0));
    for (uint16_t c = 0; c < 2; ++c)
    {
        TaskParameter* input = &task->m_params[1 + c];
        input->init(semantic, net->getActiveChildNodeID(nodeID, c), kAnyTarget, TPARAM_FLAG_INPUT, frame, kAnySet, 0);
        addDependency(task, net, input);
    }
    blendWeightInput(task, net, 3, nodeID);
    return task;
}

// The single child an interpolating Opt node needs at its current weight, or kInvalidNodeID when
// both are needed. A weight of 0 gives child 0, 1 gives child 1, and 0.5 gives kInvalidNodeID.
uint16_t getBlend2OptActiveChildInterp(const NodeDef* nodeDef, Network* net)
{
    const float w = getBlend2Weight(nodeDef, net);
    if (w < kOptThreshold)
        return definitionChild(nodeDef, 0);
    if (1.0f - w < kOptThreshold)
        return definitionChild(nodeDef, 1);
    return kInvalidNodeID;
}

// Has no case for a weight near 1: adding or subtracting child 1 at full weight still needs child
// 0, so only the low end reduces to one child.
uint16_t getBlend2OptActiveChildAddSub(const NodeDef* nodeDef, Network* net)
{
    return getBlend2Weight(nodeDef, net) < kOptThreshold ? definitionChild(nodeDef, 0) : kInvalidNodeID;
}

// Copies the start position meant for this node to its active children, which must therefore be
// set beforehand. With `onlyWithout`, a child that already has one keeps it. Does nothing when no
// start position is found.
void handDownPlaybackPosInit(const NodeDef* nodeDef, Network* net, bool onlyWithout)
{
    const NetworkDef* def = net->getNetworkDef();
    uint16_t current = nodeDef->getNodeID();
    uint16_t target = kAnyTarget;
    NodeBinEntry* found = nullptr;
    // Looks on the node itself first, then climbs for as long as the nodes are pass-through, each
    // time asking the parent for an entry targeted at the child it came from. The count bounds the
    // climb by the number of node definitions, so it ends even if the parent links form a loop.
    for (uint32_t guard = 0; guard < def->getNumNodeDefs() + 1u; ++guard)
    {
        found = net->getAttribDataNodeBinEntry(ATTRIB_SEMANTIC_PLAYBACK_POS_INIT, current, target,
                                               net->getCurrentFrameNo());
        if (found)
            break;
        const NodeDef* currentDef = def->getNodeDef(current);
        if (!currentDef || !(currentDef->getNodeFlags() & NODE_FLAG_PASS_THROUGH))
            return;
        target = current;
        current = net->getActiveParentNodeID(current);
        if (current == kInvalidNodeID)
            return;
    }
    if (!found || !found->m_attribDataHandle.m_attribData)
        return;
    const auto* init = static_cast<const AttribDataPlaybackPosInit*>(found->m_attribDataHandle.m_attribData);
    const uint16_t nodeID = nodeDef->getNodeID();
    for (uint16_t c = 0; c < net->getNumActiveChildren(nodeID); ++c)
    {
        const uint16_t child = net->getActiveChildNodeID(nodeID, c);
        if (child == kInvalidNodeID)
            continue;
        if (onlyWithout &&
            net->getAttribDataNodeBinEntry(ATTRIB_SEMANTIC_PLAYBACK_POS_INIT, child, kAnyTarget, kValidAllFrames))
            continue;
        AttribDataHandle copy;
        // Each child receives its own allocation, made in persistent memory to match the permanent
        // lifespan given below.
        AttribDataPlaybackPosInit::create(copy, *net->getPersistentMemoryAllocator(), init->m_startValueIsFraction != 0,
                                          init->m_startValue, init->m_adjustStartSyncEventIndex);
        QMP_ASSERT(copy.m_attribData, "out of memory for a playback-position initialisation");
        AttribAddress address;
        address.m_owningNodeID = child;
        address.m_targetNodeID = kAnyTarget;
        address.m_semantic = ATTRIB_SEMANTIC_PLAYBACK_POS_INIT;
        address.m_animSetIndex = kAnySet;
        // Marked valid for all frames, so the child can find it whichever frame it looks in. The
        // `onlyWithout` test above searches with this same mark.
        address.m_validFrame = kValidAllFrames;
        net->addAttribData(address, copy, kLifespanPermanent);
    }
}

namespace {

// Links names to queuing functions; the template arguments carry the task ID and the semantic and
// must agree with the name. In the Opt transform and trajectory entries, the last argument is true
// only where both parts interpolate: an additive part at weight 1 still needs child 0, so it
// cannot pass child 1 through. The purely subtractive tasks, such as 28 and 88, have no Opt entry.
const NamedQueuingFn kQueuingFns[] = {
    {"nodeBlend2QueueBlend2TransformBuffsAddAttAddPos", queueBlend2<24, kTB>},
    {"nodeBlend2QueueBlend2TransformBuffsAddAttInterpPos", queueBlend2<25, kTB>},
    {"nodeBlend2QueueBlend2TransformBuffsInterpAttAddPos", queueBlend2<26, kTB>},
    {"nodeBlend2QueueBlend2TransformBuffsInterpAttInterpPos", queueBlend2<27, kTB>},
    {"nodeBlend2QueueBlend2TransformBuffsSubtractAttSubtractPos", queueBlend2<28, kTB>},
    {"nodeBlend2QueueSampledEventsBuffers", queueBlend2<79, kEvents>},
    {"nodeBlend2QueueTrajectoryDeltaTransformAddAttAddPos", queueBlend2<82, kTD>},
    {"nodeBlend2QueueTrajectoryDeltaTransformAddAttInterpPos", queueBlend2<83, kTD>},
    {"nodeBlend2QueueTrajectoryDeltaTransformAddAttSlerpPos", queueBlend2<84, kTD>},
    {"nodeBlend2QueueTrajectoryDeltaTransformInterpAttAddPos", queueBlend2<85, kTD>},
    {"nodeBlend2QueueTrajectoryDeltaTransformInterpAttInterpPos", queueBlend2<86, kTD>},
    {"nodeBlend2QueueTrajectoryDeltaTransformInterpAttSlerpPos", queueBlend2<87, kTD>},
    {"nodeBlend2QueueTrajectoryDeltaTransformSubtractAttSubtractPos", queueBlend2<88, kTD>},
    {"nodeBlend2QueueTrajectoryDeltaTransformSubtractAttSlerpPos", queueBlend2<89, kTD>},
    {"nodeBlend2QueueTrajectoryDeltaAndTransformsAddAttAddPosSlerpTraj", queueBlend2<90, kTDTB>},
    {"nodeBlend2QueueTrajectoryDeltaAndTransformsAddAttInterpPosSlerpTraj", queueBlend2<91, kTDTB>},
    {"nodeBlend2QueueTrajectoryDeltaAndTransformsInterpAttAddPosSlerpTraj", queueBlend2<92, kTDTB>},
    {"nodeBlend2QueueTrajectoryDeltaAndTransformsInterpAttInterpPosSlerpTraj", queueBlend2<93, kTDTB>},
    {"nodeBlend2QueueTrajectoryDeltaAndTransformsSubtractAttSubtractPosSlerpTraj", queueBlend2<94, kTDTB>},
    {"nodeBlend2QueueTrajectoryDeltaAndTransformsAddAttAddPosInterpTraj", queueBlend2<95, kTDTB>},
    {"nodeBlend2QueueTrajectoryDeltaAndTransformsAddAttInterpPosInterpTraj", queueBlend2<96, kTDTB>},
    {"nodeBlend2QueueTrajectoryDeltaAndTransformsInterpAttAddPosInterpTraj", queueBlend2<97, kTDTB>},
    {"nodeBlend2QueueTrajectoryDeltaAndTransformsInterpAttInterpPosInterpTraj", queueBlend2<98, kTDTB>},
    {"nodeBlend2QueueTrajectoryDeltaAndTransformsSubtractAttSubtractPosInterpTraj", queueBlend2<99, kTDTB>},
    {"nodeBlend2OptQueueBlend2TransformBuffsAddAttAddPos", queueOpt<queueBlend2<24, kTB>, false>},
    {"nodeBlend2OptQueueBlend2TransformBuffsAddAttInterpPos", queueOpt<queueBlend2<25, kTB>, false>},
    {"nodeBlend2OptQueueBlend2TransformBuffsInterpAttAddPos", queueOpt<queueBlend2<26, kTB>, false>},
    {"nodeBlend2OptQueueBlend2TransformBuffsInterpAttInterpPos", queueOpt<queueBlend2<27, kTB>, true>},
    {"nodeBlend2OptQueueSampledEventsBuffers", queueOpt<queueBlend2<79, kEvents>, true>},
    {"nodeBlend2OptQueueTrajectoryDeltaTransformAddAttAddPos", queueOpt<queueBlend2<82, kTD>, false>},
    {"nodeBlend2OptQueueTrajectoryDeltaTransformAddAttInterpPos", queueOpt<queueBlend2<83, kTD>, false>},
    {"nodeBlend2OptQueueTrajectoryDeltaTransformAddAttSlerpPos", queueOpt<queueBlend2<84, kTD>, false>},
    {"nodeBlend2OptQueueTrajectoryDeltaTransformInterpAttAddPos", queueOpt<queueBlend2<85, kTD>, false>},
    {"nodeBlend2OptQueueTrajectoryDeltaTransformInterpAttInterpPos", queueOpt<queueBlend2<86, kTD>, true>},
    {"nodeBlend2OptQueueTrajectoryDeltaTransformInterpAttSlerpPos", queueOpt<queueBlend2<87, kTD>, true>},
    {"nodeBlend2OptQueueTrajectoryDeltaAndTransformsAddAttAddPosSlerpTraj", queueOpt<queueBlend2<90, kTDTB>, false>},
    {"nodeBlend2OptQueueTrajectoryDeltaAndTransformsAddAttInterpPosSlerpTraj", queueOpt<queueBlend2<91, kTDTB>, false>},
    {"nodeBlend2OptQueueTrajectoryDeltaAndTransformsInterpAttAddPosSlerpTraj", queueOpt<queueBlend2<92, kTDTB>, false>},
    {"nodeBlend2OptQueueTrajectoryDeltaAndTransformsInterpAttInterpPosSlerpTraj", queueOpt<queueBlend2<93, kTDTB>, true>},
    {"nodeBlend2OptQueueTrajectoryDeltaAndTransformsAddAttAddPosInterpTraj", queueOpt<queueBlend2<95, kTDTB>, false>},
    {"nodeBlend2OptQueueTrajectoryDeltaAndTransformsAddAttInterpPosInterpTraj", queueOpt<queueBlend2<96, kTDTB>, false>},
    {"nodeBlend2OptQueueTrajectoryDeltaAndTransformsInterpAttAddPosInterpTraj", queueOpt<queueBlend2<97, kTDTB>, false>},
    {"nodeBlend2OptQueueTrajectoryDeltaAndTransformsInterpAttInterpPosInterpTraj", queueOpt<queueBlend2<98, kTDTB>, true>},
    {"nodeBlend2SyncEventsQueueTimePos", queueSyncEventsTimePos},
    {"nodeBlend2SyncEventsQueueSyncEventTrackControlParam0", queueSyncEventsTrack<false>},
    {"nodeBlend2SyncEventsQueueSyncEventTrackControlParam1", queueSyncEventsTrack<true>},
    {"nodeBlend2SyncEventsQueueBlend2DurationEventTrackSetsControlParam0", queueSyncEventsDurationEvents<false>},
    {"nodeBlend2SyncEventsQueueBlend2DurationEventTrackSetsControlParam1", queueSyncEventsDurationEvents<true>},
    {"nodeBlend2SyncEventsQueueSampledEventsBuffers", queueSyncEventsSampledEvents},
    {"nodeBlend2OptSyncEventsQueueSyncEventTrackControlParam0", queueOpt<queueSyncEventsTrack<false>, true>},
    {"nodeBlend2OptSyncEventsQueueSyncEventTrackControlParam1", queueOpt<queueSyncEventsTrack<true>, true>},
    {"nodeBlend2OptSyncEventsQueueBlend2DurationEventTrackSetsControlParam0",
     queueOpt<queueSyncEventsDurationEvents<false>, true>},
    {"nodeBlend2OptSyncEventsQueueBlend2DurationEventTrackSetsControlParam1",
     queueOpt<queueSyncEventsDurationEvents<true>, true>},
    {"nodeBlend2OptInterpSyncEventsQueueSampledEventsBuffers", queueOpt<queueSyncEventsSampledEvents, true>},
    {"nodeBlend2OptAddSubSyncEventsQueueSampledEventsBuffers", queueOpt<queueSyncEventsSampledEvents, false>},
};

} // namespace

std::span<const NamedQueuingFn> blend2QueuingFns()
{
    // The table has static storage, so the returned span stays valid for the life of the program.
    return kQueuingFns;
}

// Plain form: both children stay active whatever the weight. The weight is stored first, then the
// child list is set, start positions are handed down on the first active frame, and only then are
// the children updated.
uint16_t nodeBlend2UpdateConnections(NodeDef* nodeDef, Network* net)
{
    const float x = updateControlValue(nodeDef, net, 0);
    storeBlendWeight(nodeDef, net, mapBlend2ControlValue(x, getBlend2ChildNodeWeights(net, nodeDef)));
    setActiveChildren(nodeDef, net, 2, definitionChild(nodeDef, 0), definitionChild(nodeDef, 1));
    if (justBecameActive(nodeDef, net))
        handDownPlaybackPosInit(nodeDef, net, true);
    updateActiveChildren(nodeDef, net);
    return nodeDef->getNodeID();
}

// Does not read control parameter 0; the constant 1 goes through the usual mapping instead, which
// gives weight 1 for the default range 0 to 1. Start positions are handed down even to children
// that already have one.
uint16_t nodeBlend2UpdateConnectionsFixBlendWeight(NodeDef* nodeDef, Network* net)
{
    storeBlendWeight(nodeDef, net, mapBlend2ControlValue(1.0f, getBlend2ChildNodeWeights(net, nodeDef)));
    setActiveChildren(nodeDef, net, 2, definitionChild(nodeDef, 0), definitionChild(nodeDef, 1));
    if (justBecameActive(nodeDef, net))
        handDownPlaybackPosInit(nodeDef, net, false);
    updateActiveChildren(nodeDef, net);
    return nodeDef->getNodeID();
}

// For blends where weight 1 means child 1 alone, so either child can be dropped at its end of the
// range.
uint16_t nodeBlend2OptUpdateConnectionsInterp(NodeDef* nodeDef, Network* net)
{
    return updateOpt(nodeDef, net, true);
}

// For additive and subtractive blends, where only child 1 can be dropped; child 0 is the base and
// stays active at every weight.
uint16_t nodeBlend2OptUpdateConnectionsAddSubstractive(NodeDef* nodeDef, Network* net)
{
    return updateOpt(nodeDef, net, false);
}

namespace {

// Both children active and brought up to date; no playback-position hand-down.
uint16_t syncEventsBothChildren(NodeDef* nodeDef, Network* net, float x)
{
    storeBlendWeight(nodeDef, net, mapBlend2ControlValue(x, getBlend2ChildNodeWeights(net, nodeDef)));
    setActiveChildren(nodeDef, net, 2, definitionChild(nodeDef, 0), definitionChild(nodeDef, 1));
    updateActiveChildren(nodeDef, net);
    return nodeDef->getNodeID();
}

// The value that maps to weight 1 (0 when the child weights are reversed or
// too close).
float fullWeightControlValue(const NodeDef* nodeDef, const Network* net)
{
    const AttribDataFloatArray* weights = getBlend2ChildNodeWeights(net, nodeDef);
    // Without child weights the range is 0 to 1, so 1 is the value that maps to full weight. With
    // child weights 2 and 6 the result is 6, which maps to (6 - 2) / (6 - 2) = 1.
    return weights ? weights->values<float>()[1] : 1.0f;
}

// Shared by the Opt sync-events forms. It differs from updateOpt in being able to refresh control
// parameter 1 and in handing down no start position.
uint16_t syncEventsOpt(NodeDef* nodeDef, Network* net, bool interpolating, bool bothControlParams)
{
    const float x = updateControlValue(nodeDef, net, 0);
    // The value is dropped here on purpose: the event blends bind parameter 1 straight from its
    // pin, so the pin only has to be current by then. It has no influence on which children are
    // active.
    if (bothControlParams)
        updateControlValue(nodeDef, net, 1);
    const float w = mapBlend2ControlValue(x, getBlend2ChildNodeWeights(net, nodeDef));
    storeBlendWeight(nodeDef, net, w);
    return updateOptChildren(nodeDef, net, w, interpolating, false);
}

} // namespace

// Needs no control parameter at all: the weight is fixed at the value that stands for child 1 in
// full.
uint16_t nodeBlend2SyncEventsUpdateConnectionsNoControlParams(NodeDef* nodeDef, Network* net)
{
    return syncEventsBothChildren(nodeDef, net, fullWeightControlValue(nodeDef, net));
}

uint16_t nodeBlend2SyncEventsUpdateConnectionsControlParam0(NodeDef* nodeDef, Network* net)
{
    return syncEventsBothChildren(nodeDef, net, updateControlValue(nodeDef, net, 0));
}

// Parameter 0 is refreshed, so its pin is current for code that reads it, but the stored weight
// does not depend on it.
uint16_t nodeBlend2SyncEventsUpdateConnectionsControlParam0FixBlendWeight(NodeDef* nodeDef, Network* net)
{
    updateControlValue(nodeDef, net, 0);
    return syncEventsBothChildren(nodeDef, net, fullWeightControlValue(nodeDef, net));
}

// Parameter 0 alone sets the blend weight. Parameter 1 is refreshed for the event tasks, which
// bind its raw value through controlParamInput.
uint16_t nodeBlend2SyncEventsUpdateConnectionsControlParam0and1(NodeDef* nodeDef, Network* net)
{
    const float x = updateControlValue(nodeDef, net, 0);
    updateControlValue(nodeDef, net, 1);
    return syncEventsBothChildren(nodeDef, net, x);
}

// Either child may be dropped; parameter 1 is not refreshed, so this goes with the event queuing
// functions that use the blend weight.
uint16_t nodeBlend2OptInterpSyncEventsUpdateConnectionsControlParam0(NodeDef* nodeDef, Network* net)
{
    return syncEventsOpt(nodeDef, net, true, false);
}

uint16_t nodeBlend2OptInterpSyncEventsUpdateConnectionsControlParam0and1(NodeDef* nodeDef, Network* net)
{
    return syncEventsOpt(nodeDef, net, true, true);
}

// Child 0 is kept at every weight, and child 1 is dropped when the weight is below 1e-4.
uint16_t nodeBlend2OptAddSubSyncEventsUpdateConnectionsControlParam0(NodeDef* nodeDef, Network* net)
{
    return syncEventsOpt(nodeDef, net, false, false);
}

uint16_t nodeBlend2OptAddSubSyncEventsUpdateConnectionsControlParam0and1(NodeDef* nodeDef, Network* net)
{
    return syncEventsOpt(nodeDef, net, false, true);
}

// Compared with the plain form, the node also answers for the sync event position, the fraction
// and the sync event track, as it keeps its own time on the blended track.
uint16_t nodeBlend2SyncEventsFindGeneratingNodeForSemantic(uint16_t callingNodeID, bool fromParent,
                                                           uint16_t semantic, NodeDef* nodeDef, Network* net)
{
    return findGeneratingNode(callingNodeID, fromParent, semantic, nodeDef, net, [](uint16_t s) {
        switch (s)
        {
        case ATTRIB_SEMANTIC_UPDATE_SYNC_EVENT_POS:
        case ATTRIB_SEMANTIC_TIME_POS:
        case ATTRIB_SEMANTIC_FRACTION_POS:
        case ATTRIB_SEMANTIC_TRANSFORM_BUFFER:
        case ATTRIB_SEMANTIC_TRAJECTORY_DELTA_TRANSFORM:
        case ATTRIB_SEMANTIC_TRAJECTORY_DELTA_TRANSFORM_BUFFER:
        case ATTRIB_SEMANTIC_SYNC_EVENT_TRACK:
        case ATTRIB_SEMANTIC_SAMPLED_EVENTS_BUFFER:
            return true;
        default:
            return false;
        }
    });
}

// Semantics not listed here, the sync event track for instance, are answered only by following a
// pass-through child, or not at all.
uint16_t nodeBlend2FindGeneratingNodeForSemantic(uint16_t callingNodeID, bool fromParent, uint16_t semantic,
                                                 NodeDef* nodeDef, Network* net)
{
    return findGeneratingNode(callingNodeID, fromParent, semantic, nodeDef, net, [](uint16_t s) {
        switch (s)
        {
        case ATTRIB_SEMANTIC_TIME_POS:
        case ATTRIB_SEMANTIC_TRANSFORM_BUFFER:
        case ATTRIB_SEMANTIC_TRAJECTORY_DELTA_TRANSFORM:
        case ATTRIB_SEMANTIC_TRAJECTORY_DELTA_TRANSFORM_BUFFER:
        case ATTRIB_SEMANTIC_SAMPLED_EVENTS_BUFFER:
            return true;
        default:
            return false;
        }
    });
}

} // namespace KR
