#pragma once

// Encodes clips in the "asa", "mba" and "nsa" formats, rig-to-animation maps
// (asset type 2) and source-animation attributes (type 22) from readable
// descriptions: per animation channel one position and one attitude per frame.
//
// Frames run from 0 to numFrames - 1 at sampleFrequency; the duration is
// (numFrames - 1) / sampleFrequency. A channel whose positions (attitudes) are
// empty stores no keys and plays its default. Time sections start at the
// given first frames; each holds its frames up to and including the next
// section's first frame. Quaternion keys are written in one hemisphere as the
// runtime interpolates without a shorter-arc correction.

#include "AssetWriter.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace KinetraTools {

using Float4 = std::array<float, 4>;

struct ClipChannelDesc
{
    std::vector<Float4> positions; // one per frame, or empty
    std::vector<Float4> attitudes; // one per frame (x, y, z, w), or empty
    Float4 defaultPosition{0, 0, 0, 0};
    Float4 defaultAttitude{0, 0, 0, 1};
};

struct ClipDesc
{
    float sampleFrequency = 30.0f;
    uint32_t numFrames = 2;
    std::vector<ClipChannelDesc> channels; // index = animation channel
    std::optional<ClipChannelDesc> trajectory;
    std::vector<uint32_t> sectionStarts{0};
    // "asa" and "nsa": channels per group (0: one group).
    uint32_t channelsPerGroup = 0;
    uint32_t headerWord = 0;
    uint32_t trajectoryWord = 0;
    std::vector<std::string> channelNames; // optional, identifier = channel index
};

// "asa": group channel j of a group starting at first channel f is map entry
// f + j, so the map's entry e must name animation channel e.
Bytes writeClipASA(const ClipDesc& desc);
Bytes writeClipMBA(const ClipDesc& desc);
// False (with a reason) when the clip cannot be quantised (more than 256
// quantisation records, fewer than 2 frames with animated channels).
bool writeClipNSA(const ClipDesc& desc, Bytes& outClip, std::string& outError);

// Maps: the entry list (asa, mba) from {rig channel, animation channel} pairs
// in rising rig order, and the table (nsa) from the rig channel of each
// animation channel. Used channels are the mapped rig channels.
Bytes writeRigToAnimMapEntries(uint32_t rigChannels, const std::vector<std::pair<uint16_t, uint16_t>>& entries);
Bytes writeRigToAnimMapTable(uint32_t rigChannels, const std::vector<uint16_t>& rigChannelOfAnimChannel);

// A source-animation attribute (type 22).
struct SourceAnimDesc
{
    uint32_t animationID = 0;
    uint32_t rigToAnimMapID = 0;
    uint8_t formatID = 1;
    Float4 clipStartPosition{0, 0, 0, 0};
    Float4 clipStartAttitude{0, 0, 0, 1};
    Float4 clipEndPosition{0, 0, 0, 0};
    Float4 clipEndAttitude{0, 0, 0, 1};
    float clipStartFraction = 0.0f;
    float clipEndFraction = 1.0f;
    float sourceDuration = 0.0f;
    uint8_t startSyncEventIndex = 0;
    uint8_t syncTrackFirstEventIndex = 0;
    uint32_t syncTrackIndex = 0;
    bool playBackwards = false;
};
Bytes writeSourceAnimAttrib(const SourceAnimDesc& desc);

} // namespace KinetraTools
