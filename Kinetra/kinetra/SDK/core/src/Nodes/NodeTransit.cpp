/*
 * Runs a time-driven transition from one child node of an animation network to another, ending
 * when its duration is used up. Each frame the connection update comes first: it starts, continues
 * or finishes the transition and settles which children are active. The queuing functions then
 * build tasks for that shape: two children give a weighted blend, one child gives dead blending or
 * a pass-through. The time tasks advance the clock, write the blend weight and leave completion
 * flags in the network's node bins, which the connection update reads one frame later. The
 * dead-blend state attribute links the connection update to the queuing choices, and several
 * helpers are shared with the sync-event transit.
 */
#include "Nodes/NodeTransit.h"

#include "KR/AttribDataTypes.h"
#include "KR/AttribSemantics.h"
#include "KR/Network.h"
#include "KR/NetworkDef.h"
#include "KR/NodeDef.h"
#include "KR/PlaybackPos.h"
#include "KR/SyncEventTrack.h"
#include "KR/Task.h"
#include "KR/TaskQueue.h"
#include "Nodes/DeadBlend.h"
#include "Nodes/NodeBlend2.h"
#include "Nodes/NodeShare.h"
#include "Nodes/NodeStateMachine.h"
#include "Nodes/TaskParameterAccess.h"
#include "Nodes/internal/TransitShared.h"
#include "QMP/Assert.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace KR {

namespace {

constexpr uint32_t kTaskTransitUpdateTimePos = 163;
constexpr uint32_t kTaskCombine2SampledEventsBuffers = 79;
// Neither count includes the destination's sync event track, which queueTimePos appends as one
// more slot when it is wanted: index 11 for two children, index 8 for one child. Changing a count
// means changing the slots filled there and the indices read in the time tasks.
constexpr uint32_t kNumTimeParams = 11;
constexpr uint32_t kTaskTransitDeadBlendUpdateTimePos = 164;
constexpr uint32_t kNumDeadBlendTimeParams = 8;

// Parameters with these flags have their handles filled in directly while queuing, so no
// addDependency call is made for them.
constexpr uint32_t kFlagsDefinitionInput = TPARAM_FLAG_INPUT | TPARAM_FLAG_RESOLVED;
constexpr uint32_t kFlagsOptionalInput = TPARAM_FLAG_INPUT | TPARAM_FLAG_RESOLVED | TPARAM_FLAG_OPTIONAL;

const AttribDataTransitDef* transitDef(const NodeDef* nodeDef)
{
    // Accepts the plain transit definition and not the sync-event one. Code that serves both kinds
    // goes through transitSettings instead.
    const AttribData* attrib = nodeDef->getAttribData(ATTRIB_SEMANTIC_NODE_SPECIFIC_DEF, 0);
    QMP_ASSERT(attrib && attrib->m_typeID == ATTRIB_TYPE_TRANSIT_DEF, "transit node %u has no transit definition",
               nodeDef->getNodeID());
    return static_cast<const AttribDataTransitDef*>(attrib);
}

// The time transit's dead blend lasts the transition's duration.
float storedDeadBlendDuration(const NodeDef* nodeDef, Network*)
{
    return transitDef(nodeDef)->m_duration;
}

bool boolAttribOfLastFrame(const Network* net, uint16_t nodeID, uint16_t semantic)
{
    // The time tasks write these flags during a frame and the connection update reads them in the
    // next one, hence the frame number minus 1. A missing entry reads as false, so a transition
    // that has just started counts as neither complete nor reversed.
    const NodeBinEntry* entry =
        net->getAttribDataNodeBinEntry(semantic, nodeID, kAnyTarget, net->getCurrentFrameNo() - 1, kAnySet);
    const auto* value = entry ? static_cast<const AttribDataBool*>(entry->m_attribDataHandle.m_attribData) : nullptr;
    return value && (value->m_value & 1) != 0;
}

template <typename T>
const T* attribOf(const NodeBinEntry* entry)
{
    // The cast is unchecked: T must be the type stored under the semantic that was used to find
    // the entry. A null entry gives null, which lets callers chain this onto a failed lookup.
    return entry ? static_cast<const T*>(entry->m_attribDataHandle.m_attribData) : nullptr;
}

float realPosOf(const AttribDataUpdateSyncEventPlaybackPos* pos)
{
    // Event index and fraction become one number, for example index 3 with fraction 0.25 gives
    // 3.25.
    return static_cast<float>(pos->m_realPos.m_index) + pos->m_realPos.m_fraction;
}

// Where the destination starts when the transition starts: {is a fraction,
// value}. Modes other than 0 give a sync position on the destination's track,
// relative to its start event.
std::pair<bool, float> startPosition(const AttribDataTransitDef* def, const AttribDataUpdateSyncEventPlaybackPos* source,
                                     const SyncEventTrack* track)
{
    if (def->m_destinationStartMode == 0)
        return {true, def->m_destinationStartValue};
    float x = def->m_destinationStartSyncOffset;
    if (source)
    {
        // With an offset of 1 and a source at 2.25, mode 1 gives 1.25, mode 3 gives 2.25 because
        // it replaces the offset, and mode 4 gives 3. The remaining modes, and any mode without a
        // source position, keep the offset alone.
        switch (def->m_destinationStartMode)
        {
        case 1:
            x += source->m_realPos.m_fraction;
            break;
        case 3:
            x = realPosOf(source);
            break;
        case 4:
            x += static_cast<float>(source->m_realPos.m_index);
            break;
        default:
            break;
        }
    }
    // The count is limited to kMaxSyncEvents. A count of zero must skip the block below, because
    // the modulo there would otherwise divide by zero.
    const uint32_t count = track ? std::min(track->m_numEvents, kMaxSyncEvents) : 0;
    if (count != 0)
    {
        // A position exactly at the end of the track is moved just inside its last event before
        // wrapping: with 4 events, 4.0 becomes about 3.99999.
        if (x == static_cast<float>(count))
            x -= 0.00001f;
        track->wrapPlaybackTime(x, true);
        // Makes the position relative to the start event and then brings it back above zero. With
        // 4 events, a start index of 3 and x = 1.5, the subtraction gives -1.5 and one step of the
        // loop gives 2.5.
        x -= static_cast<float>(track->m_startEventIndex % count);
        // An empty track would never leave this loop: it is skipped above.
        for (uint32_t guard = 0; x < 0.0f && guard < 64; ++guard)
            x += static_cast<float>(count);
    }
    return {false, x};
}

// The destination's update when the time task places it absolutely (the
// parent's update is absolute, or, for the one-child task, its first frame):
// {is a fraction, value}.
std::pair<bool, float> replacedStart(const AttribDataTransitDef* def, const AttribDataUpdateSyncEventPlaybackPos* source,
                                     const AttribDataSyncEventTrack* trackAttrib, bool oneChild)
{
    const uint32_t mode = def->m_destinationStartMode;
    const SyncEventTrack* track = trackAttrib ? &trackAttrib->m_syncEventTrack : nullptr;
    const uint32_t count = track ? std::min(track->m_numEvents, kMaxSyncEvents) : 0;
    // The definition's start value, taken as a fraction, is the fallback whenever no sync position
    // can be formed: mode 0, a mode above 4, a track without events, or a missing source position.
    // Mode 2 is exempt from the last condition because it uses the offset alone.
    if (mode == 0 || mode > 4 || count == 0 || (mode != 2 && !source))
        return {true, def->m_destinationStartValue};
    // For the one-child task, a position at or past the end of the track turns into a tiny
    // negative one: with 4 events, 4.5 becomes -0.00001. The two-child task passes its positions
    // through unchanged.
    auto bounded = [&](float position) {
        return oneChild && position >= static_cast<float>(count) ? -0.00001f : position;
    };
    float fraction = 0.0f;
    switch (mode)
    {
    case 2:
    {
        float offset = def->m_destinationStartSyncOffset;
        // Only the one-child task makes the offset relative to the start event here. With 4
        // events, a start index of 2 and an offset of 0.5, that gives -1.5 and then 2.5 after one
        // step.
        if (oneChild)
        {
            offset -= static_cast<float>(track->m_startEventIndex % count);
            for (uint32_t guard = 0; offset < 0.0f && guard < 64; ++guard)
                offset += static_cast<float>(count);
        }
        fraction = track->adjustedFractionFromRealSyncPos(bounded(offset));
        break;
    }
    case 1:
    {
        // Only whole events of the offset count, and the source supplies the part within the
        // event: an offset of 2.7 and a source fraction of 0.25 give 2.25. A source fraction of 1
        // or more adds nothing, so the result does not slip into the next event.
        float p = std::floor(def->m_destinationStartSyncOffset);
        if (source->m_realPos.m_fraction < 1.0f)
            p += source->m_realPos.m_fraction;
        fraction = track->adjustedFractionFromRealSyncPos(bounded(p));
        break;
    }
    case 4:
        fraction = track->adjustedFractionFromRealSyncPos(
            bounded(static_cast<float>(source->m_realPos.m_index) + def->m_destinationStartSyncOffset));
        break;
    default: // 3
    {
        const float p = bounded(realPosOf(source));
        // A negative p, such as the one produced by bounded, has to go through the real-number
        // conversion. Otherwise the source's own index and fraction are converted directly,
        // without being joined into one float.
        fraction = p < 0.0f ? track->adjustedFractionFromRealSyncPos(p) : track->adjustedFractionFromSyncPos(source->m_realPos);
        break;
    }
    }
    // The fraction is scaled to a time on the destination's track, so 0.25 of a track of duration
    // 2 gives 0.5. The false in the pair tells the caller to clear the destination's fraction
    // flag.
    return {false, fraction * track->m_duration};
}

} // namespace

