#pragma once

// The time and sync event track tasks of blend nodes that keep their
// children in step by sync events.
//
// Track blends. The node's own sync event track blends its children's
// tracks event by event (KR::SyncEventTrack::blend): every blended track is
// numbered from the children's start events, so its event 0 is where they
// all begin a cycle; the node's own start event index (its definition's,
// moved by the optional start position's adjustment, wrapped into the event
// count) is then set on top. The output track is kept from frame to frame
// and rebuilt in place.
// - Task 124 (0 output; 1, 2 tracks of children 0 and 1; 3 start sync event
//   index, unsigned; 4 weight; 5 optional start position, type 71): the
//   weight is clamped to [0, 1].
// - Task 37 (0 output; 1 to 4 tracks of children 0 to 3; 5 start index;
//   6 weight X; 7 weight Y; 8 optional start position): children 0 and 1 and
//   children 2 and 3 are blended by X, the two results by Y; both weights
//   are clamped to [0, 1].
// - Task 46 (0 output; 1 start index; 2 to N + 1 the N children's tracks;
//   N + 2 child weights, a float array; N + 3 optional start position; N is
//   the parameter count - 4): the children are folded in order, each into
//   the running result by its share of the weights folded so far
//   (w_i / (w_0 + ... + w_i)). A fold whose weights sum to 0 or less leaves
//   the running result as it is; a share outside [0, 1] (negative weights)
//   is clamped so that no event gets a negative length. One child, or a
//   first weight of exactly 1, gives that child's track alone (numbered from
//   its start event like any blended track).
//
// Blended time (tasks 122 and 123) moves the node along its blended track
// exactly as an animation source moves along its clip's track (see
// Nodes/SyncEventPlayback.h), and hands its children this frame's time delta
// in seconds (or, after an absolute set, the fraction it was set to).
// - Task 122, time-driven (0 update time; 1 time position; 2 fraction
//   position; 3 loop; 4 the node's sync event track; 5 own sync event
//   position, kept; 6 the children's update time, kept; 7 optional start
//   position).
// - Task 123, sync-event-driven (0 the parent's sync event position; 1 time
//   position; 2 fraction position; 3 the node's sync event track; 4 loop;
//   5 own sync event position; 6 the children's update time).
// The time and fraction positions are new each frame. A loop flag that is
// absent means looping.

#include "KR/Dispatcher.h"

namespace KR {

void TaskBlend2SyncEventTracks(Dispatcher::TaskParameters* parameters);
void TaskBlend2x2SyncEventTracks(Dispatcher::TaskParameters* parameters);
void TaskBlendAllSyncEventTracks(Dispatcher::TaskParameters* parameters);
void TaskBlend2SyncEventsUpdateTimeViaTimePos(Dispatcher::TaskParameters* parameters);
void TaskBlend2SyncEventsUpdateTimeViaSyncEventPos(Dispatcher::TaskParameters* parameters);

} // namespace KR
