#include "NetworkDefWriter.h"

namespace KinetraTools {

namespace {

constexpr uint32_t kNodeDefSize = 72;
constexpr uint32_t kHeaderSize = 144;

// Writes the 72-byte node record at `at` with the given array offsets (from `at`).
void patchNodeRecord(ByteImage& image, uint32_t at, uint16_t id, const NodeDesc& node, uint32_t childrenOffset,
                     uint32_t inputsOffset, uint32_t handlesOffset)
{
    ByteImage record;
    record.u32(node.nodeType);
    record.u16(node.flags);
    record.u16(id);
    record.u16(node.parent);
    record.u16(static_cast<uint16_t>(node.children.size()));
    record.u8(static_cast<uint8_t>(node.inputCPs.size()));
    record.u8(node.numOutputCPPins);
    record.u16(static_cast<uint16_t>(node.attribs.size()));
    record.u16(node.passThroughChildIndex);
    record.u16(0);
    record.u32(0); // owner
    record.u32(childrenOffset);
    record.u32(inputsOffset);
    record.u32(handlesOffset);
    record.u16(node.queuingTableIndex);
    record.u16(node.outputCPTableIndex);
    record.u32(0);
    record.u32(0);
    record.u32(node.deleteInstanceFnID);
    record.u32(node.updateConnectionsFnID);
    record.u32(node.findGeneratingNodeFnID);
    record.u32(node.initInstanceFnID);
    record.u32(node.messageHandlerFnID);
    record.u32(0); // semantic lookup table
    for (uint32_t i = 0; i < kNodeDefSize; i += 4)
        image.patchU32(at + i, static_cast<uint32_t>(record.bytes()[i]) | record.bytes()[i + 1] << 8 |
                                   record.bytes()[i + 2] << 16 | static_cast<uint32_t>(record.bytes()[i + 3]) << 24);
}

// The arrays of one node, after its record; offsets from the record.
void writeNodeArrays(ByteImage& image, uint32_t recordAt, uint16_t id, const NodeDesc& node)
{
    uint32_t childrenOffset = 0;
    uint32_t inputsOffset = 0;
    uint32_t handlesOffset = 0;
    if (!node.children.empty())
    {
        image.align(4);
        childrenOffset = image.size() - recordAt;
        for (uint16_t child : node.children)
            image.u16(child);
    }
    if (!node.inputCPs.empty())
    {
        image.align(4);
        inputsOffset = image.size() - recordAt;
        for (const auto& [source, pin] : node.inputCPs)
        {
            image.u16(source);
            image.u16(pin);
        }
    }
    if (!node.attribs.empty())
    {
        image.align(4);
        handlesOffset = image.size() - recordAt;
        const uint32_t handlesAt = image.zeros(12 * node.attribs.size());
        for (size_t i = 0; i < node.attribs.size(); ++i)
        {
            const Bytes& attrib = node.attribs[i];
            if (attrib.empty())
                continue;
            image.align(16);
            const uint32_t attribAt = image.raw(attrib.data(), attrib.size());
            image.patchU32(handlesAt + 12 * static_cast<uint32_t>(i), attribAt - recordAt);
            image.patchU32(handlesAt + 12 * static_cast<uint32_t>(i) + 4, static_cast<uint32_t>(attrib.size()));
            image.patchU32(handlesAt + 12 * static_cast<uint32_t>(i) + 8, 16);
        }
    }
    patchNodeRecord(image, recordAt, id, node, childrenOffset, inputsOffset, handlesOffset);
}

uint32_t writeSharedTables(ByteImage& image, const std::vector<std::vector<uint32_t>>& tables, uint32_t entries)
{
    image.align(4);
    const uint32_t recordAt = image.u32(static_cast<uint32_t>(tables.size()));
    image.u32(entries);
    const uint32_t offsetsField = image.u32(0);
    image.patchU32(offsetsField, image.size() - recordAt);
    const uint32_t offsetsAt = image.zeros(4 * tables.size());
    for (size_t t = 0; t < tables.size(); ++t)
    {
        image.patchU32(offsetsAt + 4 * static_cast<uint32_t>(t), image.size() - recordAt);
        for (uint32_t e = 0; e < entries; ++e)
            image.u32(e < tables[t].size() ? tables[t][e] : 0);
    }
    return recordAt;
}

uint32_t writeNodeList(ByteImage& image, const std::vector<uint16_t>& nodes)
{
    image.align(4);
    const uint32_t at = image.u32(static_cast<uint32_t>(nodes.size()));
    image.u32(nodes.empty() ? 0 : 8);
    for (uint16_t node : nodes)
        image.u16(node);
    return at;
}

uint32_t writeTable(ByteImage& image, const std::vector<StringEntry>& entries)
{
    image.align(4);
    const Bytes table = writeIDMappedStringTable(entries);
    return image.raw(table.data(), table.size());
}

} // namespace

Bytes writeNetworkDef(const NetworkDefDesc& desc)
{
    ByteImage image;
    image.zeros(kHeaderSize);
    const uint32_t numNodes = static_cast<uint32_t>(desc.nodes.size());

    // Node 0's arrays, then the node table, then the other nodes.
    writeNodeArrays(image, 0, 0, desc.nodes[0]);
    image.align(4);
    const uint32_t nodeTableAt = image.zeros(4 * numNodes);
    for (uint32_t n = 1; n < numNodes; ++n)
    {
        if (!desc.nodes[n].present)
            continue;
        image.align(4);
        const uint32_t recordAt = image.zeros(kNodeDefSize);
        image.patchU32(nodeTableAt + 4 * n, recordAt);
        writeNodeArrays(image, recordAt, static_cast<uint16_t>(n), desc.nodes[n]);
    }

    const uint32_t loadedAt = image.zeros(desc.numAnimSets);
    const uint32_t queuingAt = writeSharedTables(image, desc.queuingTables, desc.entriesPerTable);
    const uint32_t outputsAt = writeSharedTables(image, desc.outputCPTables, desc.entriesPerTable);

    image.align(4);
    const uint32_t lookupOffsetsAt = image.zeros(4 * desc.semanticLookupTables.size());
    for (size_t t = 0; t < desc.semanticLookupTables.size(); ++t)
    {
        const SemanticLookupDesc& lookup = desc.semanticLookupTables[t];
        image.align(4);
        const uint32_t tableAt = image.u32(lookup.nodeType);
        image.u8(lookup.animSetStride);
        image.u8(0);
        image.u16(static_cast<uint16_t>(lookup.entries.size()));
        image.u32(lookup.entries.empty() ? 0 : 12);
        for (uint8_t entry : lookup.entries)
            image.u8(entry);
        image.patchU32(lookupOffsetsAt + 4 * static_cast<uint32_t>(t), tableAt);
    }

    const uint32_t cpListAt = desc.outputCPUpdateNodes ? writeNodeList(image, *desc.outputCPUpdateNodes) : 0;
    const uint32_t smListAt = desc.stateMachineNodes ? writeNodeList(image, *desc.stateMachineNodes) : 0;
    const uint32_t emitListAt = desc.messageEmitterNodes ? writeNodeList(image, *desc.messageEmitterNodes) : 0;
    const uint32_t nodeNamesAt = desc.nodeNames ? writeTable(image, *desc.nodeNames) : 0;
    const uint32_t messageNamesAt = desc.messageNames ? writeTable(image, *desc.messageNames) : 0;

    image.align(4);
    const uint32_t distributorOffsetsAt = image.zeros(4 * desc.distributors.size());
    for (size_t d = 0; d < desc.distributors.size(); ++d)
    {
        if (!desc.distributors[d])
            continue;
        image.align(4);
        const uint32_t at = image.u32(0);
        image.u32(static_cast<uint32_t>(desc.distributors[d]->nodes.size()));
        image.u32(desc.distributors[d]->nodes.empty() ? 0 : 24);
        image.u32(0);
        image.u32(0);
        image.u32(0);
        for (uint16_t node : desc.distributors[d]->nodes)
            image.u16(node);
        image.patchU32(distributorOffsetsAt + 4 * static_cast<uint32_t>(d), at);
    }
    image.align(16);

    // The network fields after node 0's record.
    image.patchU32(72, numNodes);
    image.patchU32(76, nodeTableAt);
    image.patchU32(80, desc.numAnimSets);
    image.patchU32(84, desc.numAnimSets ? loadedAt : 0);
    image.patchU32(88, cpListAt);
    image.patchU32(92, smListAt);
    image.patchU32(96, emitListAt);
    image.patchU32(100, nodeNamesAt);
    image.patchU32(104, messageNamesAt);
    image.patchU32(108, 0);
    image.patchU32(112, queuingAt);
    image.patchU32(116, outputsAt);
    image.patchU32(120, static_cast<uint32_t>(desc.distributors.size()));
    image.patchU32(124, desc.distributors.empty() ? 0 : distributorOffsetsAt);
    image.patchU32(128, static_cast<uint32_t>(desc.semanticLookupTables.size()));
    image.patchU32(132, desc.semanticLookupTables.empty() ? 0 : lookupOffsetsAt);
    image.patchU32(136, 0);
    image.patchU32(140, desc.flags);
    return image.take();
}

Bytes writeAnimRigDef(const RigDesc& desc)
{
    ByteImage image;
    image.zeros(20);
    image.patchU32(4, desc.trajectoryBoneIndex);
    image.patchU32(8, desc.rootBoneIndex);
    image.align(4);
    const uint32_t hierarchyAt = image.u32(static_cast<uint32_t>(desc.parents.size()));
    image.u32(8);
    for (int32_t parent : desc.parents)
        image.u32(static_cast<uint32_t>(parent));
    image.patchU32(0, hierarchyAt);
    if (!desc.boneNames.empty())
    {
        std::vector<StringEntry> entries;
        for (size_t b = 0; b < desc.boneNames.size(); ++b)
            entries.push_back({static_cast<uint32_t>(b), desc.boneNames[b]});
        image.patchU32(12, writeTable(image, entries));
    }
    if (!desc.bindPose.empty())
    {
        image.align(16);
        const Bytes pose = writeTransformBufferAttrib(desc.bindPose);
        image.patchU32(16, image.raw(pose.data(), pose.size()));
    }
    image.align(16);
    return image.take();
}

Bytes writeObjectRefAttrib(uint16_t typeID, uint32_t objectID)
{
    ByteImage payload;
    payload.u32(objectID);
    return writeFixedAttrib(typeID, 32, payload.bytes());
}

} // namespace KinetraTools
