/*
 * Runs one animation network for one character and reads its results back. create builds the
 * network with its dispatcher, allocators and output buffers; parameters, requests and state
 * changes then go in, and Update evaluates the network. Update does not refresh the instance's own
 * copies: UpdateActiveNodeFlags, UpdateSampledEvents and ComputeWorldTransforms do that, each from
 * what the network holds when it is called. Time and sync-event queries look up attributes of the
 * current frame and answer -1 when there is none. The definition is borrowed, never deleted here,
 * and must outlive the instance.
 */
#include "AnimNetworkInstance.h"

#include "AnimNetworkDef.h"

#include "KR/AnimRigDef.h"
#include "KR/AnimSource.h"
#include "KR/AttribDataSourceAnim.h"
#include "KR/AttribDataTypes.h"
#include "KR/AttribSemantics.h"
#include "KR/Dispatcher.h"
#include "KR/Message.h"
#include "KR/Network.h"
#include "KR/NetworkDef.h"
#include "KR/NodeDef.h"
#include "KR/PlaybackPos.h"
#include "KR/SampledEventsBuffers.h"
#include "Nodes/NodeTransit.h"
#include "Nodes/NodeTransitSyncEvents.h"
#include "Nodes/WorldTransforms.h"
#include "QMP/DataBuffer.h"
#include "QMP/FastHeapAllocator.h"
#include "QMP/FreelistMemoryAllocator.h"
#include "QMP/Memory.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace {

// Node types the flag walk treats as transitions.
constexpr uint32_t kNodeTypeStateMachine = 10;
// Types 400 and 401 are handled as one pair and 402 and 403 as another: the pairs differ in how
// the flag walk decides that a source is live and in which anim set GetNodeFractionalTime takes
// the duration from.
constexpr uint32_t kNodeTypeTransit = 400;
constexpr uint32_t kNodeTypeTransitMatchEvents = 401;
constexpr uint32_t kNodeTypeTransitSyncEvents = 402;
constexpr uint32_t kNodeTypeTransitSyncEventsMatch = 403;

// The bit 3 of a node definition's flags asks for its time position, state
// and sync track after each update.
constexpr uint16_t kNodeFlagWantsPlayback = 0x08;

// Counts up from 0 and is a plain integer without locking, so instances are to be created from one
// thread at a time.
int32_t s_nextInstanceID = 0;

bool IsTransition(uint32_t type)
{
    return type == kNodeTypeTransit || type == kNodeTypeTransitMatchEvents || type == kNodeTypeTransitSyncEvents ||
           type == kNodeTypeTransitSyncEventsMatch;
}

// Asks for the node's attribute of the current frame only, so a value left by an earlier frame is
// not taken for a new one. Callers check m_typeID before they cast the result.
const KR::AttribData* FindAttrib(const KR::Network* network, uint16_t node, uint16_t semantic)
{
    const KR::NodeBinEntry* entry =
        network->getAttribDataNodeBinEntry(semantic, node, KR::kAnyTarget, network->getCurrentFrameNo());
    return entry ? entry->m_attribDataHandle.m_attribData : nullptr;
}

// The duration of the node's clip in the given anim set. A loaded source answers with its own
// duration; without one, the duration stored in the attribute is used. 0 means that the node has
// no clip there.
float SourceDuration(const KR::NetworkDef* def, uint16_t node, uint16_t animSet)
{
    if (!def || node >= def->getNumNodeDefs() || animSet >= def->getNumAnimSets())
        return 0.0f;
    const KR::NodeDef* nodeDef = def->getNodeDef(node);
    const KR::AttribData* attrib = nodeDef ? nodeDef->getAttribData(KR::ATTRIB_SEMANTIC_SOURCE_ANIM, animSet) : nullptr;
    if (!attrib || attrib->m_typeID != KR::ATTRIB_TYPE_SOURCE_ANIM)
        return 0.0f;
    const auto* anim = static_cast<const KR::AttribDataSourceAnim*>(attrib);
    return anim->m_source ? anim->m_source->m_duration : anim->m_sourceDuration;
}

} // namespace

void AnimEventFilter::Reset()
{
    *this = AnimEventFilter{};
}

void AnimEventFilter::Set(int32_t first, int32_t second)
{
    firstUserValue = first;
    secondUserValue = second;
}

void AnimSampledEventList::Reset()
{
    for (AnimSampledEvent& event : m_events)
        event = AnimSampledEvent{};
    m_count = 0;
}

// Only an exact repeat is dropped, weight included: (5, 7, 0.5) added twice is stored once, while
// (5, 7, 0.25) becomes a second entry. False means either a repeat or a full list, and a full list
// drops the event.
bool AnimSampledEventList::Add(int32_t first, int32_t second, float weight)
{
    for (uint32_t i = 0; i < m_count; ++i) {
        const AnimSampledEvent& e = m_events[i];
        if (e.firstUserValue == first && e.secondUserValue == second && e.weight == weight)
            return false;
    }
    if (m_count >= kCapacity)
        return false;
    m_events[m_count++] = AnimSampledEvent{first, second, -1, weight};
    return true;
}

