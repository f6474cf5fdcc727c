#pragma once

// The duration-event tasks: a clip node turns its source duration tracks into
// a duration event track set (in the sync event space of its sync event
// track), blend nodes blend their children's sets, mirror nodes swap event
// identifiers, and the event-sampling tasks build each frame's sampled-events
// attribute from the crossed discrete events, the curve samples and the
// duration events the update is inside.
//
// Parameter 0 (1 for the create-reference and mirror-set tasks) is the
// output; every output comes from the persistent allocator when its lifespan
// is not 0 and from the frame's temporary allocator otherwise. Each task
// samples at most kMaxSampledEventsPerTask discrete and as many duration
// events; past that, events are dropped and reported.

#include "KR/Dispatcher.h"

#include <cstdint>

namespace KR {

struct AttribDataMirroredAnimMapping;

inline constexpr uint32_t kMaxSampledEventsPerTask = 64;

// 17: 1 duration set, 2 source event tracks, 3 playback position, 4 source
// animation, 5 loop, 6 sync event track.
void TaskSampleEventsFromSourceTracksIncDurationEvents(Dispatcher::TaskParameters* parameters);
// 18: 1 source event tracks, 2 loop, 3 source animation, 4 sync event track.
void TaskInitEventTrackDurationSetFromSource(Dispatcher::TaskParameters* parameters);
// 19: a set with no tracks.
void TaskInitEmptyEventTrackDurationSet(Dispatcher::TaskParameters* parameters);
// 80: 1, 2 children's sampled events, 3 set, 4 sync track, 5 playback
// position, 6 weight of child 2, 7 loop.
void TaskCombine2SampledEventsBuffersAndSampleDurationEvents(Dispatcher::TaskParameters* parameters);
// 31: 1-4 children, 5 set, 6 sync track, 7 playback position, 8 weight X,
// 9 weight Y, 10 loop.
void TaskCombine2x2SampledEventsBuffersAndSampleDurationEvents(Dispatcher::TaskParameters* parameters);
// 40: 1 set, 2 sync track, 3 playback position, 4 loop, 5 to n - 2 children,
// n - 1 child weights.
void TaskCombineAllSampledEventsBuffersAndSampleDurationEvents(Dispatcher::TaskParameters* parameters);
// 81: 1 set A, 2 set B, 3 sync track, 4 weight, 5 matching mode, 6 loop,
// optional 7 event offset of B.
void TaskBlend2DurationEventTrackSets(Dispatcher::TaskParameters* parameters);
// 36: 1-4 sets, 5 sync track, 6 weight X, 7 weight Y, 8 matching mode, 9 loop.
void TaskBlend2x2DurationEventTrackSets(Dispatcher::TaskParameters* parameters);
// 45: 1 sync track, 2 matching mode, 3 loop, 4 to n - 2 children's sets,
// n - 1 child weights. Fewer than two children produce no output.
void TaskBlendAllDurationEventTrackSets(Dispatcher::TaskParameters* parameters);
// Semantic 14: 0 input set, 1 output. A frame-local input that must outlive
// the frame is copied (compacted to its used events) into persistent memory;
// otherwise the output is the input itself.
void TaskCreateReferenceToInputAttribTypeDurationEventTrackSet(Dispatcher::TaskParameters* parameters);
// 141: 0 input set, 1 output, 2 mirror mapping.
void TaskMirrorDurationEvents(Dispatcher::TaskParameters* parameters);
// 138: 0 output, 1 sampled events, 2 mirror mapping: the events with their
// identifiers mirrored.
void TaskMirrorSampledEvents(Dispatcher::TaskParameters* parameters);
// 139: 1 sampled events, 2 set, 3 sync track, 4 playback position, optional 5
// loop (true when absent), 6 mirror mapping.
void TaskMirrorSampledAndSampleDurationEvents(Dispatcher::TaskParameters* parameters);

// Copies the first `numDuration` duration records and every discrete record
// of `source` into `dest` (which may be the same attribute) with track user
// data mapped through the mapping's track pairs and event user data through
// its event pairs. The duration records' weights stay as they are in `dest`.
void remapDurationEventIDs(const AttribData* source, AttribData* dest, uint32_t numDuration,
                           const AttribDataMirroredAnimMapping& mapping);

} // namespace KR
