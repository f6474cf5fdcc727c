#pragma once

// The "qsa" members of the clip sampling tasks: the transforms at the
// playback time (task 5), the root motion since the previous frame (task 9)
// and both from one sampling (task 13). Unlike the other formats they hand
// the rig to the sampler (its bind pose and hierarchy): parameter 2 of task 5
// and parameter 4 of task 13, a rig attribute naming the rig by identifier.

#include "KR/Dispatcher.h"

namespace KR {

void TaskSampleTransformsFromAnimSourceQSA(Dispatcher::TaskParameters* parameters);
void TaskUpdateDeltaTrajectoryFromTrajectorySourceQSA(Dispatcher::TaskParameters* parameters);
void TaskUpdateDeltaTrajectoryAndTransformsFromSourceQSA(Dispatcher::TaskParameters* parameters);

} // namespace KR
