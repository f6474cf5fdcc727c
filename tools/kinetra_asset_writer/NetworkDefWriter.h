#pragma once

// Packs network definitions (asset type 10) and rigs (asset type 1) in their
// stored layout. Node functions are named by their registration identifiers;
// every offset is written from the record the format counts it from.

#include "AssetWriter.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace KinetraTools {

struct NodeDesc
{
    bool present = true; // false: the node table entry is 0 (no definition)
    uint32_t nodeType = 0;
    uint16_t flags = 0;
    uint16_t parent = 0xFFFF;
    std::vector<uint16_t> children;
    std::vector<std::pair<uint16_t, uint16_t>> inputCPs; // {source node, source pin}
    uint8_t numOutputCPPins = 0;
    uint16_t passThroughChildIndex = 0;
    uint16_t queuingTableIndex = 0;
    uint16_t outputCPTableIndex = 0;
    uint32_t deleteInstanceFnID = 0;
    uint32_t updateConnectionsFnID = 0;
    uint32_t findGeneratingNodeFnID = 0;
    uint32_t initInstanceFnID = 0;
    uint32_t messageHandlerFnID = 0;
    std::vector<Bytes> attribs; // attribute images; an empty one is a null handle
};

struct SemanticLookupDesc
{
    uint32_t nodeType = 0;
    uint8_t animSetStride = 0;
    std::vector<uint8_t> entries; // one per semantic, 0xFF none
};

struct MessageDistributorDesc
{
    std::vector<uint16_t> nodes;
};

struct NetworkDefDesc
{
    std::vector<NodeDesc> nodes; // index = node identifier; node 0 is the network node
    uint16_t numAnimSets = 1;
    uint32_t entriesPerTable = 72; // the runtime's semantic count plus one
    std::vector<std::vector<uint32_t>> queuingTables; // function identifiers, padded with 0 to entriesPerTable
    std::vector<std::vector<uint32_t>> outputCPTables;
    std::vector<SemanticLookupDesc> semanticLookupTables;
    std::optional<std::vector<uint16_t>> outputCPUpdateNodes;
    std::optional<std::vector<uint16_t>> stateMachineNodes;
    std::optional<std::vector<uint16_t>> messageEmitterNodes;
    std::optional<std::vector<StringEntry>> nodeNames;
    std::optional<std::vector<StringEntry>> messageNames;
    std::vector<std::optional<MessageDistributorDesc>> distributors; // one per message identifier
    uint8_t flags = 0;
};

Bytes writeNetworkDef(const NetworkDefDesc& desc);

// A rig: parents (-1 for the root, each before its children), trajectory and
// root bone indices, bone names (identifier = bone index) and a bind pose.
struct RigDesc
{
    std::vector<int32_t> parents;
    uint32_t trajectoryBoneIndex = 0;
    uint32_t rootBoneIndex = 0;
    std::vector<std::string> boneNames;
    std::vector<Transform> bindPose;
};

Bytes writeAnimRigDef(const RigDesc& desc);

// A type-21 attribute naming an object (a rig) by its asset identifier, and a
// type-46 one naming a character controller definition.
Bytes writeObjectRefAttrib(uint16_t typeID, uint32_t objectID);

} // namespace KinetraTools