// Replaces the list's contents. Discrete events go in before duration events, so they are found
// first by Find and are the last to be lost when the list fills up.
void AnimSampledEventList::Copy(const KR::AttribDataSampledEvents* events)
{
    m_count = 0;
    if (!events)
        return;
    if (const KR::DiscreteEventsBuffer* discrete = events->m_discreteBuffer.get())
        for (uint32_t i = 0; i < discrete->getNumEvents(); ++i) {
            const KR::TriggeredDiscreteEvent& e = discrete->getEvent(i);
            Add(static_cast<int32_t>(e.m_sourceTrackUserData), static_cast<int32_t>(e.m_userData), e.m_weight);
        }
    if (const KR::SampledDurationEventsBuffer* curves = events->m_curveBuffer.get())
        for (uint32_t i = 0; i < curves->getNumEvents(); ++i) {
            const KR::SampledCurveEvent& e = curves->getEvent(i);
            // A duration event's weight is the complement of its sampled value: a value of 0.25 is
            // stored as 0.75.
            Add(static_cast<int32_t>(e.m_sourceTrackUserData), static_cast<int32_t>(e.m_userData), 1.0f - e.m_value);
        }
}

// -1 matches any value, and the earliest match wins. With (3, 8, 0.5) and (3, 9, 1.0) stored,
// Find(3, -1) reports 0.5. outWeight may be null and is left untouched when nothing matches.
int32_t AnimSampledEventList::Find(int32_t first, int32_t second, float* outWeight) const
{
    for (uint32_t i = 0; i < m_count; ++i) {
        const AnimSampledEvent& e = m_events[i];
        if ((first == -1 || e.firstUserValue == first) && (second == -1 || e.secondUserValue == second)) {
            if (outWeight)
                *outWeight = e.weight;
            return 1;
        }
    }
    return 0;
}

// Makes a record that belongs to no list yet; MarkupEventCallbackList::Add links it in. Null when
// memory runs out.
MarkupEventCallbackData* MarkupEventCallbackData::Create(const AnimEventFilter& filter, MarkupEventCallback function,
                                                         void* userData)
{
    auto* record = new (std::nothrow) MarkupEventCallbackData();
    if (!record)
        return nullptr;
    record->self = record;
    record->filter = filter;
    record->function = function;
    record->userData = userData;
    return record;
}

// Unlinks the record from its list, if it is in one, and clears the pointer that owner refers to
// before the memory goes. A missing neighbour means that the record is the head or the tail, so
// the list's own end pointer is moved instead.
void MarkupEventCallbackData::Destroy(MarkupEventCallbackData* record)
{
    if (!record)
        return;
    if (MarkupEventCallbackList* list = record->list) {
        if (record->previous)
            record->previous->next = record->next;
        else
            list->m_head = record->next;
        if (record->next)
            record->next->previous = record->previous;
        else
            list->m_tail = record->previous;
        --list->m_count;
    }
    if (record->owner)
        *record->owner = nullptr;
    delete record;
}

// Appends at the tail, so callbacks run in the order they were added. The returned record is the
// handle for Remove; it is null without a function or without memory.
MarkupEventCallbackData* MarkupEventCallbackList::Add(const AnimEventFilter& filter, MarkupEventCallback function,
                                                      void* userData)
{
    if (!function)
        return nullptr;
    MarkupEventCallbackData* record = MarkupEventCallbackData::Create(filter, function, userData);
    if (!record)
        return nullptr;
    record->list = this;
    record->previous = m_tail;
    if (m_tail)
        m_tail->next = record;
    else
        m_head = record;
    m_tail = record;
    ++m_count;
    return record;
}

// The record is unlinked through its own list pointer. The caller's handle is then cleared, so a
// second Remove with the same variable does nothing.
void MarkupEventCallbackList::Remove(MarkupEventCallbackData*& handle)
{
    MarkupEventCallbackData::Destroy(handle);
    handle = nullptr;
}

void MarkupEventCallbackList::Clear()
{
    // Destroying the head moves m_head on to the next record, which is what ends this loop.
    while (m_head)
        MarkupEventCallbackData::Destroy(m_head);
}

// Goes through the events in list order and offers each one to every record. Both user values must
// be equal: unlike in Find, -1 in a filter is no wildcard here and matches only an event that
// carries -1.
void MarkupEventCallbackList::Dispatch(const AnimSampledEventList& events) const
{
    for (uint32_t i = 0; i < events.GetCount(); ++i) {
        const AnimSampledEvent& event = events.GetEvent(i);
        for (MarkupEventCallbackData* record = m_head; record;) {
            // The callback may remove its own record.
            MarkupEventCallbackData* next = record->next;
            if (record->enabled && record->filter.firstUserValue == event.firstUserValue &&
                record->filter.secondUserValue == event.secondUserValue)
                record->function(*record, event);
            record = next;
        }
    }
}

