#pragma once

// Event track assets (types 3 discrete, 4 curve, 5 duration) in their stored
// layout: a 24-byte header (event count, a reserved word, the name's offset,
// the track's user data, its runtime identifier, the events' offset), the
// 12-byte events, then the NUL-terminated name, padded to 4 bytes. Offsets
// count from the asset's start; a track without events stores 0 for theirs.
//
// Events are fractions of the clip ([0, 1]) and must be given in ascending
// order of their start (position); the runtime reads them in stored order.

#include "AssetWriter.h"

#include <cstdint>
#include <string>
#include <vector>

namespace KinetraTools {

inline constexpr uint32_t kEventTrackDiscreteType = 3;
inline constexpr uint32_t kEventTrackCurveType = 4;
inline constexpr uint32_t kEventTrackDurationType = 5;

// One event: a = start (discrete, duration) or position (curve); b = length
// (duration) or value (curve), not stored for discrete events.
struct EventDesc
{
    float a = 0.0f;
    float b = 0.0f;
    uint32_t userData = 0;
};

struct EventTrackDesc
{
    std::string name = "track";
    uint32_t userData = 0;  // what the engine finds the track by
    uint32_t runtimeID = 0; // copied into sampled events as their source
    std::vector<EventDesc> events;
};

// Trigger events at their start fractions.
Bytes writeDiscreteEventTrack(const EventTrackDesc& desc);
// Curve keys {position, value}.
Bytes writeCurveEventTrack(const EventTrackDesc& desc);
// Intervals {start, length}.
Bytes writeDurationEventTrack(const EventTrackDesc& desc);

// Any of the three by asset type (3, 4 or 5).
Bytes writeEventTrack(uint32_t assetType, const std::vector<EventDesc>& events, uint32_t userData,
                      uint32_t runtimeID, const std::string& name);

} // namespace KinetraTools
