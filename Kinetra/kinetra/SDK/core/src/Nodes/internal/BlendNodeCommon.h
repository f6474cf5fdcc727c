#pragma once

// Private to KinetraCore: its own sources, tests and testing target only.
#ifndef TAV_INTERNALS_KinetraCore
#error "an internal header of KinetraCore: include its public headers instead"
#endif

// What the multi-source blend nodes share: the parameter kinds their queuing
// functions fill, their weights kept in the node's own bin, and the active
// child bookkeeping of their connection updates.

#include "KR/AttribDataTypes.h"
#include "KR/AttribSemantics.h"
#include "KR/Network.h"
#include "KR/NetworkDef.h"
#include "KR/NodeDef.h"
#include "KR/Task.h"
#include "KR/TaskQueue.h"
#include "QMP/Assert.h"

#include <cstdint>

namespace KR::blendnode {

inline constexpr uint32_t kFlagsBoundInput = TPARAM_FLAG_INPUT | TPARAM_FLAG_RESOLVED;
inline constexpr uint32_t kFlagsOptionalInput = TPARAM_FLAG_INPUT | TPARAM_FLAG_RESOLVED | TPARAM_FLAG_OPTIONAL;
inline constexpr uint32_t kMaxTrackedChildren = 64;

inline uint16_t nodeAnimSet(const Network* net, uint16_t nodeID)
{
    return net->getNodeBin(nodeID)->m_outputAnimSet;
}

inline void frameOutput(Task* task, Network* net, uint32_t index, uint16_t nodeID, uint16_t semantic)
{
    task->m_params[index].init(semantic, nodeID, kAnyTarget, TPARAM_FLAG_OUTPUT, net->getCurrentFrameNo(), kAnySet,
                               net->getPostUpdateAccessLifespan(nodeID, semantic, 0));
}

// Bound to the node's entry of an earlier frame when there is one: the entry
// becomes this frame's and the task updates it in place.
inline void persistentOutput(Task* task, Network* net, uint32_t index, uint16_t nodeID, uint16_t semantic)
{
    TaskParameter* param = &task->m_params[index];
    param->init(semantic, nodeID, kAnyTarget, TPARAM_FLAG_OUTPUT, net->getCurrentFrameNo(), kAnySet,
                kLifespanPermanent);
    if (NodeBinEntry* entry = net->findAttribDataBinEntry(param->m_attribAddress))
    {
        param->m_attribDataHandle = entry->m_attribDataHandle;
        entry->m_lifespan = kLifespanPermanent;
        entry->m_address.m_validFrame = net->getCurrentFrameNo();
    }
}

inline void dependentInput(Task* task, Network* net, uint32_t index, uint16_t semantic, uint16_t owner,
                           uint16_t animSet)
{
    TaskParameter* param = &task->m_params[index];
    param->init(semantic, owner, kAnyTarget, TPARAM_FLAG_INPUT, net->getCurrentFrameNo(), animSet, 0);
    addDependency(task, net, param);
}

inline void definitionInput(Task* task, uint32_t index, const NodeDef* owner, uint16_t semantic, uint16_t animSet)
{
    TaskParameter* param = &task->m_params[index];
    param->init(semantic, owner->getNodeID(), kAnyTarget, kFlagsBoundInput, kValidAllFrames, animSet,
                kLifespanPermanent);
    param->m_attribDataHandle = owner->getAttribDataHandle(semantic, animSet);
}

// The node's own attribute of `semantic` for this frame (a weight its
// connection update stored).
inline void ownBinInput(Task* task, Network* net, uint32_t index, uint16_t nodeID, uint16_t semantic)
{
    TaskParameter* param = &task->m_params[index];
    const uint32_t frame = net->getCurrentFrameNo();
    param->init(semantic, nodeID, kAnyTarget, kFlagsBoundInput, frame, kAnySet, 0);
    if (NodeBinEntry* entry = net->getAttribDataNodeBinEntry(semantic, nodeID, kAnyTarget, frame))
        param->m_attribDataHandle = entry->m_attribDataHandle;
    QMP_ASSERT(param->m_attribDataHandle.m_attribData, "node %u has no weight (semantic %u) this frame", nodeID,
               semantic);
}

// The value the source of input control-parameter connection `index` holds
// now, bound as the control-parameter input (empty when unconnected).
inline void controlParamInput(Task* task, Network* net, uint32_t index, const NodeDef* nodeDef, uint8_t connection)
{
    TaskParameter* param = &task->m_params[index];
    uint16_t source = kInvalidNodeID;
    uint16_t pin = 0;
    if (connection < nodeDef->getNumInputCPConnections())
    {
        source = nodeDef->getInputCPConnection(connection)->m_sourceNodeID;
        pin = nodeDef->getInputCPConnection(connection)->m_sourcePinIndex;
    }
    param->init(ATTRIB_SEMANTIC_CP_FLOAT, source, kAnyTarget, kFlagsBoundInput, net->getCurrentFrameNo(), kAnySet,
                kLifespanPermanent);
    if (source == kInvalidNodeID)
        return;
    if (const OutputCPPin* outputPin = net->getOutputCPPin(source, pin))
        param->m_attribDataHandle = outputPin->m_attribDataHandle;
}

inline void playbackPosInitInput(Task* task, Network* net, uint32_t index, uint16_t nodeID)
{
    TaskParameter* param = &task->m_params[index];
    param->init(ATTRIB_SEMANTIC_PLAYBACK_POS_INIT, nodeID, kAnyTarget, kFlagsOptionalInput, kAnyFrame, kAnySet, 0);
    if (NodeBinEntry* entry = net->findAttribDataThroughPassThroughParents(ATTRIB_SEMANTIC_PLAYBACK_POS_INIT, nodeID,
                                                                          kAnyTarget, kAnyFrame, kAnySet))
        param->m_attribDataHandle = entry->m_attribDataHandle;
}

// Brings input control parameter `index` up to date and answers its float
// value; 0 when unconnected or not a number.
inline float updateControlValue(const NodeDef* nodeDef, Network* net, uint8_t index)
{
    if (index >= nodeDef->getNumInputCPConnections())
        return 0.0f;
    const InputCPConnection* connection = nodeDef->getInputCPConnection(index);
    if (connection->m_sourceNodeID == kInvalidNodeID)
        return 0.0f;
    const auto* value = static_cast<const AttribDataFloat*>(
        net->updateOutputCPAttribute(connection->m_sourceNodeID, connection->m_sourcePinIndex));
    return value && value->m_value == value->m_value ? value->m_value : 0.0f;
}

// The definition's child in `slot`, or kInvalidNodeID past its children.
inline uint16_t definitionChild(const NodeDef* nodeDef, uint16_t slot)
{
    return slot < nodeDef->getNumChildNodes() ? nodeDef->getChildNodeID(slot) : kInvalidNodeID;
}

// Whether something above this node provides a sync-event position.
inline bool parentGeneratesSyncEventPos(const NodeDef* nodeDef, Network* net)
{
    const uint16_t nodeID = nodeDef->getNodeID();
    const uint16_t parent = net->getActiveParentNodeID(nodeID);
    NodeDef* parentDef = parent == kInvalidNodeID ? nullptr : net->getNetworkDef()->getNodeDef(parent);
    FindGeneratingNodeForSemanticFn find = parentDef ? parentDef->getFindGeneratingNodeFn() : nullptr;
    return find && find(nodeID, false, ATTRIB_SEMANTIC_UPDATE_SYNC_EVENT_POS, parentDef, net) != kInvalidNodeID;
}

// The value input control parameter `index` holds now, without updating it.
inline float currentControlValue(const NodeDef* nodeDef, Network* net, uint8_t index)
{
    if (index >= nodeDef->getNumInputCPConnections())
        return 0.0f;
    const InputCPConnection* connection = nodeDef->getInputCPConnection(index);
    if (connection->m_sourceNodeID == kInvalidNodeID)
        return 0.0f;
    const OutputCPPin* pin = net->getOutputCPPin(connection->m_sourceNodeID, connection->m_sourcePinIndex);
    const auto* value = pin ? static_cast<const AttribDataFloat*>(pin->m_attribDataHandle.m_attribData) : nullptr;
    return value && value->m_value == value->m_value ? value->m_value : 0.0f;
}

// The node's own attribute of `semantic` (any frame) made this frame's, or a
// new one from `create` in the persistent allocator; answers its bin entry.
template <typename Create>
NodeBinEntry* ownAttribute(const NodeDef* nodeDef, Network* net, uint16_t semantic, Create create)
{
    const uint16_t nodeID = nodeDef->getNodeID();
    NodeBinEntry* entry = net->getAttribDataNodeBinEntry(semantic, nodeID, kAnyTarget, kAnyFrame);
    if (!entry)
    {
        AttribDataHandle handle;
        create(handle, *net->getPersistentMemoryAllocator());
        QMP_ASSERT(handle.m_attribData, "out of memory for node %u's weights", nodeID);
        AttribAddress address;
        address.m_owningNodeID = nodeID;
        address.m_targetNodeID = kAnyTarget;
        address.m_semantic = semantic;
        address.m_animSetIndex = kAnySet;
        address.m_validFrame = net->getCurrentFrameNo();
        entry = net->addAttribData(address, handle, kLifespanPermanent);
    }
    entry->m_address.m_validFrame = net->getCurrentFrameNo();
    return entry;
}

inline void storeOwnFloat(const NodeDef* nodeDef, Network* net, uint16_t semantic, float value)
{
    NodeBinEntry* entry = ownAttribute(nodeDef, net, semantic, [](AttribDataHandle& h, QMP::MemoryAllocator& a) {
        AttribDataFloat::create(h, a, 0.0f);
    });
    static_cast<AttribDataFloat*>(entry->m_attribDataHandle.m_attribData)->m_value = value;
}

inline float ownFloat(const NodeDef* nodeDef, Network* net, uint16_t semantic)
{
    NodeBinEntry* entry =
        net->getAttribDataNodeBinEntry(semantic, nodeDef->getNodeID(), kAnyTarget, net->getCurrentFrameNo());
    const auto* value = entry ? static_cast<const AttribDataFloat*>(entry->m_attribDataHandle.m_attribData) : nullptr;
    return value ? value->m_value : 0.0f;
}

// The active children before a connection update, for deleting those that
// leave.
struct ActiveChildren
{
    uint16_t ids[kMaxTrackedChildren];
    uint16_t count = 0;

