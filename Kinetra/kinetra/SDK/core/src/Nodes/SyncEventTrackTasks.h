#pragma once

// Tasks that build a node's sync event track.
//
// Task 14 derives it from the clip's discrete event track (parameters: 0 the
// track, output; 1 source event tracks, type 26; 2 source animation, type 22;
// 3 loop; 4 optional start position, type 71, whose adjustment moves the start
// event). The discrete track is the source's track at the attribute's sync
// track index; a missing one gives a single event covering the clip. Task 15
// makes the unit track: one event [0, 1), 1 s long (parameter 0, output).
// An output already bound is rebuilt in place.

#include "KR/Dispatcher.h"

namespace KR {

void TaskInitSyncEventTrackFromDiscreteEventTrack(Dispatcher::TaskParameters* parameters);
void TaskInitUnitLengthSyncEventTrack(Dispatcher::TaskParameters* parameters);

} // namespace KR
