#pragma once

// Tasks that merge the sampled events of a blend node's children into the
// node's own sampled events for the frame.
//
// The output holds every child's triggered discrete events, children in
// parameter order, followed in its second buffer by every child's curve
// samples in the same order; it is sized for exactly the sum of the
// children's counts. Each entry keeps its identifiers and has its weight
// multiplied by its child's factor: discrete weights by the factor clamped
// to [0, 1], curve weights by the factor as it is (a weight outside [0, 1]
// extrapolates a curve value but cannot make an event more than certain).
//
// Task 79 (parameters: 0 output; 1, 2 children 0 and 1; 3 blend weight w,
// float): factors 1 - w and w.
// Task 30 (0 output; 1 to 4 children 0 to 3; 5 weight X; 6 weight Y, both
// clamped to [0, 1] first): factors (1 - Y)(1 - X), (1 - Y)X, Y(1 - X), YX.
// Task 39 (0 output; 1 to N children; N + 1 child weights, a float array):
// each child's factor is its share of the weights, w_i / sum(w) (the node
// hands down weights that already sum to 1); when the weights sum to 0 or
// less, child 0 alone counts. A missing weight counts as 0.
//
// A weight that is not finite counts as 0.

#include "KR/Dispatcher.h"

namespace KR {

void TaskCombine2SampledEventsBuffers(Dispatcher::TaskParameters* parameters);
void TaskCombine2x2SampledEventsBuffers(Dispatcher::TaskParameters* parameters);
void TaskCombineAllSampledEventsBuffers(Dispatcher::TaskParameters* parameters);

} // namespace KR
