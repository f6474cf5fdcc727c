#pragma once

// Tasks that blend the trajectory deltas (the frame's root motion) of two,
// four or any number of sources into one. A source whose delta is filtered
// out takes no part; only when every source is filtered out is the result
// (identity, zero) filtered out too.
//
// Weights are clamped: w within (0, 1) stays, 1 or more is 1, anything else
// (NaN included) is 0. Positions blend as add p0 + w p1, interpolate
// p0 + w (p1 - p0), slerp Vector3::slerp(p0, p1, w) or subtract w (p0 - p1);
// attitudes by the scalar operations of Nodes/BlendOps.h.
//
// Parameters:
// - Blend2 (82-89): 0 output; 1, 2 sources; 3 weight.
// - FeatherBlend2 (108-113): as Blend2, then 4 bone weights (float array) and
//   5 the rig; the weight is multiplied by the bone weight of the rig's
//   trajectory bone (1 when the array has none for it).
// - Blend2x2 (32, 33): 0 output; 1-4 sources (pairs 1-2 and 3-4); 5 weight X
//   within each pair; 6 weight Y between the pair results.
// - BlendAll (41, 42): 0 output; 1 to N sources; N + 1 the child weights, a
//   float array (used as they are: neither clamped nor normalised). The
//   sources fold in order, each into the running result by
//   f = 1 - total / (total + w_j); a step where total + w_j is 0 keeps the
//   running result (f = 0).

#include "KR/Dispatcher.h"

namespace KR {

void TaskBlend2TrajectoryDeltaTransformsAddAttAddPos(Dispatcher::TaskParameters* p);
void TaskBlend2TrajectoryDeltaTransformsAddAttInterpPos(Dispatcher::TaskParameters* p);
void TaskBlend2TrajectoryDeltaTransformsAddAttSlerpPos(Dispatcher::TaskParameters* p);
void TaskBlend2TrajectoryDeltaTransformsInterpAttAddPos(Dispatcher::TaskParameters* p);
void TaskBlend2TrajectoryDeltaTransformsInterpAttInterpPos(Dispatcher::TaskParameters* p);
void TaskBlend2TrajectoryDeltaTransformsInterpAttSlerpPos(Dispatcher::TaskParameters* p);
void TaskBlend2TrajectoryDeltaTransformsSubtractAttSubtractPos(Dispatcher::TaskParameters* p);
void TaskBlend2TrajectoryDeltaTransformsSubtractAttSlerpPos(Dispatcher::TaskParameters* p);

void TaskFeatherBlend2TrajectoryDeltaTransformsAddAttAddPos(Dispatcher::TaskParameters* p);
void TaskFeatherBlend2TrajectoryDeltaTransformsAddAttInterpPos(Dispatcher::TaskParameters* p);
void TaskFeatherBlend2TrajectoryDeltaTransformsAddAttSlerpPos(Dispatcher::TaskParameters* p);
void TaskFeatherBlend2TrajectoryDeltaTransformsInterpAttAddPos(Dispatcher::TaskParameters* p);
void TaskFeatherBlend2TrajectoryDeltaTransformsInterpAttInterpPos(Dispatcher::TaskParameters* p);
void TaskFeatherBlend2TrajectoryDeltaTransformsInterpAttSlerpPos(Dispatcher::TaskParameters* p);

void TaskBlend2x2TrajectoryDeltaTransformsInterpAttInterpPos(Dispatcher::TaskParameters* p);
void TaskBlend2x2TrajectoryDeltaTransformsInterpAttSlerpPos(Dispatcher::TaskParameters* p);

void TaskBlendAllTrajectoryDeltaTransformsInterpAttInterpPos(Dispatcher::TaskParameters* p);
void TaskBlendAllTrajectoryDeltaTransformsInterpAttSlerpPos(Dispatcher::TaskParameters* p);

} // namespace KR