// --- shared with the sync-event transit ---------------------------------------

TransitSettings transitSettings(const NodeDef* nodeDef)
{
    const AttribData* attrib = nodeDef->getAttribData(ATTRIB_SEMANTIC_NODE_SPECIFIC_DEF, 0);
    QMP_ASSERT(attrib && (attrib->m_typeID == ATTRIB_TYPE_TRANSIT_DEF ||
                          attrib->m_typeID == ATTRIB_TYPE_TRANSIT_SYNC_EVENTS_DEF),
               "transit node %u has no transit definition", nodeDef->getNodeID());
    // The two definition types have the same field names but are separate types, so a generic
    // lambda copies from either. The blend mode is forced into 0 to 3 because it later indexes
    // four-entry task tables. The request list is kept as a pointer into the definition, so the
    // settings must not outlive it.
    auto fill = [](TransitSettings& out, const auto* def) {
        out.duration = def->m_duration;
        out.blendMode = def->m_blendMode < 4 ? def->m_blendMode : 0;
        out.slerpTrajectory = (def->m_slerpTrajectory & 1) != 0;
        out.reversible = (def->m_reversible & 1) != 0;
        out.reverseControlNodeID = def->m_reverseControlNodeID;
        out.reverseControlPin = def->m_reverseControlPin;
        out.requests = &def->m_requests;
    };
    TransitSettings out;
    if (attrib->m_typeID == ATTRIB_TYPE_TRANSIT_DEF)
        fill(out, static_cast<const AttribDataTransitDef*>(attrib));
    else
        fill(out, static_cast<const AttribDataTransitSyncEventsDef*>(attrib));
    return out;
}

bool hasReverseControl(const Network* net, const TransitSettings& def)
{
    // Everything that touches the control pin depends on this test: the transition must be
    // reversible, name an existing node, and name a pin within that node's outputs. If any of
    // these fails, the transition can only run forwards.
    if (!def.reversible || def.reverseControlNodeID == kInvalidNodeID)
        return false;
    const NodeDef* control = net->getNetworkDef()->getNodeDef(def.reverseControlNodeID);
    return control && def.reverseControlPin < control->getNumOutputCPPins();
}

void bindReverseControl(TaskParameter* param, Network* net, const TransitSettings& def)
{
    // The parameter is initialised even when there is no usable pin, because the time task expects
    // a slot at this index. It then gets no pin handle, and the task, which tests for null, does
    // not reverse.
    param->init(ATTRIB_SEMANTIC_CP_BOOL, def.reverseControlNodeID, kAnyTarget, kFlagsOptionalInput,
                net->getCurrentFrameNo(), kAnySet, 0);
    if (hasReverseControl(net, def))
        param->m_attribDataHandle =
            net->getOutputCPPin(def.reverseControlNodeID, def.reverseControlPin)->m_attribDataHandle;
}

void sendStateMachineRequests(Network* net, const TransitSettings& def)
{
    // Requests are handed over in list order, so when two of them name the same state machine the
    // later call comes last. Request types other than 0 are passed over.
    for (uint32_t r = 0; r < requestCount(*def.requests); ++r)
    {
        const StateMachineRequest* request = requestAt(*def.requests, r);
        if (request->m_requestType == 0)
            net->setStateMachineTargetState(request->m_stateMachineNodeID, request->m_targetStateNodeID);
    }
}

uint32_t requestCount(const QMP::OffsetPtr<uint8_t>& list)
{
    // A null list counts as empty. The 16-bit count sits after the list's first 4 bytes and is
    // read with memcpy, which avoids any demand on the alignment of the byte pointer.
    const uint8_t* bytes = list.get();
    if (!bytes)
        return 0;
    uint16_t count;
    std::memcpy(&count, bytes + 4, sizeof(count));
    return count;
}

// The index must be below requestCount for the same list. That condition also rules out a null
// list, which is not tested for here.
const StateMachineRequest* requestAt(const QMP::OffsetPtr<uint8_t>& list, uint32_t index)
{
    // Located: the list's first word is a pointer field to the located record
    // pointers (both relative to their own fields).
    const auto* records = reinterpret_cast<const QMP::OffsetPtr<QMP::OffsetPtr<uint8_t>>*>(list.get())->get();
    return reinterpret_cast<const StateMachineRequest*>(records[index].get());
}