// Each failure deletes the half-built instance, and the destructor skips the parts that are still
// null. A new resource therefore has to be stored in its member as soon as it exists, or be freed
// by hand on the failing path. Null also comes back for a definition without a network.
AnimNetworkInstance* AnimNetworkInstance::create(AnimNetworkDef* definition, uint32_t animSet,
                                                 KR::CharacterControllerInterface* controller)
{
    if (!definition || !definition->GetNetworkDef())
        return nullptr;
    auto* instance = new (std::nothrow) AnimNetworkInstance();
    if (!instance)
        return nullptr;
    instance->m_definition = definition;
    instance->m_sampledEvents.Reset();
    instance->m_dispatcher = KR::DispatcherBasic::create();
    if (!instance->m_dispatcher) {
        delete instance;
        return nullptr;
    }
    // Both allocators and the dispatcher are handed to the network, so they must exist before it
    // and be destroyed after it.
    instance->m_temporary = QMP::FastHeapAllocator::create(kTemporaryArenaBytes);
    instance->m_persistent = QMP::FreelistMemoryAllocator::create(kPersistentChunkBytes);
    if (!instance->m_temporary || !instance->m_persistent) {
        delete instance;
        return nullptr;
    }
    KR::NetworkDef* networkDef = definition->GetNetworkDef();
    instance->m_network =
        KR::Network::create(networkDef, instance->m_dispatcher, instance->m_temporary, instance->m_persistent, nullptr);
    if (!instance->m_network) {
        delete instance;
        return nullptr;
    }
    KR::Network* network = instance->m_network;
    if (controller)
        network->setCharacterControllerInterface(controller);
    // The set is made active before the active rig is read, so m_rig is taken with animSet in
    // force. The bone count and the pose buffers below are sized from that rig.
    network->setActiveAnimSet(animSet);

    instance->m_rig = network->getActiveRig();
    // The network's root: the node whose output is the character's (node 0's
    // first child); node 0 itself only routes to it.
    instance->m_rootNode = network->getOutputNodeID();
    const uint16_t root = instance->m_rootNode;
    // These requests concern attributes read after the update; UpdateSampledEvents, for one, looks
    // for the sampled events buffer on this root node.
    network->addPostUpdateAccess(root, KR::ATTRIB_SEMANTIC_TRANSFORM_BUFFER, 3, true);
    network->addPostUpdateAccess(root, KR::ATTRIB_SEMANTIC_TRAJECTORY_DELTA_TRANSFORM, 3, true);
    network->addPostUpdateAccess(root, KR::ATTRIB_SEMANTIC_SAMPLED_EVENTS_BUFFER, 3, true);
    network->addPostUpdateAccess(root, KR::ATTRIB_SEMANTIC_TRAJECTORY_DELTA_TRANSFORM_BUFFER, 1, true);
    const uint32_t nodeCount = networkDef->getNumNodeDefs();
    for (uint32_t n = 0; n < nodeCount; ++n) {
        const KR::NodeDef* node = networkDef->getNodeDef(static_cast<uint16_t>(n));
        if (!node || !(node->getNodeFlags() & kNodeFlagWantsPlayback))
            continue;
        // GetNodeFractionalTime reads the time position, and the flag walk uses the state and the
        // sync track to tell whether a transition's source is still live.
        network->addPostUpdateAccess(static_cast<uint16_t>(n), KR::ATTRIB_SEMANTIC_TIME_POS, 1, true);
        network->addPostUpdateAccess(static_cast<uint16_t>(n), KR::ATTRIB_SEMANTIC_NODE_SPECIFIC_STATE, 1, true);
        network->addPostUpdateAccess(static_cast<uint16_t>(n), KR::ATTRIB_SEMANTIC_SYNC_EVENT_TRACK, 1, true);
    }

    const uint32_t bones = instance->m_rig ? instance->m_rig->getNumBones() : 0;
    instance->m_boneCount = bones;
    if (bones > 0) {
        const QMP::Memory::Requirements req = QMP::DataBuffer::getPosQuatMemoryRequirements(bones);
        void* block = QMP::Memory::allocateCounted(req.size, req.alignment < 16 ? 16 : req.alignment);
        if (!block) {
            delete instance;
            return nullptr;
        }
        QMP::Memory::Resource resource{static_cast<uint8_t*>(block), req.size};
        instance->m_worldOutput = QMP::DataBuffer::initPosQuat(resource, req, bones);
        // Four floats per bone, zeroed, so bone 3 starts at float 12.
        instance->m_localPositions = new (std::nothrow) float[size_t(bones) * 4]();
        instance->m_localOrientations = new (std::nothrow) float[size_t(bones) * 4]();
        if (!instance->m_worldOutput || !instance->m_localPositions || !instance->m_localOrientations) {
            // The destructor frees the block through m_worldOutput. When the buffer could not be
            // set up that pointer is null, and the block has to be freed here.
            if (!instance->m_worldOutput)
                QMP::Memory::freeCounted(block);
            delete instance;
            return nullptr;
        }
    }
    // One bit per node, rounded up to whole bytes: 17 nodes take 3 bytes. A network without nodes
    // still gets one byte, so null can only mean a failed allocation.
    instance->m_visitedBytes = (nodeCount + 7) / 8;
    instance->m_visited = new (std::nothrow) uint8_t[instance->m_visitedBytes > 0 ? instance->m_visitedBytes : 1]();
    if (!instance->m_visited) {
        delete instance;
        return nullptr;
    }
    // Numbered last, so a creation that failed uses up no identifier.
    instance->m_instanceID = s_nextInstanceID++;
    return instance;
}

