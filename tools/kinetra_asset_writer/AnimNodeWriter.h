#pragma once

// Definitions of animation source nodes (the node that plays one clip) and
// the assets they name: the loop flag and source-event-tracks attributes and
// the event tracks they name (EventTrackWriter.h). Node functions are named by the
// runtime's core registration identifiers.

#include "ClipWriter.h"
#include "EventTrackWriter.h"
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