// Writes where the destination starts into its playback-position
// initialisation, made in the persistent allocator when it has none.
void writePlaybackPosInit(Network* net, uint16_t nodeID, bool isFraction, float value, int32_t adjustStartSyncEventIndex)
{
    // The entry is looked up as valid for all frames, so one made by an earlier transition to this
    // node is found again and overwritten in place. At most one allocation per node is made
    // through this path.
    NodeBinEntry* entry =
        net->getAttribDataNodeBinEntry(ATTRIB_SEMANTIC_PLAYBACK_POS_INIT, nodeID, kAnyTarget, kValidAllFrames, kAnySet);
    if (!entry)
    {
        AttribDataHandle handle;
        AttribDataPlaybackPosInit::create(handle, *net->getPersistentMemoryAllocator(), isFraction, value,
                                          adjustStartSyncEventIndex);
        QMP_ASSERT(handle.m_attribData, "out of memory for node %u's start position", nodeID);
        AttribAddress address;
        address.m_owningNodeID = nodeID;
        address.m_targetNodeID = kAnyTarget;
        address.m_semantic = ATTRIB_SEMANTIC_PLAYBACK_POS_INIT;
        address.m_animSetIndex = kAnySet;
        address.m_validFrame = kValidAllFrames;
        // The address must match the lookup at the top field for field, and the lifespan must be
        // permanent. Otherwise the next transition would miss the entry and add another one.
        net->addAttribData(address, handle, kLifespanPermanent);
        return;
    }
    auto* init = static_cast<AttribDataPlaybackPosInit*>(entry->m_attribDataHandle.m_attribData);
    init->m_startValueIsFraction = isFraction ? 1 : 0;
    init->m_startValue = value;
    init->m_adjustStartSyncEventIndex = adjustStartSyncEventIndex;
}

// An attribute of `node` for that frame, else of its pass-through child (an
// entry targeted at the node left), and so on down.
NodeBinEntry* findBelow(const Network* net, uint16_t node, uint16_t semantic, uint32_t frame)
{
    const NetworkDef* def = net->getNetworkDef();
    uint16_t target = kAnyTarget;
    // The walk is bounded by the number of node definitions, so a loop in the connections ends in
    // null rather than running for ever. The first lookup accepts any target, while deeper ones
    // want the entry aimed at the node just left.
    for (uint32_t guard = 0; guard <= def->getNumNodeDefs() && node != kInvalidNodeID; ++guard)
    {
        if (NodeBinEntry* entry = net->getAttribDataNodeBinEntry(semantic, node, target, frame, kAnySet))
            return entry;
        const NodeDef* nodeDef = def->getNodeDef(node);
        // The walk ends without a result at a node that is not a pass-through, or whose
        // pass-through child index is not among its active children.
        if (!nodeDef || !nodeDef->hasNodeFlag(NODE_FLAG_PASS_THROUGH) ||
            net->getNumActiveChildren(node) <= nodeDef->getPassThroughChildIndex())
            return nullptr;
        // The target has to take the old node before the node moves down, since the next lookup
        // searches for the child's entry aimed at that parent.
        target = node;
        node = net->getActiveChildNodeID(node, nodeDef->getPassThroughChildIndex());
    }
    return nullptr;
}

namespace {

uint16_t updateChild(Network* net, uint16_t transitID, uint16_t child)
{
    const uint16_t animSet = net->getNodeBin(transitID)->m_outputAnimSet;
    // The update can answer with a different node, as finishTransition does when a child transit
    // gives way to its destination. Callers that keep the child must therefore store the returned
    // ID. The node returned, if there is one, gets this transit as its active parent.
    const uint16_t returned = net->updateNodeInstanceConnections(child, animSet);
    if (returned != kInvalidNodeID)
        net->getActiveNodesConnections(returned)->m_activeParentNodeID = transitID;
    return returned;
}

// Starts or follows dead blending: a source that cannot be kept running is
// replaced by its cached, extrapolated pose.
void updatePhysicalTransition(const NodeDef* nodeDef, Network* net, const TransitSettings& def,
                              DeadBlendDurationFn deadBlendDuration, bool sourcePhysical, bool destinationPhysical)
{
    const uint16_t t = nodeDef->getNodeID();
    if (AttribDataDeadBlendState* state = getDeadBlendStateAttrib(nodeDef, net))
    {
        // Once dead blending is active the source has already been replaced, so only the
        // destination's physical flag is refreshed. Initialising again here would restart the dead
        // blend on each update.
        if (state->m_active)
        {
            state->m_destinationPhysical = destinationPhysical ? 1 : 0;
            return;
        }
        if (!sourcePhysical)
            return;
        state->m_active = 1;
    }
    else
    {
        // The first call creates the state even if the source is not physical. The queuing
        // functions consult its destination flag to choose blend mode, slerp and trajectory
        // handling, so a physical destination needs the state although no dead blend begins.
        AttribDataHandle handle;
        AttribDataDeadBlendState* created =
            AttribDataDeadBlendState::create(handle, *net->getPersistentMemoryAllocator(), 0);
        QMP_ASSERT(created, "out of memory for transit %u's dead-blend state", t);
        created->m_blendMode = def.blendMode;
        created->m_slerpTrajectory = def.slerpTrajectory ? 1 : 0;
        created->m_destinationPhysical = destinationPhysical ? 1 : 0;
        created->m_active = sourcePhysical ? 1 : 0;
        AttribAddress address;
        address.m_owningNodeID = t;
        address.m_targetNodeID = kAnyTarget;
        address.m_semantic = ATTRIB_SEMANTIC_DEAD_BLEND_STATE;
        address.m_animSetIndex = kAnySet;
        address.m_validFrame = kValidAllFrames;
        net->addAttribData(address, handle, kLifespanPermanent);
        if (!sourcePhysical)
            return;
    }
    // The state is looked up again because the local pointer belongs to the other branch and is
    // out of scope on the path that has just created it. The duration comes through a callback, so
    // each kind of transit can supply its own.
    getDeadBlendStateAttrib(nodeDef, net)->m_duration = deadBlendDuration(nodeDef, net);
    // This runs while the source is still connected; its instance is deleted only afterwards.
    initialiseDeadBlend(nodeDef, net);
    NodeConnections* c = net->getActiveNodesConnections(t);
    const uint16_t source = c->m_activeChildNodeIDs[0];
    const uint16_t destination = c->m_numActiveChildNodes > 1 ? c->m_activeChildNodeIDs[1] : source;
    // The source is deleted only if this transit is still its active parent. One that another
    // transition has taken over belongs to that transition, and with a single child both IDs name
    // the same node, which must survive.
    if (net->getActiveParentNodeID(source) == t && source != destination)
        Network::deleteNodeInstance(net->getNetworkDef()->getNodeDef(source), net, t, nodeDef->getParentNodeID());
    // From here the destination sits in slot 0 and the child count is 1. The queuing functions
    // tell the dead-blend case from the two-child case by that count.
    c->m_numActiveChildNodes = 1;
    c->m_activeChildNodeIDs[0] = destination;
}

} // namespace