void AnimNetworkInstance::Destroy(AnimNetworkInstance* instance)
{
    delete instance;
}

AnimNetworkInstance::~AnimNetworkInstance()
{
    if (m_worldOutput)
        QMP::Memory::freeCounted(m_worldOutput);
    delete[] m_localPositions;
    delete[] m_localOrientations;
    // The network goes before the dispatcher and the two allocators, because it was created on top
    // of them.
    if (m_network)
        m_network->destroy();
    if (m_dispatcher)
        m_dispatcher->destroy();
    delete[] m_visited;
    if (m_temporary)
        QMP::FastHeapAllocator::destroy(m_temporary);
    if (m_persistent)
        QMP::FreelistMemoryAllocator::destroy(m_persistent);
    m_markupCallbacks.Clear();
}

void AnimNetworkInstance::ResetTemporaryAllocator()
{
    if (m_temporary)
        m_temporary->reset();
}

// Evaluates the network once with a time step of 0. The loop is capped at 64 passes so that a
// network which never reports completion cannot hang the caller. Emptying the temporary arena at
// the end keeps one update's allocations from adding to the next one's, so nothing allocated from
// it may be used afterwards.
void AnimNetworkInstance::Update()
{
    m_network->startUpdate(0.0f, false, true, true, true);
    // Each stop in front of an external task has run it; the host has
    // nothing to step at a zero time step.
    for (int32_t i = 0; i < 64; ++i)
        if (m_network->update(nullptr) == KR::Network::UPDATE_STATE_COMPLETE)
            break;
    ResetTemporaryAllocator();
}

// Rebuilds all flag sets from the nodes active now. Both arrays must be cleared first, since the
// walk only ever sets bits. The combined set is the union of the three others: main 0x01, source
// 0x02 and destination 0x04 in a byte give 0x07.
void AnimNetworkInstance::UpdateActiveNodeFlags()
{
    std::memset(m_flags, 0, sizeof(m_flags));
    std::memset(m_visited, 0, m_visitedBytes);
    AccumulateNodeFlags(m_rootNode, kMainFlags);
    for (uint32_t i = 0; i < kFlagSetBytes; ++i)
        m_flags[kAllFlags][i] = m_flags[kDestinationFlags][i] | m_flags[kSourceFlags][i] | m_flags[kMainFlags][i];
}

// ORs the node's flags into the given set and goes on to its active children. A node counts once,
// in the set through which it is reached first, even if several parents share it; the visited bits
// also end the walk on a cycle.
void AnimNetworkInstance::AccumulateNodeFlags(uint16_t node, uint32_t set)
{
    const KR::NetworkDef* def = m_definition->GetNetworkDef();
    if (node >= def->getNumNodeDefs())
        return;
    // Node 13 is bit 5 of byte 1, mask 0x20.
    if (m_visited[node / 8] & (1u << (node % 8)))
        return;
    m_visited[node / 8] |= static_cast<uint8_t>(1u << (node % 8));
    uint8_t flags[kFlagSetBytes];
    m_definition->GetNodeFlags(node, flags);
    for (uint32_t i = 0; i < kFlagSetBytes; ++i)
        m_flags[set][i] |= flags[i];

    const KR::NodeDef* nodeDef = def->getNodeDef(node);
    const uint32_t type = nodeDef ? nodeDef->getNodeTypeID() : 0;
    const uint16_t children = m_network->getNumActiveChildren(node);
    if (IsTransition(type)) {
        // An active transition lists its source first, then its destination;
        // with one active child it has only the destination.
        if (children == 0)
            return;
        const uint16_t destination = m_network->getActiveChildNodeID(node, static_cast<uint16_t>(children - 1));
        if (children >= 2) {
            const uint16_t source = m_network->getActiveChildNodeID(node, 0);
            // The first pair of types is judged by the transition's own state, the second by the
            // source's sync track, each of the current frame. When it is missing only the source
            // is skipped; the destination is walked either way.
            const bool sourceLive = (type == kNodeTypeTransit || type == kNodeTypeTransitMatchEvents)
                                        ? FindAttrib(m_network, node, KR::ATTRIB_SEMANTIC_NODE_SPECIFIC_STATE) != nullptr
                                        : FindAttrib(m_network, source, KR::ATTRIB_SEMANTIC_SYNC_EVENT_TRACK) != nullptr;
            // The source is walked before the destination, so a node that both sides share ends up
            // in the source set alone.
            if (sourceLive)
                AccumulateNodeFlags(source, kSourceFlags);
        }
        AccumulateNodeFlags(destination, kDestinationFlags);
        return;
    }
    // What plays below a state machine counts as main again, even when the machine itself lies
    // inside a transition's source or destination. The machine's own flags have already gone into
    // the set it was reached with. Other nodes pass their set down unchanged.
    const uint32_t childSet = type == kNodeTypeStateMachine ? kMainFlags : set;
    for (uint16_t c = 0; c < children; ++c)
        AccumulateNodeFlags(m_network->getActiveChildNodeID(node, c), childSet);
}

