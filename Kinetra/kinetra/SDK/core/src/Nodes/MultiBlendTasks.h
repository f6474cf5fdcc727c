#pragma once

// Tasks that blend the transform buffers of more than two sources.
//
// Blend2x2 (29, 34, 35): parameters 0 output buffer; 1-4 sources 0-3 (pairs
// 0-1 and 2-3); 5 weight X, 6 weight Y (float attributes; an empty or non-finite
// weight reads as 0). Pair 0-1 and pair 2-3 blend by X, the two results by Y, with the
// interpolating kernel (which clamps both to [0, 1]); a channel is present in
// the output when any source has it. Channel 0 (the trajectory delta):
// - 29 and 34: as the kernels blended it;
// - 35: the four-source trajectory rule. With all four holding channel 0 the
//   pairs interpolate (attitudes) and slerp (positions) by X and the results
//   by Y; one lacking it is replaced by its pair partner; with two holding it
//   they blend by X (pairs 0-1, 2-3), Y (0-2, 1-3), (X + Y) / 2 (0-3) or
//   ((1 - X) + Y) / 2 (1-2); one holding it is copied; none gives identity,
//   zero and the flag clear. X and Y are clamped to [0, 1] first.
//
// BlendAll (38, 43, 44): parameters 0 output buffer; 1 to k the sources; k + 1
// the per-source weights (a float array, used as they are: neither clamped
// nor normalised). The sources fold in order, each into the running result by
// f = 1 - total / (total + w_j) with the interpolating kernel; a step where
// total + w_j is 0 (only negative weights make one), or whose fraction is not
// finite, keeps the running result (f = 0), so no infinity or NaN reaches the
// kernel or the slerp. With one
// source the output is a byte copy of it. Task 43 also re-blends channel 0's
// position at each step by slerp with f unclamped.
//
// Intermediate results live in two scratch buffers taken from the frame heap
// and given back before the task ends; only the output outlives the task.

#include "KR/Dispatcher.h"

namespace KR {

void TaskBlend2x2TransformBuffsInterpAttInterpPos(Dispatcher::TaskParameters* p);
void TaskBlend2x2TrajectoryDeltaAndTransformsInterpTraj(Dispatcher::TaskParameters* p);
void TaskBlend2x2TrajectoryDeltaAndTransformsSlerpTraj(Dispatcher::TaskParameters* p);

void TaskBlendAllTransformBuffsInterpAttInterpPos(Dispatcher::TaskParameters* p);
void TaskBlendAllTrajectoryDeltaAndTransformsSlerpTraj(Dispatcher::TaskParameters* p);
void TaskBlendAllTrajectoryDeltaAndTransformsInterpTraj(Dispatcher::TaskParameters* p);

} // namespace KR