void updateTransition(const NodeDef* nodeDef, Network* net, const TransitSettings& def, DeadBlendDurationFn deadBlendDuration)
{
    const uint16_t t = nodeDef->getNodeID();
    const NetworkDef* netDef = net->getNetworkDef();
    // The control pin is refreshed before the time task is queued, because bindReverseControl
    // gives that task the pin's attribute directly and sets up no dependency that would update it.
    if (hasReverseControl(net, def))
        net->updateOutputCPAttribute(def.reverseControlNodeID, def.reverseControlPin);
    NodeConnections* c = net->getActiveNodesConnections(t);
    // True is the starting value so that a transition with a single child, or with a source owned
    // by another parent, leads to dead blending. Only a source that this transit still owns is
    // asked whether it is physical.
    bool sourcePhysical = true;
    bool destinationPhysical = false;
    if (c->m_numActiveChildNodes >= 2)
    {
        const uint16_t oldSource = c->m_activeChildNodeIDs[0];
        // The destination is updated first because the update may replace its ID. The new ID is
        // then compared with the source: if they are the same node, it must not be updated a
        // second time.
        c->m_activeChildNodeIDs[1] = updateChild(net, t, c->m_activeChildNodeIDs[1]);
        destinationPhysical = net->nodeIsPhysical(netDef->getNodeDef(c->m_activeChildNodeIDs[1]));
        // A source that another transition has taken over cannot be kept
        // running here: it is dead blended.
        if (net->getActiveParentNodeID(oldSource) == t && c->m_activeChildNodeIDs[1] != oldSource)
        {
            sourcePhysical = net->nodeIsPhysical(netDef->getNodeDef(oldSource));
            if (!(sourcePhysical && destinationPhysical))
                c->m_activeChildNodeIDs[0] = updateChild(net, t, oldSource);
            // With neither side physical, this is an ordinary blend of two running children and
            // the dead-blend state is left alone.
            if (!sourcePhysical && !destinationPhysical)
                return;
        }
    }
    else if (c->m_numActiveChildNodes == 1)
    {
        c->m_activeChildNodeIDs[0] = updateChild(net, t, c->m_activeChildNodeIDs[0]);
        destinationPhysical = net->nodeIsPhysical(netDef->getNodeDef(c->m_activeChildNodeIDs[0]));
    }
    updatePhysicalTransition(nodeDef, net, def, deadBlendDuration, sourcePhysical, destinationPhysical);
}

// Ends the transition: keeps the destination (the source when reversed),
// drops the other and clears the transit. Answers the node that takes its
// place.
uint16_t finishTransition(const NodeDef* nodeDef, Network* net, const TransitSettings& def, bool reversed)
{
    const uint16_t t = nodeDef->getNodeID();
    NodeConnections* c = net->getActiveNodesConnections(t);
    uint16_t returned = t;
    // Two different children mean one is kept and one dropped. When both slots hold the same node,
    // or dead blending has left a single child, there is nothing to drop and the branch below just
    // updates the remaining node.
    if (c->m_numActiveChildNodes >= 2 && c->m_activeChildNodeIDs[0] != c->m_activeChildNodeIDs[1])
    {
        const uint16_t keep = reversed ? c->m_activeChildNodeIDs[0] : c->m_activeChildNodeIDs[1];
        const uint16_t drop = reversed ? c->m_activeChildNodeIDs[1] : c->m_activeChildNodeIDs[0];
        returned = updateChild(net, t, keep);
        // As in updatePhysicalTransition, a child that now belongs to another parent is left
        // alone.
        if (net->getActiveParentNodeID(drop) == t)
            Network::deleteNodeInstance(net->getNetworkDef()->getNodeDef(drop), net, t, nodeDef->getParentNodeID());
    }
    else if (c->m_numActiveChildNodes >= 1)
    {
        returned = updateChild(net, t, c->m_activeChildNodeIDs[0]);
    }
    // Clearing comes after the child updates because updateChild reads the output animation set
    // from this transit's own bin, and the child IDs come from its connections. With no children
    // at all, the transit's own ID is returned.
    net->clearNodeInstance(t);
    // The next transition must not start reversed.
    if (reversed && hasReverseControl(net, def))
        if (AttribData* pin = net->getOutputCPPin(def.reverseControlNodeID, def.reverseControlPin)
                                  ->m_attribDataHandle.m_attribData)
            static_cast<AttribDataBool*>(pin)->m_value = 0;
    return returned;
}