bool AnimNetworkInstance::IsStateMachineNode(uint16_t node) const
{
    const KR::NetworkDef* definition = m_definition ? m_definition->GetNetworkDef() : nullptr;
    const KR::NodeIDList* machines = definition ? definition->getStateMachineNodeList() : nullptr;
    if (!machines)
        return false;
    for (uint32_t i = 0; i < machines->m_numNodes; ++i)
        if (machines->m_nodeIDs.get()[i] == node)
            return true;
    return false;
}

// Copies the root's events of this frame and then calls the matching callbacks. Without a buffer,
// or with one of another type, Copy gets null and empties the list, so the previous events are not
// dispatched again. Calling this twice in a frame runs the callbacks twice.
void AnimNetworkInstance::UpdateSampledEvents()
{
    const KR::AttribData* attrib = FindAttrib(m_network, m_rootNode, KR::ATTRIB_SEMANTIC_SAMPLED_EVENTS_BUFFER);
    m_sampledEvents.Copy(attrib && attrib->m_typeID == KR::ATTRIB_TYPE_SAMPLED_EVENTS_BUFFER
                             ? static_cast<const KR::AttribDataSampledEvents*>(attrib)
                             : nullptr);
    m_markupCallbacks.Dispatch(m_sampledEvents);
}

// Overwrites one bone in the instance's local copy only. World transforms are not derived from
// that copy, and the next ComputeWorldTransforms that succeeds replaces the value for the bones it
// covers.
void AnimNetworkInstance::SetLocalPosition(uint32_t bone, float x, float y, float z)
{
    if (!m_localPositions || bone >= m_boneCount)
        return;
    float* pos = m_localPositions + size_t(bone) * 4;
    pos[0] = x;
    pos[1] = y;
    pos[2] = z;
    pos[3] = 1.0f;
}

// Copies the root's local pose into the two float arrays and computes the world pose from the same
// buffer. Without a rig, an output or a root pose it returns early, and the results of the
// previous call stay in place.
void AnimNetworkInstance::ComputeWorldTransforms(const QMP::Vector3& rootPosition, const QMP::Quat& rootOrientation)
{
    if (!m_worldOutput || !m_rig)
        return;
    const QMP::DataBuffer* local = m_network->getRootTransformsWithBindPoseFill();
    if (!local)
        return;
    // The pose may have fewer or more entries than the rig had bones at creation; the smaller
    // count keeps both the reads and the writes in range.
    const uint32_t count = local->getLength() < m_boneCount ? local->getLength() : m_boneCount;
    for (uint32_t b = 0; b < count; ++b) {
        const QMP::Vector3& p = *local->getPosQuatChannelPos(b);
        const QMP::Quat& q = *local->getPosQuatChannelQuat(b);
        float* pos = m_localPositions + size_t(b) * 4;
        float* att = m_localOrientations + size_t(b) * 4;
        pos[0] = p.x;
        pos[1] = p.y;
        pos[2] = p.z;
        pos[3] = 1.0f;
        att[0] = q.x;
        att[1] = q.y;
        att[2] = q.z;
        att[3] = q.w;
    }
    KR::computeWorldTransforms(rootPosition, rootOrientation, local, m_rig, m_worldOutput);
}

// Sends a request message without a payload, whose status carries set or clear as 1 or 0. The
// answer is 1 when the network's send returns more than zero.
int32_t AnimNetworkInstance::BroadcastRequest(uint32_t request, bool set)
{
    KR::Message message{};
    message.m_dataSize = 0;
    message.m_id = request;
    message.m_type = KR::kMessageTypeRequest;
    message.m_status = set ? 1 : 0;
    return m_network->sendMessageToNodes(&message) > 0 ? 1 : 0;
}

void AnimNetworkInstance::SetStateMachineState(uint16_t stateMachineNode, uint16_t targetStateNode)
{
    m_network->setStateMachineTargetState(stateMachineNode, targetStateNode);
}

// Clears the machine's request conditions before it sets the target, where SetStateMachineState
// leaves them standing.
void AnimNetworkInstance::ResetStateMachineState(uint16_t stateMachineNode, uint16_t targetStateNode)
{
    m_network->clearStateMachineRequestConditions(stateMachineNode);
    m_network->setStateMachineTargetState(stateMachineNode, targetStateNode);
}

void AnimNetworkInstance::ClearStateMachineRequests()
{
    m_network->clearAllStateMachineRequestConditions();
}

void AnimNetworkInstance::ClearStateMachineRequests(uint16_t stateMachineNode)
{
    m_network->clearStateMachineRequestConditions(stateMachineNode);
}

