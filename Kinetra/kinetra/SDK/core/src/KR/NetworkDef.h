#pragma once

// KR::NetworkDef: a located network definition (asset type 10), shared
// read-only by every network instance made from it (apart from the
// per-animation-set loaded flags).
//
// The asset is used in place. Its first 72 bytes are the node definition of
// node 0, the network node, whose first child is the network's output node.
// Locating checks every offset, count, node identifier, table index and
// function identifier against the asset and the manager before the definition
// is used: a definition that fails is refused with a logged message and left
// exactly as it was read.

#include "KR/NodeDef.h"
#include "QMP/IDMappedStringTable.h"

#include <cstdint>

namespace KR {

struct AnimRigDef;
struct AttribDataSourceAnim;
struct Message;

struct NodeIDList
{
    uint32_t m_numNodes;
    QMP::OffsetPtr<uint16_t> m_nodeIDs;
};

struct SharedTaskFnTables
{
    uint32_t m_numTables;
    uint32_t m_numEntriesPerTable;
    QMP::OffsetPtr<uint32_t> m_tableOffsets; // each from this record
};

struct MessageDistributor
{
    uint32_t m_reserved;
    uint32_t m_numNodes;
    QMP::OffsetPtr<uint16_t> m_nodeIDs;
    uint32_t m_numPresetMessages;
    QMP::OffsetPtr<uint32_t> m_presetMessageOffsets; // each from this record
    QMP::OffsetPtr<QMP::IDMappedStringTable> m_presetNames;

    const Message* getPresetMessage(uint32_t index) const;
};

class NetworkDef : public NodeDef
{
public:
    static constexpr uint32_t kMessageIDNotFound = 0xFFFFFFFFu;
    static constexpr uint32_t kHeaderSize = 144;

    // Checks and locates the asset of `size` bytes in place. False, with a
    // message logged and the bytes unchanged, when anything is out of bounds
    // or inconsistent.
    bool locate(uint32_t size);

    uint32_t getNumNodeDefs() const { return m_numNodes; }
    // True when no node is its own descendant or its own ancestor, every
    // parent is a node of the network and every listed child's parent link
    // names the node that lists it, that node's parent, or another node
    // listing the child too (checked at locate).
    bool checkNodeGraph() const;
    // Whether node `nodeID` lists `child` among its children.
    bool listsChild(uint16_t nodeID, uint16_t child) const;
    // The definition of a node, or null for an identifier out of range or a
    // node without a definition. In the header: the game looks nodes up
    // for every control parameter it sets or reads, many times a frame.
    NodeDef* getNodeDef(uint16_t nodeID) const
    {
        if (nodeID >= m_numNodes)
            return nullptr;
        if (nodeID == 0)
            return const_cast<NetworkDef*>(this);
        const uint32_t offset = m_nodeDefOffsets[nodeID];
        if (offset == 0)
            return nullptr;
        return reinterpret_cast<NodeDef*>(const_cast<uint8_t*>(reinterpret_cast<const uint8_t*>(this)) + offset);
    }
    uint16_t getNumAnimSets() const { return m_numAnimSets; }
    bool isAnimSetLoaded(uint16_t animSet) const { return m_animSetLoadedFlags[animSet] != 0; }
    void setAnimSetLoaded(uint16_t animSet, bool loaded) { m_animSetLoadedFlags[animSet] = loaded ? 1 : 0; }
    const NodeIDList* getOutputCPUpdateNodeList() const { return m_outputCPUpdateNodes.get(); }
    const NodeIDList* getStateMachineNodeList() const { return m_stateMachineNodes.get(); }
    const NodeIDList* getMessageEmitterNodeList() const { return m_messageEmitterNodes.get(); }
    uint32_t getNumQueuingEntriesPerTable() const { return m_queuingTables->m_numEntriesPerTable; }
    uint32_t getNumOutputCPEntriesPerTable() const { return m_outputCPTables->m_numEntriesPerTable; }
    const MessageDistributor* getMessageDistributor(uint32_t messageID) const;

    uint16_t getNodeIDFromNodeName(const char* name) const;
    const char* getNodeNameFromNodeID(uint16_t nodeID) const;
    uint32_t getMessageIDFromMessageName(const char* name) const;
    const char* getMessageNameFromMessageID(uint32_t messageID) const;

    // Clips of an animation set. Load asks the host for the clip of every
    // source-animation attribute of the set, locates each clip that is not
    // located yet (checked against the size the host reports), binds clip,
    // rig-to-animation map and trajectory to the attribute and marks the set
    // loaded. A clip the host does not have, whose format is not registered or
    // differs from the attribute's, or that fails its checks, is handed back
    // and left unbound (its node then samples nothing); load then answers
    // false after the other clips are bound. Unload hands every bound clip
    // back, unbinds it and clears the loaded flag. False for a set the
    // definition does not have.
    bool loadAnimationsForAnimSet(uint16_t animSet);
    bool unloadAnimationsForAnimSet(uint16_t animSet);
    // Node `nodeID`'s clip attribute in `animSet`; null for a node that plays
    // no clip.
    AttribDataSourceAnim* getSourceAnim(uint16_t nodeID, uint16_t animSet) const;

    AnimRigDef* getRig(uint16_t animSet) const;
    void* getCharacterControllerDef(uint16_t animSet) const;
    uint32_t getMaxBoneCount() const;
    bool canCombineTrajectoryAndTransforms() const { return (m_flagsByte & 1) != 0; }

    // Stored layout after node 0's definition.
    uint32_t m_numNodes;
    QMP::OffsetPtr<uint32_t> m_nodeDefOffsets; // each from this definition; entry 0 is 0
    uint16_t m_numAnimSets;
    uint16_t m_reserved82;
    QMP::OffsetPtr<uint8_t> m_animSetLoadedFlags;
    QMP::OffsetPtr<NodeIDList> m_outputCPUpdateNodes;
    QMP::OffsetPtr<NodeIDList> m_stateMachineNodes;
    QMP::OffsetPtr<NodeIDList> m_messageEmitterNodes;
    QMP::OffsetPtr<QMP::IDMappedStringTable> m_nodeNames;
    QMP::OffsetPtr<QMP::IDMappedStringTable> m_messageNames;
    QMP::OffsetPtr<QMP::IDMappedStringTable> m_thirdNameTable;
    QMP::OffsetPtr<SharedTaskFnTables> m_queuingTables;
    QMP::OffsetPtr<SharedTaskFnTables> m_outputCPTables;
    uint32_t m_numMessageDistributors;
    QMP::OffsetPtr<uint32_t> m_messageDistributorOffsets; // each from this definition, 0 = none
    uint32_t m_numSemanticLookupTables;
    QMP::OffsetPtr<uint32_t> m_semanticLookupTableOffsets; // each from this definition
    uint32_t m_reserved136;
    uint8_t m_flagsByte;
    uint8_t m_padding[3];
};

static_assert(sizeof(NetworkDef) == NetworkDef::kHeaderSize);

// The manager's locator for asset type 10.
bool locateNetworkDefAsset(uint32_t assetType, void* asset, uint32_t size);

} // namespace KR