namespace {

// --- queuing -------------------------------------------------------------------

uint16_t transitParent(const NodeDef* nodeDef, Network* net)
{
    return net->getActiveParentNodeID(nodeDef->getNodeID());
}

// Tasks 163 (two children) and 164 (one child, while dead blending): the
// parameters of both in one table, -1 where a task has none.
Task* queueTimePos(NodeDef* nodeDef, TaskQueue* queue, Network* net, Task* dependentTask,
                   TaskParameter* dependentParameter)
{
    const uint16_t t = nodeDef->getNodeID();
    const bool both = net->getNumActiveChildren(t) >= 2;
    // The destination's sync event track is asked for only when it keeps
    // sync-event positions.
    const uint16_t destination = net->getActiveChildNodeID(t, both ? 1 : 0);
    NodeDef* destinationDef = net->getNetworkDef()->getNodeDef(destination);
    // A destination without a definition or without a find function is treated as having no
    // sync-event positions, so the track slot is left out and the time task falls back to the
    // stored start value.
    const FindGeneratingNodeForSemanticFn find = destinationDef ? destinationDef->getFindGeneratingNodeFn() : nullptr;
    const bool withTrack =
        find && find(t, true, ATTRIB_SEMANTIC_UPDATE_SYNC_EVENT_POS, destinationDef, net) != kInvalidNodeID;
    Task* task = queue->createTask(both ? kTaskTransitUpdateTimePos : kTaskTransitDeadBlendUpdateTimePos, t,
                                   (both ? kNumTimeParams : kNumDeadBlendTimeParams) + (withTrack ? 1 : 0),
                                   dependentTask, dependentParameter);
    if (!task)
        return nullptr;
    const uint32_t frame = net->getCurrentFrameNo();
    // The order in which slots are filled is the contract with the time tasks, which read by fixed
    // index. For two children: parent update, two child updates, definition, weight, previous
    // time, new time, reverse control, source sync position, complete, reversed. For one child,
    // the second child update, reverse control and reversed are missing, so the later indices move
    // down.
    TaskParameter* p = task->m_params;
    uint32_t i = 0;

    p[i].init(ATTRIB_SEMANTIC_UPDATE_TIME_POS, transitParent(nodeDef, net), t, TPARAM_FLAG_INPUT, frame, kAnySet, 0);
    addDependency(task, net, &p[i++]);
    // Each output is addressed to one child, so source and destination can receive different
    // steps, as they must when one of them is frozen.
    for (uint16_t c = 0; c < (both ? 2 : 1); ++c)
        p[i++].init(ATTRIB_SEMANTIC_UPDATE_TIME_POS, t, net->getActiveChildNodeID(t, c), TPARAM_FLAG_OUTPUT, frame,
                    kAnySet, net->getPostUpdateAccessLifespan(t, ATTRIB_SEMANTIC_UPDATE_TIME_POS, 0));
    p[i].init(ATTRIB_SEMANTIC_NODE_SPECIFIC_DEF, t, kAnyTarget, kFlagsDefinitionInput, kValidAllFrames, 0,
              kLifespanPermanent);
    p[i++].m_attribDataHandle = nodeDef->getAttribDataHandle(ATTRIB_SEMANTIC_NODE_SPECIFIC_DEF, 0);
    p[i++].init(ATTRIB_SEMANTIC_CP_FLOAT, t, kAnyTarget, TPARAM_FLAG_OUTPUT, frame, kAnySet,
                net->getPostUpdateAccessLifespan(t, ATTRIB_SEMANTIC_CP_FLOAT, 0));
    // There is no such entry on the transition's first frame. The handle is then not set here, and
    // the time task takes its starting path instead of adding to a previous time.
    p[i].init(ATTRIB_SEMANTIC_TIME_POS, t, kAnyTarget, kFlagsOptionalInput, frame - 1, kAnySet, 0);
    if (NodeBinEntry* last = net->getAttribDataNodeBinEntry(ATTRIB_SEMANTIC_TIME_POS, t, kAnyTarget, frame - 1))
        p[i].m_attribDataHandle = last->m_attribDataHandle;
    ++i;
    // The next frame's time task reads this back as its previous position, so it has to outlive
    // the frame that writes it.
    p[i++].init(ATTRIB_SEMANTIC_TIME_POS, t, kAnyTarget, TPARAM_FLAG_OUTPUT, frame, kAnySet, 2);
    if (both)
    {
        bindReverseControl(&p[i++], net, transitSettings(nodeDef));
    }
    // The source's position is taken from the previous frame and may lie below pass-through nodes,
    // hence findBelow. While dead blending, slot 0 already holds the destination, so the position
    // found is the destination's.
    p[i].init(ATTRIB_SEMANTIC_UPDATE_SYNC_EVENT_POS, net->getActiveChildNodeID(t, 0), kAnyTarget, kFlagsOptionalInput,
              frame - 1, kAnySet, 0);
    if (NodeBinEntry* source = findBelow(net, net->getActiveChildNodeID(t, 0), ATTRIB_SEMANTIC_UPDATE_SYNC_EVENT_POS,
                                         frame - 1))
        p[i].m_attribDataHandle = source->m_attribDataHandle;
    ++i;
    for (uint32_t k = 0; k < (both ? 2u : 1u); ++k)
    {
        // The one-child task writes only the completion flag: its source is gone, so a
        // dead-blended transition cannot run back to it.
        const uint16_t semantic = k == 0 ? ATTRIB_SEMANTIC_TRANSIT_COMPLETE : ATTRIB_SEMANTIC_TRANSIT_REVERSED;
        TaskParameter* out = &p[i++];
        out->init(semantic, t, kAnyTarget, TPARAM_FLAG_OUTPUT, frame, kAnySet, kLifespanPermanent);
        // A flag attribute that already exists is adopted and stamped with the current frame.
        // Without the new stamp, the lookup for the previous frame in boolAttribOfLastFrame would
        // miss it and the transition would not be seen to finish.
        if (NodeBinEntry* entry = net->findAttribDataBinEntry(out->m_attribAddress))
        {
            out->m_attribDataHandle = entry->m_attribDataHandle;
            entry->m_lifespan = kLifespanPermanent;
            entry->m_address.m_validFrame = frame;
        }
    }
    if (withTrack)
    {
        p[i].init(ATTRIB_SEMANTIC_SYNC_EVENT_TRACK, destination, kAnyTarget, TPARAM_FLAG_INPUT | TPARAM_FLAG_OPTIONAL,
                  frame, kAnySet, 0);
        addDependency(task, net, &p[i++]);
    }
    // Catches a slot count that no longer agrees with the number of parameters filled in above.
    QMP_ASSERT(i == task->m_numParams, "transit %u queued %u time parameters", t, i);
    return task;
}

// A blend of both children's `semantic` by the transit's weight.
Task* queueTransitBlend(NodeDef* nodeDef, TaskQueue* queue, Network* net, Task* dependentTask,
                        TaskParameter* dependentParameter, uint32_t taskID, uint16_t semantic)
{
    const uint16_t t = nodeDef->getNodeID();
    // With one child there is nothing to weight. Dead blending has its own tasks for the two
    // buffer semantics below; any other request, or one made while not dead blending, is answered
    // by the remaining child in slot 0.
    if (net->getNumActiveChildren(t) < 2)
    {
        if (isDeadBlending(nodeDef, net))
        {
            if (semantic == ATTRIB_SEMANTIC_TRANSFORM_BUFFER)
                return queueDeadBlendTransforms(nodeDef, queue, net, dependentTask, dependentParameter, false);
            if (semantic == ATTRIB_SEMANTIC_TRAJECTORY_DELTA_TRANSFORM_BUFFER)
                return queueDeadBlendTransforms(nodeDef, queue, net, dependentTask, dependentParameter, true);
        }
        return queuePassThroughChild0(nodeDef, queue, net, dependentTask, dependentParameter);
    }
    // Transforms blends of a transition whose source may be taken over keep
    // its history (task 169) for a later dead blend.
    const bool withHistory = nodeDef->hasNodeFlag(NODE_FLAG_SOURCE_HISTORY) &&
                             (semantic == ATTRIB_SEMANTIC_TRANSFORM_BUFFER ||
                              semantic == ATTRIB_SEMANTIC_TRAJECTORY_DELTA_TRANSFORM_BUFFER) &&
                             nodeDef->getTaskQueueingFn(ATTRIB_SEMANTIC_TRAJECTORY_DELTA_T_MINUS_ONE);
    Task* task = queue->createTask(taskID, t, withHistory ? 5 : 4, dependentTask, dependentParameter);
    if (!task)
        return nullptr;
    const uint32_t frame = net->getCurrentFrameNo();
    task->m_params[0].init(semantic, t, kAnyTarget, TPARAM_FLAG_OUTPUT, frame, kAnySet,
                           net->getPostUpdateAccessLifespan(t, semantic, 0));
    for (uint16_t c = 0; c < 2; ++c)
    {
        TaskParameter* input = &task->m_params[1 + c];
        input->init(semantic, net->getActiveChildNodeID(t, c), kAnyTarget, TPARAM_FLAG_INPUT, frame, kAnySet, 0);
        addDependency(task, net, input);
    }
    // The weight is the float written by the time task. Depending on it makes the blend wait for
    // this frame's clock, so the children are not mixed with an old weight.
    task->m_params[3].init(ATTRIB_SEMANTIC_CP_FLOAT, t, kAnyTarget, TPARAM_FLAG_INPUT, frame, kAnySet, 0);
    addDependency(task, net, &task->m_params[3]);
    if (withHistory)
    {
        // Never in the bin for the next frame: always asks for this frame's
        // history task.
        task->m_params[4].init(ATTRIB_SEMANTIC_TRAJECTORY_DELTA_T_MINUS_ONE, t, t, TPARAM_FLAG_INPUT, frame + 1, kAnySet,
                               0);
        addDependency(task, net, &task->m_params[4]);
    }
    return task;
}

// Task IDs by blend mode 0 (interp/interp), 1, 2, 3 (add/add).
constexpr uint32_t kTransformTasks[4] = {27, 26, 25, 24};
// Indexed by blend mode like the table above, so the IDs fall as the mode rises: mode 2 with slerp
// picks task 91, and mode 2 without slerp picks 96 from the next table.
constexpr uint32_t kSlerpTrajTasks[4] = {93, 92, 91, 90};
constexpr uint32_t kInterpTrajTasks[4] = {98, 97, 96, 95};
constexpr uint32_t kPassDestTrajTasks[4] = {103, 102, 101, 100};
constexpr uint32_t kPassSourceTrajTasks[4] = {107, 106, 105, 104};

// A physical destination blends by the dead-blend state's mode and slerp
// flag (they are the definition's unless the state was changed).
uint32_t blendModeOf(const NodeDef* nodeDef, const Network* net)
{
    const AttribDataDeadBlendState* state = getDeadBlendStateAttrib(nodeDef, net);
    const uint32_t mode =
        state && state->m_destinationPhysical ? state->m_blendMode : transitSettings(nodeDef).blendMode;
    // The mode held in the dead-blend state has not passed through the range check in
    // transitSettings, so it is limited here before it indexes a four-entry table.
    return mode < 4 ? mode : 0;
}
bool slerpOf(const NodeDef* nodeDef, const Network* net)
{
    const AttribDataDeadBlendState* state = getDeadBlendStateAttrib(nodeDef, net);
    if (state && state->m_destinationPhysical)
        return (state->m_slerpTrajectory & 1) != 0;
    return transitSettings(nodeDef).slerpTrajectory;
}

Task* queueTransformBuffs(NodeDef* n, TaskQueue* q, Network* net, Task* d, TaskParameter* dp)
{
    return queueTransitBlend(n, q, net, d, dp, kTransformTasks[blendModeOf(n, net)], ATTRIB_SEMANTIC_TRANSFORM_BUFFER);
}
Task* queueTrajectoryDeltaAndTransformBuffs(NodeDef* n, TaskQueue* q, Network* net, Task* d, TaskParameter* dp)
{
    const bool slerp = slerpOf(n, net);
    const uint32_t task = slerp ? kSlerpTrajTasks[blendModeOf(n, net)] : kInterpTrajTasks[blendModeOf(n, net)];
    return queueTransitBlend(n, q, net, d, dp, task, ATTRIB_SEMANTIC_TRAJECTORY_DELTA_TRANSFORM_BUFFER);
}
Task* queuePassDestTrajDelta(NodeDef* n, TaskQueue* q, Network* net, Task* d, TaskParameter* dp)
{
    return queueTransitBlend(n, q, net, d, dp, kPassDestTrajTasks[blendModeOf(n, net)],
                             ATTRIB_SEMANTIC_TRAJECTORY_DELTA_TRANSFORM_BUFFER);
}
Task* queuePassSourceTrajDelta(NodeDef* n, TaskQueue* q, Network* net, Task* d, TaskParameter* dp)
{
    return queueTransitBlend(n, q, net, d, dp, kPassSourceTrajTasks[blendModeOf(n, net)],
                             ATTRIB_SEMANTIC_TRAJECTORY_DELTA_TRANSFORM_BUFFER);
}
Task* queueSampledEvents(NodeDef* n, TaskQueue* q, Network* net, Task* d, TaskParameter* dp)
{
    // Events are not combined in these cases; child 0 answers alone. While dead blending that is
    // the destination, but with a physical destination and two children it is still the source.
    if (isDeadBlendingOrDestinationPhysical(n, net))
        return queuePassThroughChild0(n, q, net, d, dp);
    return queueTransitBlend(n, q, net, d, dp, kTaskCombine2SampledEventsBuffers,
                             ATTRIB_SEMANTIC_SAMPLED_EVENTS_BUFFER);
}
// The trajectory delta while dead blending or with a physical destination;
// else `plain`.
Task* queueTrajectoryDeltaPath(NodeDef* n, TaskQueue* q, Network* net, Task* d, TaskParameter* dp, QueueAttrTaskFn plain)
{
    const bool deadBlending = isDeadBlending(n, net);
    const bool destinationPhysical = isDeadBlendDestinationPhysical(n, net);
    if (deadBlending)
    {
        // Child 0 is the destination here, because starting the dead blend moved it into that
        // slot.
        if (destinationPhysical && getPhysicalOutputMode(n, net) == 1)
            return queuePassThroughChild0(n, q, net, d, dp);
        return queueDeadBlendTrajectory(n, q, net, d, dp);
    }
    // Not dead blending means both children are still connected, so the physical destination is
    // child 1 and not child 0 as in the branch above.
    if (destinationPhysical && getPhysicalOutputMode(n, net) == 1)
    {
        const AttribData* def = n->getAttribData(ATTRIB_SEMANTIC_DEAD_BLEND_DEF, 0);
        const bool passDestination = def && def->m_typeID == ATTRIB_TYPE_DEAD_BLEND_DEF &&
                                     (static_cast<const AttribDataDeadBlendDef*>(def)->m_passDestinationTrajectory & 1);
        if (!passDestination)
            return queuePassThroughChild1(n, q, net, d, dp);
    }
    return plain(n, q, net, d, dp);
}

// A queuing function is passed around as a function pointer with a fixed signature and no room for
// extra data. Making the task ID a template argument gives each ID a function of its own.
template <uint32_t TaskID>
Task* queueTrajectoryDeltaBlend(NodeDef* n, TaskQueue* q, Network* net, Task* d, TaskParameter* dp)
{
    return queueTransitBlend(n, q, net, d, dp, TaskID, ATTRIB_SEMANTIC_TRAJECTORY_DELTA_TRANSFORM);
}
template <uint32_t TaskID>
Task* queueTrajectoryDelta(NodeDef* n, TaskQueue* q, Network* net, Task* d, TaskParameter* dp)
{
    return queueTrajectoryDeltaPath(n, q, net, d, dp, queueTrajectoryDeltaBlend<TaskID>);
}
template <QueueAttrTaskFn PassThrough>
Task* queuePassThroughIfNotPhysics(NodeDef* n, TaskQueue* q, Network* net, Task* d, TaskParameter* dp)
{
    // When physics is involved the plain pass-through is replaced by the dead-blend path, with
    // task 86 as its fallback. That is the same task the table below lists under
    // InterpAttInterpPos.
    if (isDeadBlendingOrDestinationPhysical(n, net))
        return queueTrajectoryDeltaPath(n, q, net, d, dp, queueTrajectoryDeltaBlend<86>);
    return PassThrough(n, q, net, d, dp);
}

// Both kinds of transit can share the same functions because blendModeOf and slerpOf read their
// settings through transitSettings, which accepts either definition type.
const NamedQueuingFn kTransitQueuingFns[] = {
    {"nodeTransitQueueUpdateTimePos", queueTimePos},
    {"nodeTransitQueueDeadBlendCacheState", nodeTransitQueueDeadBlendCacheState},
    {"nodeTransitQueueTransformBuffs", queueTransformBuffs},
    {"nodeTransitQueueTrajectoryDeltaAndTransformBuffs", queueTrajectoryDeltaAndTransformBuffs},
    {"nodeTransitQueueTransformBuffsPassThroughDestTrajDelta", queuePassDestTrajDelta},
    {"nodeTransitQueueTransformBuffsPassThroughSourceTrajDelta", queuePassSourceTrajDelta},
    // The sync-event transit blends the same way, by its own definition's
    // blend mode and slerp flag.
    {"nodeTransitSyncEventsQueueTransformBuffs", queueTransformBuffs},
    {"nodeTransitSyncEventsQueueTrajectoryDeltaAndTransformBuffs", queueTrajectoryDeltaAndTransformBuffs},
    {"nodeTransitSyncEventsQueueTransformBuffsPassThroughDestTrajDelta", queuePassDestTrajDelta},
    {"nodeTransitSyncEventsQueueTransformBuffsPassThroughSourceTrajDelta", queuePassSourceTrajDelta},
    {"nodeTransitBlend2QueueSampledEventsBuffers", queueSampledEvents},
    {"transitionQueueTrajectoryDeltaAddAttAddPos", queueTrajectoryDelta<82>},
    {"transitionQueueTrajectoryDeltaAddAttInterpPos", queueTrajectoryDelta<83>},
    {"transitionQueueTrajectoryDeltaAddAttSlerpPos", queueTrajectoryDelta<84>},
    {"transitionQueueTrajectoryDeltaInterpAttAddPos", queueTrajectoryDelta<85>},
    {"transitionQueueTrajectoryDeltaInterpAttInterpPos", queueTrajectoryDelta<86>},
    {"transitionQueueTrajectoryDeltaInterpAttSlerpPos", queueTrajectoryDelta<87>},
    {"queuePassThroughChild0IfNotPhysics", queuePassThroughIfNotPhysics<queuePassThroughChild0>},
    {"queuePassThroughChild1IfNotPhysics", queuePassThroughIfNotPhysics<queuePassThroughChild1>},
};

} // namespace