    // The first `slots` active entries: the ones the node's own update keeps
    // (a fresh instance starts with every definition child listed).
    static ActiveChildren of(const NodeDef* nodeDef, const Network* net, uint16_t slots)
    {
        ActiveChildren before;
        const uint16_t nodeID = nodeDef->getNodeID();
        const uint16_t count = net->getNumActiveChildren(nodeID);
        for (uint16_t c = 0; c < count && c < slots && c < kMaxTrackedChildren; ++c)
            before.ids[before.count++] = net->getActiveChildNodeID(nodeID, c);
        return before;
    }
};

inline bool isActiveChild(const Network* net, uint16_t nodeID, uint16_t child)
{
    const uint16_t count = net->getNumActiveChildren(nodeID);
    for (uint16_t a = 0; a < count; ++a)
        if (net->getActiveChildNodeID(nodeID, a) == child)
            return true;
    return false;
}

// Sets the active children (at most the node's room for them).
inline void setActiveChildren(const NodeDef* nodeDef, Network* net, const uint16_t* children, uint16_t count)
{
    NodeConnections* connections = net->getActiveNodesConnections(nodeDef->getNodeID());
    QMP_ASSERT(connections->m_maxNumActiveChildNodes >= count, "node %u has room for %u active children, not %u",
               nodeDef->getNodeID(), connections->m_maxNumActiveChildNodes, count);
    for (uint16_t c = 0; c < count; ++c)
        connections->m_activeChildNodeIDs[c] = children[c];
    connections->m_numActiveChildNodes = count;
}

// Deletes the instance of every child in `before` that is no longer active,
// in the order of `before`, each once.
inline void deleteLeftChildren(const NodeDef* nodeDef, Network* net, const ActiveChildren& before)
{
    const uint16_t nodeID = nodeDef->getNodeID();
    const NetworkDef* def = net->getNetworkDef();
    for (uint16_t i = 0; i < before.count; ++i)
    {
        const uint16_t old = before.ids[i];
        if (old == kInvalidNodeID || isActiveChild(net, nodeID, old))
            continue;
        bool seen = false;
        for (uint16_t j = 0; j < i; ++j)
            seen = seen || before.ids[j] == old;
        if (!seen)
            Network::deleteNodeInstance(def->getNodeDef(old), net, nodeID, nodeID);
    }
}

// Updates every active child in order with the node's animation set; a child
// that stands in several entries is updated once.
inline void updateActiveChildren(const NodeDef* nodeDef, Network* net)
{
    const uint16_t nodeID = nodeDef->getNodeID();
    const uint16_t animSet = nodeAnimSet(net, nodeID);
    const uint16_t count = net->getNumActiveChildren(nodeID);
    for (uint16_t c = 0; c < count; ++c)
    {
        const uint16_t child = net->getActiveChildNodeID(nodeID, c);
        bool seen = child == kInvalidNodeID;
        for (uint16_t d = 0; d < c && !seen; ++d)
            seen = net->getActiveChildNodeID(nodeID, d) == child;
        if (!seen)
            net->updateNodeInstanceConnections(child, animSet);
    }
}

} // namespace KR::blendnode