// Null for a node out of range, a node without output pins, a pin without data, or a parameter of
// another type. Setters then do nothing and getters answer zero, so a wrong type goes by silently.
// The range check has to come before getNodeBin, which is indexed with the same node.
const void* AnimNetworkInstance::ControlParameter(uint16_t node, uint16_t type) const
{
    // Every frame sets and reads many parameters: the node's definition is
    // found once, and its first pin read straight from the node's bin.
    const KR::NetworkDef* def = m_definition->GetNetworkDef();
    const KR::NodeDef* nodeDef = node < def->getNumNodeDefs() ? def->getNodeDef(node) : nullptr;
    if (!nodeDef || nodeDef->getNumOutputCPPins() == 0)
        return nullptr;
    const KR::OutputCPPin* pin = m_network->getNodeBin(node)->m_outputCPPins;
    const KR::AttribData* attrib = pin ? pin->m_attribDataHandle.m_attribData : nullptr;
    return attrib && attrib->m_typeID == type ? attrib : nullptr;
}

// The setters cast away const because they share this lookup with the getters; the value is
// written in place in the network's own attribute.
void AnimNetworkInstance::SetControlParameterBool(uint16_t node, bool value)
{
    if (auto* a = static_cast<KR::AttribDataBool*>(const_cast<void*>(ControlParameter(node, KR::ATTRIB_TYPE_BOOL))))
        a->m_value = value ? 1 : 0;
}

void AnimNetworkInstance::SetControlParameterUInt(uint16_t node, uint32_t value)
{
    if (auto* a = static_cast<KR::AttribDataUInt*>(const_cast<void*>(ControlParameter(node, KR::ATTRIB_TYPE_UINT))))
        a->m_value = value;
}

void AnimNetworkInstance::SetControlParameterInt(uint16_t node, int32_t value)
{
    if (auto* a = static_cast<KR::AttribDataInt*>(const_cast<void*>(ControlParameter(node, KR::ATTRIB_TYPE_INT))))
        a->m_value = value;
}

void AnimNetworkInstance::SetControlParameterFloat(uint16_t node, float value)
{
    if (auto* a = static_cast<KR::AttribDataFloat*>(const_cast<void*>(ControlParameter(node, KR::ATTRIB_TYPE_FLOAT))))
        a->m_value = value;
}

void AnimNetworkInstance::SetControlParameterVector3(uint16_t node, const QMP::Vector3& value)
{
    if (auto* a =
            static_cast<KR::AttribDataVector3*>(const_cast<void*>(ControlParameter(node, KR::ATTRIB_TYPE_VECTOR3))))
        a->m_value = value;
}

// 0 is also the answer when the parameter is missing or has another type. An unsigned parameter
// read through this method gives 0, because its type differs.
int32_t AnimNetworkInstance::GetControlParameterInt(uint16_t node) const
{
    const auto* a = static_cast<const KR::AttribDataInt*>(ControlParameter(node, KR::ATTRIB_TYPE_INT));
    return a ? a->m_value : 0;
}

float AnimNetworkInstance::GetControlParameterFloat(uint16_t node) const
{
    const auto* a = static_cast<const KR::AttribDataFloat*>(ControlParameter(node, KR::ATTRIB_TYPE_FLOAT));
    return a ? a->m_value : 0.0f;
}

void AnimNetworkInstance::GetControlParameterVector4(uint16_t node, float outValue[4]) const
{
    // A three-float parameter keeps four floats as well: read back, it is
    // the value it was set to, not zero.
    if (const auto* v3 = static_cast<const KR::AttribDataVector3*>(ControlParameter(node, KR::ATTRIB_TYPE_VECTOR3))) {
        outValue[0] = v3->m_value.x;
        outValue[1] = v3->m_value.y;
        outValue[2] = v3->m_value.z;
        outValue[3] = v3->m_value.w;
        return;
    }
    // Only the two vector types are read; any other parameter gives four zeros, so outValue is
    // written on every path.
    const auto* a = static_cast<const KR::AttribDataVector4*>(ControlParameter(node, KR::ATTRIB_TYPE_VECTOR4));
    if (!a) {
        outValue[0] = outValue[1] = outValue[2] = outValue[3] = 0.0f;
        return;
    }
    outValue[0] = a->m_value.x;
    outValue[1] = a->m_value.y;
    outValue[2] = a->m_value.z;
    outValue[3] = a->m_value.w;
}

int32_t AnimNetworkInstance::IsNodeActive(uint16_t node) const
{
    if (node >= m_definition->GetNetworkDef()->getNumNodeDefs())
        return 0;
    // A node is active when its last update carries the network's current frame number.
    return m_network->getNodeBin(node)->m_lastFrameUpdate == m_network->getCurrentFrameNo() ? 1 : 0;
}