uint32_t AttribDataTransitDef::getNumRequests() const
{
    return requestCount(m_requests);
}

const StateMachineRequest* AttribDataTransitDef::getRequest(uint32_t index) const
{
    return requestAt(m_requests, index);
}

uint32_t AttribDataTransitSyncEventsDef::getNumRequests() const
{
    return requestCount(m_requests);
}

const StateMachineRequest* AttribDataTransitSyncEventsDef::getRequest(uint32_t index) const
{
    return requestAt(m_requests, index);
}

float transitionEase(float t)
{
    // A sine ease that is flat at both ends: 0 gives 0, 0.25 gives about 0.146, 0.5 gives 0.5 and
    // 1 gives 1. Past 1 the curve comes down again, so callers use a weight of 1 there instead of
    // calling this.
    return (std::sin(std::numbers::pi_v<float> * (t - 0.5f)) + 1.0f) * 0.5f;
}

void TaskTransitUpdateTimePos(Dispatcher::TaskParameters* p)
{
    // The indices are the slots filled by queueTimePos for two children. The previous time, the
    // reverse control and the sync inputs may be null, but the parent's update and the definition
    // may not.
    const auto* parent = inputAttrib<AttribDataUpdatePlaybackPos>(p, 0);
    const auto* def = inputAttrib<AttribDataTransitDef>(p, 3);
    const auto* last = inputAttrib<AttribDataPlaybackPos>(p, 5);
    const auto* reverse = inputAttrib<AttribDataBool>(p, 7);
    QMP_ASSERT(parent && def, "the transition time task lacks its update or definition");

    auto* source = newFixedOutput<AttribDataUpdatePlaybackPos>(p, 1, ATTRIB_TYPE_UPDATE_PLAYBACK_POS);
    auto* destination = newFixedOutput<AttribDataUpdatePlaybackPos>(p, 2, ATTRIB_TYPE_UPDATE_PLAYBACK_POS);
    const bool absolute = (parent->m_isAbsolute & 1) != 0;
    source->m_isFraction = parent->m_isFraction & 1;
    source->m_isAbsolute = parent->m_isAbsolute & 1;
    // Freezing turns a relative step into 0, so the child holds its position. An absolute update
    // is passed on even when frozen, because a 0 there would be a place to jump to and not a
    // standstill.
    source->m_value = (def->m_freezeSource & 1) && !absolute ? 0.0f : parent->m_value;
    destination->m_isFraction = parent->m_isFraction & 1;
    destination->m_isAbsolute = parent->m_isAbsolute & 1;
    destination->m_value = (def->m_freezeDestination & 1) && !absolute ? 0.0f : parent->m_value;

    auto* time = newFixedOutput<AttribDataPlaybackPos>(p, 6, ATTRIB_TYPE_PLAYBACK_POS);
    // With no previous time the parent's value itself becomes the clock, so a first step of 0.03
    // starts the transition at 0.03. An absolute update sets the clock in the same way in the
    // middle of a transition.
    if (absolute || !last)
    {
        time->set(parent->m_value, parent->m_value, parent->m_value, parent->m_value, 0.0f, true);
        // On the first frame the destination keeps the parent's update, since its start has
        // already been written by nodeTransitUpdateConnections. Only an absolute update during a
        // running transition computes the start again here.
        if (last)
        {
            // Re-placed absolutely: the destination restarts where it started.
            const std::pair<bool, float> start =
                replacedStart(def, inputAttrib<AttribDataUpdateSyncEventPlaybackPos>(p, 8),
                              inputAttrib<AttribDataSyncEventTrack>(p, 11), false);
            destination->m_isAbsolute = 1;
            destination->m_isFraction = start.first ? 1 : 0;
            destination->m_value = start.second;
        }
    }
    else
    {
        const float previous = last->m_currentPosReal;
        const bool reversing = (def->m_reversible & 1) && reverse && (reverse->m_value & 1);
        // Reversing runs the same clock backwards: from 0.3 a step of 0.1 gives 0.2. Letting go of
        // the control makes it run forwards again from wherever it is.
        const float current = reversing ? previous - parent->m_value : previous + parent->m_value;
        time->set(current, previous, current, previous, parent->m_value, false);
    }

    bool complete = false;
    bool reversed = false;
    float weight = 1.0f;
    const float duration = def->m_duration;
    // A zero duration must not reach the division; it counts as complete with the full weight of
    // 1.
    if (duration != 0.0f)
    {
        const float t = time->m_currentPosReal / duration;
        // With a duration of 0.5, a clock of 0.25 gives t = 0.5 and weight 0.5, and a clock of 0.6
        // is complete with weight 1. A clock of -0.1 has run back past the start: weight 0 shows
        // the source alone, and the reversed flag makes finishTransition keep the source.
        if (t < 0.0f)
        {
            complete = reversed = true;
            weight = 0.0f;
        }
        else if (t < 1.0f)
        {
            weight = transitionEase(t);
        }
        else
        {
            complete = true;
        }
    }
    else
    {
        complete = true;
    }
    newFixedOutput<AttribDataFloat>(p, 4, ATTRIB_TYPE_FLOAT)->m_value = weight;
    // The flags take effect at the next connection update, so the children are still blended once
    // more in this frame, with the end weight of 0 or 1.
    fixedOutput<AttribDataBool>(p, 9, ATTRIB_TYPE_BOOL)->m_value = complete ? 1 : 0;
    fixedOutput<AttribDataBool>(p, 10, ATTRIB_TYPE_BOOL)->m_value = reversed ? 1 : 0;
}

