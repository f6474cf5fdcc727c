#pragma once

// Tasks that produce a node's sampled events for the frame.
//
// Task 16 samples the clip's event tracks over this frame's step (parameters:
// 0 sampled events, output; 1 source event tracks, type 26; 2 fraction
// position, type 11; 3 source animation, type 22; 4 loop). The step runs from
// the previous to the current track fraction and is mapped into the part of
// the clip that plays (mirrored when the clip plays backwards). Each discrete
// track adds the events the step crosses, at most kMaxSampledEvents in all
// (later ones are dropped); each curve track adds one sample at the current
// position. Task 20 makes an empty buffer (parameter 0, output).

#include "KR/Dispatcher.h"

#include <cstdint>

namespace KR {

inline constexpr uint32_t kMaxSampledEvents = 64;

// The frame's step in clip fractions.
struct SourceSampleWindow
{
    float start;
    float end;
    float delta;
    bool fromStart = false; // an event at `start` itself is crossed (the node's first step)
};
struct AttribDataPlaybackPos;
struct AttribDataSourceAnim;
SourceSampleWindow getSourceSampleWindow(const AttribDataPlaybackPos& fractionPos, const AttribDataSourceAnim& sourceAnim);

void TaskSampleEventsFromSourceTracks(Dispatcher::TaskParameters* parameters);
void TaskInitSampledEventsBuffer(Dispatcher::TaskParameters* parameters);

} // namespace KR