// Event index plus fraction as one number: index 3 with fraction 0.25 gives 3.25. -1 stands for a
// node out of range or one without a sync-event position this frame.
float AnimNetworkInstance::GetNodeSyncEventPosition(uint16_t node) const
{
    if (node >= m_definition->GetNetworkDef()->getNumNodeDefs())
        return -1.0f;
    const KR::AttribData* attrib = FindAttrib(m_network, node, KR::ATTRIB_SEMANTIC_UPDATE_SYNC_EVENT_POS);
    if (!attrib || attrib->m_typeID != KR::ATTRIB_TYPE_UPDATE_SYNC_EVENT_PLAYBACK_POS)
        return -1.0f;
    const auto* pos = static_cast<const KR::AttribDataUpdateSyncEventPlaybackPos*>(attrib);
    return static_cast<float>(pos->m_adjustedPos.m_index) + pos->m_adjustedPos.m_fraction;
}

// When the node has no position of its own, the search follows the last active child down to the
// first node that has one, so during a transition it reports the destination. The starting node
// must be active, and the depth limit guarantees an end.
float AnimNetworkInstance::GetPlayingSyncEventPosition(uint16_t node) const
{
    // Deeper than any path of a network.
    constexpr int32_t kMaxDepth = 32;
    if (!IsNodeActive(node))
        return -1.0f;
    for (int32_t depth = 0; depth < kMaxDepth; ++depth) {
        const float position = GetNodeSyncEventPosition(node);
        if (position >= 0.0f)
            return position;
        // An active transition lists its source first, its destination last.
        const uint16_t children = m_network->getNumActiveChildren(node);
        if (children == 0)
            return -1.0f;
        node = m_network->getActiveChildNodeID(node, static_cast<uint16_t>(children - 1));
        if (node >= m_definition->GetNetworkDef()->getNumNodeDefs())
            return -1.0f;
    }
    return -1.0f;
}

// Looks the node up by name and, when it has no time of its own, follows the first active child.
// In a transition with two active children that is the source, whereas GetPlayingSyncEventPosition
// follows the destination.
float AnimNetworkInstance::GetActiveNodeTimeByName(const char* name) const
{
    constexpr int32_t kMaxDepth = 32; // deeper than any path of a network
    if (!name)
        return -1.0f;
    const KR::NetworkDef* def = m_definition->GetNetworkDef();
    uint16_t id = def->getNodeIDFromNodeName(name);
    if (id == KR::kInvalidNodeID || !IsNodeActive(id))
        return -1.0f;
    float fraction = GetNodeFractionalTime(id);
    for (int32_t depth = 0; fraction < 0.0f && depth < kMaxDepth; ++depth) {
        if (m_network->getNumActiveChildren(id) == 0)
            break;
        id = m_network->getActiveChildNodeID(id, 0);
        if (id >= def->getNumNodeDefs())
            break;
        fraction = GetNodeFractionalTime(id);
    }
    // Only the upper end needs a limit here: 1.2 becomes 1, and anything negative becomes the
    // single failure value -1.
    return fraction < 0.0f ? -1.0f : std::min(1.0f, fraction);
}

// The adjusted position divided by the clip's duration: 0.5 seconds into a 2 second clip gives
// 0.25. The result is not limited to 1 here, so callers have to expect more. A node without a time
// position this frame answers -1.
float AnimNetworkInstance::GetNodeFractionalTime(uint16_t node) const
{
    const KR::NetworkDef* def = m_definition->GetNetworkDef();
    if (node >= def->getNumNodeDefs())
        return -1.0f;
    const KR::AttribData* attrib = FindAttrib(m_network, node, KR::ATTRIB_SEMANTIC_TIME_POS);
    if (!attrib || attrib->m_typeID != KR::ATTRIB_TYPE_PLAYBACK_POS)
        return -1.0f;
    const KR::NodeDef* nodeDef = def->getNodeDef(node);
    const uint32_t type = nodeDef ? nodeDef->getNodeTypeID() : 0;
    // The second pair of transition types looks in the active anim set, while all other nodes use
    // set 0.
    const float duration = (type == kNodeTypeTransitSyncEvents || type == kNodeTypeTransitSyncEventsMatch)
                               ? SourceDuration(def, node, m_network->getActiveAnimSetIndex())
                               : SourceDuration(def, node, 0);
    // Written as a negated comparison so that a NaN duration is turned away along with zero and
    // negative ones, before the division below.
    if (!(duration > 0.0f))
        return IsTransition(type) ? TransitionProgress(node) : -1.0f;
    return static_cast<const KR::AttribDataPlaybackPos*>(attrib)->m_currentPosAdj / duration;
}

