#pragma once

// The playback-position tasks of an animation source node: each frame they
// advance the node's position and publish it as a time, a clip sample time and
// a track fraction.
//
// The position is kept from frame to frame as a sync event position measured
// from the track's start event, so a node keeps its place in the cycle when
// its track changes. Time-driven (task 0): the node advances by the update
// time its parent hands down. Sync-event-driven (task 1): it follows the sync
// event position of a parent that keeps its children in step.
//
// Task 0 parameters: 0 update time (type 10); 1 own sync event position
// (type 12; kept from the previous frame); 2 time position, 3 clip sample
// position, 4 fraction position (type 11, kept); 5 looped-on-update (bool,
// new each frame); 6 loop (bool; absent means looping); 7 source animation
// (type 22); 8 sync event track (type 17); 9 optional start position
// (type 71). Task 1: 0 the parent's sync event position; 1 time position;
// 2 own sync event position; 3 to 8 as task 0. Outputs already bound are
// updated in place; the others are created.
//
// A time step of 0 leaves the position where it was; an update value that is
// not finite counts as 0, so no NaN or infinity reaches a position.

#include "KR/Dispatcher.h"

namespace KR {

void TaskAnimSyncEventsUpdateTimePos(Dispatcher::TaskParameters* parameters);
void TaskAnimSyncEventsUpdateSyncEventPos(Dispatcher::TaskParameters* parameters);

} // namespace KR
