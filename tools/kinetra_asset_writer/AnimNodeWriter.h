#pragma once

// Definitions of animation source nodes (the node that plays one clip) and
// the assets they name: the loop flag and source-event-tracks attributes and
// the event track assets (types 3, 4 and 5). Node functions are named by the
// runtime's core registration identifiers.

#include "ClipWriter.h"
#include "NetworkDefWriter.h"

#include <cstdint>
#include <string>
#include <vector>

namespace KinetraTools {

// A bool attribute (type 0), as the loop flag.
Bytes writeBoolAttrib(bool value);

// A source-event-tracks attribute (type 26): the object identifiers of the
// discrete, curve and duration event tracks, in that order.
Bytes writeSourceEventTracksAttrib(const std::vector<uint32_t>& discrete, const std::vector<uint32_t>& curve,
                                   const std::vector<uint32_t>& duration);

// An event track asset: events {start or position, length or value, user
// data}, ascending, as fractions of the clip. The second value of discrete
// events is not stored.
struct EventDesc
{
    float a = 0.0f;
    float b = 0.0f;
    uint32_t userData = 0;
};
Bytes writeEventTrack(uint32_t assetType, const std::vector<EventDesc>& events, uint32_t userData,
                      uint32_t runtimeID, const std::string& name);

// One animation source node: per animation set its source animation and
// event tracks; the loop flag. The node builds its sync event track from the
// clip's discrete track at the source animation's sync track index.
struct AnimSourceNodeDesc
{
    uint16_t parent = 0;
    bool loop = true;
    std::vector<SourceAnimDesc> sets; // index = animation set
    std::vector<std::vector<uint32_t>> discreteTracks; // per set (may be shorter: no tracks)
    std::vector<std::vector<uint32_t>> curveTracks;
};

// The node, the queuing table it refers to (to be stored at
// `queuingTableIndex`) and the semantic lookup table of its node type.
struct AnimSourceNodeParts
{
    NodeDesc node;
    std::vector<uint32_t> queuingTable;
    SemanticLookupDesc lookup;
};
AnimSourceNodeParts makeAnimSourceNode(const AnimSourceNodeDesc& desc, uint32_t entriesPerTable,
                                       uint16_t queuingTableIndex, uint32_t nodeType);

} // namespace KinetraTools
