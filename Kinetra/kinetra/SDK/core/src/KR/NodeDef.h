#pragma once

// KR::NodeDef: one node's definition inside a located network definition
// (72 bytes, the asset's layout). Node functions are stored as 1-based
// registration identifiers and resolved through the manager on access, so the
// located asset never holds a code address; the shared task tables, the owner
// and the semantic lookup table are 32-bit self-relative offsets.

#include "KR/AttribData.h"
#include "KR/NodeFunctions.h"
#include "QMP/OffsetPtr.h"

#include <cstdint>

namespace QMP {
class InPlaceLocator;
} // namespace QMP

namespace KR {

class NetworkDef;

// Node definition flags.
inline constexpr uint16_t NODE_FLAG_READ_ON_CREATE = 0x0008;
inline constexpr uint16_t NODE_FLAG_ENDS_ANCESTOR_SEARCH = 0x0010;
inline constexpr uint16_t NODE_FLAG_IS_PHYSICAL = 0x0020;
inline constexpr uint16_t NODE_FLAG_CONTAINS_PHYSICAL = 0x0040;
inline constexpr uint16_t NODE_FLAG_GUARDED_DELETE = 0x0080;
inline constexpr uint16_t NODE_FLAG_PASS_THROUGH = 0x0100;
inline constexpr uint16_t NODE_FLAG_SPECIAL_PHYSICAL = 0x0800;

inline constexpr uint8_t kNoAttribIndex = 0xFF;

// A definition attribute as stored: offset (from the node definition) or 0,
// size, alignment.
struct NodeDefAttribHandle
{
    QMP::OffsetPtr<AttribData> m_attribData;
    uint32_t m_size;
    uint32_t m_alignment;
};
static_assert(sizeof(NodeDefAttribHandle) == 12);

// Per node type: the index of the definition attribute for each semantic in
// animation set 0 (0xFF none); set s adds stride x s, in 8 bits.
struct SemanticLookupTable
{
    uint32_t m_nodeType;
    uint8_t m_animSetStride;
    uint8_t m_reserved;
    uint16_t m_numEntries;
    QMP::OffsetPtr<uint8_t> m_entries;

    // The attribute index, or 0xFF.
    uint8_t getLookupIndex(uint16_t semantic, uint16_t animSet) const;
};
static_assert(sizeof(SemanticLookupTable) == 12);

struct InputCPConnection
{
    uint16_t m_sourceNodeID;
    uint16_t m_sourcePinIndex;
};

class NodeDef
{
public:
    uint16_t getNodeID() const { return m_nodeID; }
    uint16_t getParentNodeID() const { return m_parentNodeID; }
    uint32_t getNodeTypeID() const { return m_nodeTypeID; }
    uint16_t getNodeFlags() const { return m_flags; }
    bool hasNodeFlag(uint16_t flag) const { return (m_flags & flag) != 0; }
    uint16_t getNumChildNodes() const { return m_numChildNodes; }
    uint16_t getChildNodeID(uint16_t slot) const { return m_childNodeIDs[slot]; }
    uint8_t getNumInputCPConnections() const { return m_numInputCPConnections; }
    const InputCPConnection* getInputCPConnection(uint8_t index) const { return &m_inputCPConnections[index]; }
    uint8_t getNumOutputCPPins() const { return m_numOutputCPPins; }
    uint16_t getNumAttribData() const { return m_numAttribDataHandles; }
    uint16_t getPassThroughChildIndex() const { return m_passThroughChildIndex; }
    NetworkDef* getOwningNetworkDef() const { return m_owningNetworkDef.get(); }

    // The definition attribute for the semantic in that set (0xFFFF counts as 0).
    AttribData* getAttribData(uint16_t semantic, uint16_t animSet = 0) const;
    // The same as a handle; empty when there is none.
    AttribDataHandle getAttribDataHandle(uint16_t semantic, uint16_t animSet = 0) const;
    uint8_t getAttribIndex(uint16_t semantic, uint16_t animSet) const;

    // Node functions (null where none is registered under the stored identifier).
    QueueAttrTaskFn getTaskQueueingFn(uint16_t semantic) const;
    OutputCPTaskFn getOutputCPTask(uint16_t pinIndex) const;
    DeleteNodeInstanceFn getDeleteNodeInstanceFn() const;
    UpdateNodeConnectionsFn getUpdateNodeConnectionsFn() const;
    FindGeneratingNodeForSemanticFn getFindGeneratingNodeFn() const;
    InitNodeInstanceFn getInitNodeInstanceFn() const;
    MessageHandlerFn getMessageHandlerFn() const;

    // Checks this node's arrays, identifiers and attributes against the asset
    // and locates them. `def` is the located-so-far network definition,
    // `locator` the definition's locate (its bounds and the parts claimed so
    // far). False (with a message logged) on any fault.
    bool locate(NetworkDef* def, QMP::InPlaceLocator& locator);

    // Stored layout, in order.
    uint32_t m_nodeTypeID;
    uint16_t m_flags;
    uint16_t m_nodeID;
    uint16_t m_parentNodeID;
    uint16_t m_numChildNodes;
    uint8_t m_numInputCPConnections;
    uint8_t m_numOutputCPPins;
    uint16_t m_numAttribDataHandles;
    uint16_t m_passThroughChildIndex;
    uint16_t m_reserved;
    QMP::OffsetPtr<NetworkDef> m_owningNetworkDef;
    QMP::OffsetPtr<uint16_t> m_childNodeIDs;
    QMP::OffsetPtr<InputCPConnection> m_inputCPConnections;
    QMP::OffsetPtr<NodeDefAttribHandle> m_nodeAttribDataHandles;
    uint16_t m_queuingTableIndex;
    uint16_t m_outputCPTableIndex;
    QMP::OffsetPtr<uint32_t> m_taskQueuingFnIDs;
    QMP::OffsetPtr<uint32_t> m_outputCPTaskFnIDs;
    uint32_t m_deleteNodeInstanceFnID;
    uint32_t m_updateNodeConnectionsFnID;
    uint32_t m_findGeneratingNodeFnID;
    uint32_t m_initNodeInstanceFnID;
    uint32_t m_messageHandlerFnID;
    QMP::OffsetPtr<SemanticLookupTable> m_semanticLookupTable;
};

static_assert(sizeof(NodeDef) == 72);

} // namespace KR