void TaskTransitDeadBlendUpdateTimePos(Dispatcher::TaskParameters* p)
{
    // The indices are the one-child slots of queueTimePos. There is no source update to write,
    // since the source no longer runs.
    const auto* parent = inputAttrib<AttribDataUpdatePlaybackPos>(p, 0);
    const auto* def = inputAttrib<AttribDataTransitDef>(p, 2);
    const auto* last = inputAttrib<AttribDataPlaybackPos>(p, 4);
    QMP_ASSERT(parent && def, "the dead-blend transition time task lacks its update or definition");
    const bool absolute = (parent->m_isAbsolute & 1) != 0;

    auto* destination = newFixedOutput<AttribDataUpdatePlaybackPos>(p, 1, ATTRIB_TYPE_UPDATE_PLAYBACK_POS);
    destination->m_isFraction = parent->m_isFraction & 1;
    destination->m_isAbsolute = parent->m_isAbsolute & 1;
    destination->m_value = (def->m_freezeDestination & 1) && !absolute ? 0.0f : parent->m_value;

    auto* time = newFixedOutput<AttribDataPlaybackPos>(p, 5, ATTRIB_TYPE_PLAYBACK_POS);
    // Unlike the two-child task, this one also places the destination on the first frame. The
    // update written above, frozen or not, is overwritten whenever this branch is taken.
    if (absolute || !last)
    {
        time->set(parent->m_value, parent->m_value, parent->m_value, parent->m_value, 0.0f, true);
        const std::pair<bool, float> start =
            replacedStart(def, inputAttrib<AttribDataUpdateSyncEventPlaybackPos>(p, 6),
                          inputAttrib<AttribDataSyncEventTrack>(p, 8), true);
        destination->m_isAbsolute = 1;
        destination->m_isFraction = start.first ? 1 : 0;
        destination->m_value = start.second;
    }
    else
    {
        const float previous = last->m_currentPosReal;
        // The clock only adds the parent's step; no reverse control is read here.
        const float current = previous + parent->m_value;
        time->set(current, previous, current, previous, parent->m_value, false);
    }

    // Complete with full weight is the starting assumption, which covers both a zero duration and
    // a clock at or past the end.
    bool complete = true;
    float weight = 1.0f;
    if (def->m_duration != 0.0f)
    {
        const float t = time->m_currentPosReal / def->m_duration;
        if (t < 1.0f)
        {
            weight = transitionEase(t);
            // Close to the end the eased weight can round to exactly 1 while t is still below 1.
            // The transition then counts as complete at once, as another frame would not change
            // the weight.
            complete = weight == 1.0f;
        }
    }
    newFixedOutput<AttribDataFloat>(p, 3, ATTRIB_TYPE_FLOAT)->m_value = weight;
    fixedOutput<AttribDataBool>(p, 7, ATTRIB_TYPE_BOOL)->m_value = complete ? 1 : 0;
}

