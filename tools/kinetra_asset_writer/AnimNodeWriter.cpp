#include "AnimNodeWriter.h"

#include "KR/AttribSemantics.h"

#include <cstring>

namespace KinetraTools {

namespace {

// Core registration identifiers (position in the core tables plus one).
constexpr uint32_t kQueueTimePosDynamicSyncTrack = 5;
constexpr uint32_t kQueueSampledEventsDynamicSyncTrack = 7;
constexpr uint32_t kQueueDurationEventsDynamicSyncTrack = 9;
constexpr uint32_t kQueueSampleTransforms = 10;
constexpr uint32_t kQueueTrajectoryDelta = 11;
constexpr uint32_t kQueueTrajectoryDeltaAndTransforms = 12;
constexpr uint32_t kQueueSyncEventTrack = 13;
constexpr uint32_t kFindGeneratingAnimSyncEvents = 6;
constexpr uint32_t kUpdateConnectionsNULL = 1;
constexpr uint32_t kDeleteNoChildren = 2;

// Attribute order: the loop flag, then per set the source animation and the
// event tracks.
constexpr uint8_t kLoopIndex = 0;
constexpr uint8_t kSourceAnimIndex = 1;
constexpr uint8_t kEventTracksIndex = 2;
constexpr uint8_t kAttribsPerSet = 2;

} // namespace

Bytes writeBoolAttrib(bool value)
{
    return writeFixedAttrib(0, 32, Bytes{static_cast<uint8_t>(value ? 1 : 0)});
}

Bytes writeSourceEventTracksAttrib(const std::vector<uint32_t>& discrete, const std::vector<uint32_t>& curve,
                                   const std::vector<uint32_t>& duration)
{
    const std::vector<uint32_t>* lists[3] = {&discrete, &curve, &duration};
    ByteImage image;
    const Bytes header = writeAttribHeader(26);
    image.raw(header.data(), header.size());
    // Each list: count, its identifiers, a second word per track; the arrays
    // follow one another from 64.
    uint32_t at = 64;
    for (const std::vector<uint32_t>* list : lists)
    {
        const uint32_t count = static_cast<uint32_t>(list->size());
        image.u32(count);
        image.u32(count ? at : 0);
        image.u32(count ? at + 4 * count : 0);
        at += 8 * count;
    }
    image.zeros(64 - image.size());
    for (const std::vector<uint32_t>* list : lists)
    {
        for (uint32_t id : *list)
            image.u32(id);
        for (size_t i = 0; i < list->size(); ++i)
            image.u32(0);
    }
    image.align(16);
    return image.take();
}

AnimSourceNodeParts makeAnimSourceNode(const AnimSourceNodeDesc& desc, uint32_t entriesPerTable,
                                       uint16_t queuingTableIndex, uint32_t nodeType)
{
    AnimSourceNodeParts parts;
    std::vector<uint32_t>& table = parts.queuingTable;
    table.assign(entriesPerTable, 0);
    for (uint16_t s : {KR::ATTRIB_SEMANTIC_UPDATE_SYNC_EVENT_POS, KR::ATTRIB_SEMANTIC_TIME_POS,
                       KR::ATTRIB_SEMANTIC_ANIM_SAMPLE_POS, KR::ATTRIB_SEMANTIC_FRACTION_POS,
                       KR::ATTRIB_SEMANTIC_LOOPED_ON_UPDATE})
        table[s] = kQueueTimePosDynamicSyncTrack;
    table[KR::ATTRIB_SEMANTIC_TRANSFORM_BUFFER] = kQueueSampleTransforms;
    table[KR::ATTRIB_SEMANTIC_TRAJECTORY_DELTA_TRANSFORM] = kQueueTrajectoryDelta;
    table[KR::ATTRIB_SEMANTIC_TRAJECTORY_DELTA_TRANSFORM_BUFFER] = kQueueTrajectoryDeltaAndTransforms;
    table[KR::ATTRIB_SEMANTIC_SYNC_EVENT_TRACK] = kQueueSyncEventTrack;
    table[KR::ATTRIB_SEMANTIC_SAMPLED_EVENTS_BUFFER] = kQueueSampledEventsDynamicSyncTrack;
    table[KR::ATTRIB_SEMANTIC_DURATION_EVENT_TRACK_SET] = kQueueDurationEventsDynamicSyncTrack;

    parts.lookup.nodeType = nodeType;
    parts.lookup.animSetStride = kAttribsPerSet;
    parts.lookup.entries.assign(entriesPerTable, 0xFF);
    parts.lookup.entries[KR::ATTRIB_SEMANTIC_LOOP] = kLoopIndex;
    parts.lookup.entries[KR::ATTRIB_SEMANTIC_SOURCE_ANIM] = kSourceAnimIndex;
    parts.lookup.entries[KR::ATTRIB_SEMANTIC_SOURCE_EVENT_TRACKS] = kEventTracksIndex;

    NodeDesc& node = parts.node;
    node.nodeType = nodeType;
    node.parent = desc.parent;
    node.queuingTableIndex = queuingTableIndex;
    node.deleteInstanceFnID = kDeleteNoChildren;
    node.updateConnectionsFnID = kUpdateConnectionsNULL;
    node.findGeneratingNodeFnID = kFindGeneratingAnimSyncEvents;
    node.attribs.push_back(writeBoolAttrib(desc.loop));
    for (size_t set = 0; set < desc.sets.size(); ++set)
    {
        node.attribs.push_back(writeSourceAnimAttrib(desc.sets[set]));
        const std::vector<uint32_t> none;
        node.attribs.push_back(writeSourceEventTracksAttrib(
            set < desc.discreteTracks.size() ? desc.discreteTracks[set] : none,
            set < desc.curveTracks.size() ? desc.curveTracks[set] : none, none));
    }
    return parts;
}

} // namespace KinetraTools