float AnimNetworkInstance::TransitionProgress(uint16_t node) const
{
    // A transition plays no clip: its time is how far through its blend it
    // is, from 0 as it starts to 1 as it hands over to its destination. A
    // time transition counts its blend in seconds, a sync-event transition
    // in events of the blended track, which it keeps in its state.
    const KR::NodeDef* nodeDef = m_definition->GetNetworkDef()->getNodeDef(node);
    // The settings attribute's type, not the node's type number, selects how elapsed time and
    // length are read.
    const KR::AttribData* settings = nodeDef ? nodeDef->getAttribData(KR::ATTRIB_SEMANTIC_NODE_SPECIFIC_DEF, 0) : nullptr;
    if (!settings)
        return -1.0f;
    float elapsed = 0.0f;
    float duration = 0.0f;
    if (settings->m_typeID == KR::ATTRIB_TYPE_TRANSIT_DEF) {
        const KR::AttribData* time = FindAttrib(m_network, node, KR::ATTRIB_SEMANTIC_TIME_POS);
        if (!time || time->m_typeID != KR::ATTRIB_TYPE_PLAYBACK_POS)
            return -1.0f;
        // Elapsed time comes from the real position here, while clip nodes use the adjusted one.
        // With 0.2 elapsed of a duration of 0.5 the progress is 0.4.
        elapsed = static_cast<const KR::AttribDataPlaybackPos*>(time)->m_currentPosReal;
        duration = static_cast<const KR::AttribDataTransitDef*>(settings)->m_duration;
    } else if (settings->m_typeID == KR::ATTRIB_TYPE_TRANSIT_SYNC_EVENTS_DEF) {
        // The state outlives the transition; the node's time position says
        // it ran this frame.
        if (!FindAttrib(m_network, node, KR::ATTRIB_SEMANTIC_TIME_POS))
            return -1.0f;
        // Any frame and any set are accepted, unlike in FindAttrib, because the state need not
        // carry the current frame number.
        const KR::NodeBinEntry* entry = m_network->getAttribDataNodeBinEntry(
            KR::ATTRIB_SEMANTIC_NODE_SPECIFIC_STATE, node, KR::kAnyTarget, KR::kAnyFrame, KR::kAnySet);
        const KR::AttribData* state = entry ? entry->m_attribDataHandle.m_attribData : nullptr;
        if (!state || state->m_typeID != KR::ATTRIB_TYPE_TRANSIT_SYNC_EVENTS_STATE)
            return -1.0f;
        elapsed = KR::getTransitSyncEventsElapsed(*static_cast<const KR::AttribDataTransitSyncEventsState*>(state));
        duration = static_cast<const KR::AttribDataTransitSyncEventsDef*>(settings)->m_duration;
    } else {
        return -1.0f;
    }
    // A transition of no length is over as it starts.
    if (!(duration > 0.0f))
        return 1.0f;
    // std::clamp would let NaN through and turn infinity into 1, so both are refused before it.
    if (!std::isfinite(elapsed))
        return -1.0f;
    return std::clamp(elapsed / duration, 0.0f, 1.0f);
}

// -1 without a rig or for a joint out of range; otherwise the rig's own parent index is passed on
// as it is.
int32_t AnimNetworkInstance::GetRigParent(uint32_t joint) const
{
    if (!m_rig || joint >= m_rig->getNumBones())
        return -1;
    return m_rig->getParentBoneIndex(joint);
}

int32_t AnimNetworkInstance::GetRigTrajectoryJoint() const
{
    return m_rig ? static_cast<int32_t>(m_rig->m_trajectoryBoneIndex) : -1;
}

// Turns the name table's not-found value into -1. The index is also checked against the bone
// count, so a result of 0 or more can index the rig's bones. A rig without a name table finds
// nothing.
int32_t AnimNetworkInstance::FindRigJoint(const char* name) const
{
    if (!m_rig || !name || !m_rig->m_boneNames)
        return -1;
    const uint32_t joint = m_rig->getBoneIndexFromName(name);
    if (joint == QMP::IDMappedStringTable::kNotFound || joint >= m_rig->getNumBones())
        return -1;
    return static_cast<int32_t>(joint);
}

const QMP::DataBuffer* AnimNetworkInstance::GetRigBindPose() const
{
    const KR::AttribDataTransformBuffer* attrib = m_rig ? m_rig->getBindPose() : nullptr;
    return attrib ? attrib->m_transformBuffer.get() : nullptr;
}

// Reports the pose left by the last ComputeWorldTransforms, so it is as old as that call. Either
// output may be null, and neither is written when the method answers false.
bool AnimNetworkInstance::GetJointWorldPose(const char* name, QMP::Vector3* outPosition, QMP::Quat* outRotation) const
{
    const int32_t joint = FindRigJoint(name);
    if (joint < 0 || !m_worldOutput || static_cast<uint32_t>(joint) >= m_worldOutput->getLength())
        return false;
    const QMP::Vector3* p = m_worldOutput->getPosQuatChannelPos(static_cast<uint32_t>(joint));
    const QMP::Quat* q = m_worldOutput->getPosQuatChannelQuat(static_cast<uint32_t>(joint));
    if (!p || !q)
        return false;
    if (outPosition)
        *outPosition = *p;
    if (outRotation)
        *outRotation = *q;
    return true;
}

// Position i holds the name of joint i. The vector holds pointers and no copies of the text, so it
// must not be used after the rig's name table is gone. It is empty without a rig, bones or names.
std::vector<const char*> AnimNetworkInstance::RigJointNames(const KR::AnimRigDef* rig)
{
    const uint32_t count = rig ? rig->getNumBones() : 0;
    if (count == 0 || !rig->m_boneNames)
        return {};
    std::vector<const char*> names(count);
    for (uint32_t i = 0; i < count; ++i)
        names[i] = rig->m_boneNames->getStringForID(i);
    return names;
}