uint16_t nodeTransitUpdateConnections(NodeDef* nodeDef, Network* net)
{
    const uint16_t t = nodeDef->getNodeID();
    const AttribDataTransitDef* def = transitDef(nodeDef);
    NodeConnections* c = net->getActiveNodesConnections(t);
    if (c->m_justBecameActive && c->m_numActiveChildNodes >= 2)
    {
        const uint16_t src = c->m_activeChildNodeIDs[0];
        const uint16_t dst = c->m_activeChildNodeIDs[1];
        // This frame's tasks have not run yet, so the positions and tracks used to place the
        // destination come from the previous frame.
        const uint32_t last = net->getCurrentFrameNo() - 1;
        const auto* track = attribOf<AttribDataSyncEventTrack>(findBelow(net, dst, ATTRIB_SEMANTIC_SYNC_EVENT_TRACK, last));
        const auto* source =
            attribOf<AttribDataUpdateSyncEventPlaybackPos>(findBelow(net, src, ATTRIB_SEMANTIC_UPDATE_SYNC_EVENT_POS, last));
        // The start must be worked out before the release below. In a transition to itself, source
        // can point into the very attributes that are about to be released.
        const std::pair<bool, float> start = startPosition(def, source, track ? &track->m_syncEventTrack : nullptr);
        // A transition to itself restarts the node: its own position goes.
        if (src == dst)
        {
            const uint16_t semantic = ATTRIB_SEMANTIC_UPDATE_SYNC_EVENT_POS;
            net->releaseNodeAttribsWithSemantics(dst, 1, &semantic);
        }
        writePlaybackPosInit(net, dst, start.first, start.second, 0);
    }
    const TransitSettings settings = transitSettings(nodeDef);
    // The requests go out once, on activation, and before the duration is looked at, so a
    // transition of zero duration still sends them.
    if (c->m_justBecameActive)
        sendStateMachineRequests(net, settings);
    // A zero duration finishes in the same call that starts it. The destination's start position
    // has already been written above, so it still begins in the right place although no blend is
    // ever queued.
    if (!boolAttribOfLastFrame(net, t, ATTRIB_SEMANTIC_TRANSIT_COMPLETE) && def->m_duration != 0.0f)
    {
        updateTransition(nodeDef, net, settings, storedDeadBlendDuration);
        return t;
    }
    // The returned ID is the node that takes the transit's place, and the caller has to connect it
    // where the transit was.
    return finishTransition(nodeDef, net, settings, boolAttribOfLastFrame(net, t, ATTRIB_SEMANTIC_TRANSIT_REVERSED));
}

void nodeTransitDeleteInstance(const NodeDef* nodeDef, Network* net, uint16_t requestingNodeID)
{
    const uint16_t t = nodeDef->getNodeID();
    const NodeConnections* c = net->getActiveNodesConnections(t);
    for (uint16_t i = 0; i < c->m_numActiveChildNodes; ++i)
    {
        const uint16_t child = c->m_activeChildNodeIDs[i];
        // Slots that hold no valid node, or a node without a definition, are skipped.
        if (const NodeDef* childDef = child == kInvalidNodeID ? nullptr : net->getNetworkDef()->getNodeDef(child))
            Network::deleteNodeInstance(childDef, net, t, requestingNodeID);
    }
    // The transit is cleared last because the loop takes its child list from the transit's own
    // connections.
    net->clearNodeInstance(t);
}

uint16_t nodeTransitFindGeneratingNodeForSemantic(uint16_t, bool, uint16_t semantic, NodeDef* nodeDef, Network*)
{
    // The transit answers for the semantics it produces itself. Everything else, including the
    // sync-event update position, gets kInvalidNodeID, so when this node is the destination of
    // another transit, queueTimePos there leaves out the sync event track.
    switch (semantic)
    {
    case ATTRIB_SEMANTIC_UPDATE_TIME_POS:
    case ATTRIB_SEMANTIC_TRANSFORM_BUFFER:
    case ATTRIB_SEMANTIC_TRAJECTORY_DELTA_TRANSFORM:
    case ATTRIB_SEMANTIC_TRAJECTORY_DELTA_TRANSFORM_BUFFER:
    case ATTRIB_SEMANTIC_SAMPLED_EVENTS_BUFFER:
    case 67:
        return nodeDef->getNodeID();
    default:
        return kInvalidNodeID;
    }
}

std::span<const NamedQueuingFn> transitQueuingFns()
{
    // The span views a table with static storage, so callers may keep it without copying.
    return kTransitQueuingFns;
}

} // namespace KR
