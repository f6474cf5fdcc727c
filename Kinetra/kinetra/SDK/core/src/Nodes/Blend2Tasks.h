#pragma once

// Tasks that blend the transform buffers of two sources by one weight
// (parameters: 0 output buffer; 1, 2 sources 0 and 1; 3 the weight, a float
// attribute, read as 0 when not finite). Each creates its output with
// source 0's channel count and runs one kernel of Nodes/BlendOps.h over every
// channel; then channel 0 (the trajectory delta in buffers that carry one) is
// treated by the task's trajectory mode:
// - none (24-28 and the InterpTraj tasks 95-99): as the kernel blended it;
// - slerp (SlerpTraj, 90-94): with both sources holding it, the attitude by
//   the scalar operation of the task's attitude mode and the position by
//   Vector3::slerp, both at the weight clamped to [0, 1]; held by one source,
//   that source's; by neither, identity and zero with the flag clear;
// - pass (PassDestTraj 100-103 from source 1, PassSourceTraj 104-107 from
//   source 0): copied from that source, flag included.
// The output's full flag stays as the kernel set it.

#include "KR/Dispatcher.h"

namespace KR {

void TaskBlend2TransformBuffsAddAttAddPos(Dispatcher::TaskParameters* p);
void TaskBlend2TransformBuffsAddAttInterpPos(Dispatcher::TaskParameters* p);
void TaskBlend2TransformBuffsInterpAttAddPos(Dispatcher::TaskParameters* p);
void TaskBlend2TransformBuffsInterpAttInterpPos(Dispatcher::TaskParameters* p);
void TaskBlend2TransformBuffsSubtractAttSubtractPos(Dispatcher::TaskParameters* p);

void TaskBlend2TrajectoryAndTransformsAddAttAddPosSlerpTraj(Dispatcher::TaskParameters* p);
void TaskBlend2TrajectoryAndTransformsAddAttInterpPosSlerpTraj(Dispatcher::TaskParameters* p);
void TaskBlend2TrajectoryAndTransformsInterpAttAddPosSlerpTraj(Dispatcher::TaskParameters* p);
void TaskBlend2TrajectoryAndTransformsInterpAttInterpPosSlerpTraj(Dispatcher::TaskParameters* p);
void TaskBlend2TrajectoryAndTransformsSubtractAttSubtractPosSlerpTraj(Dispatcher::TaskParameters* p);
void TaskBlend2TrajectoryAndTransformsAddAttAddPosInterpTraj(Dispatcher::TaskParameters* p);
void TaskBlend2TrajectoryAndTransformsAddAttInterpPosInterpTraj(Dispatcher::TaskParameters* p);
void TaskBlend2TrajectoryAndTransformsInterpAttAddPosInterpTraj(Dispatcher::TaskParameters* p);
void TaskBlend2TrajectoryAndTransformsInterpAttInterpPosInterpTraj(Dispatcher::TaskParameters* p);
void TaskBlend2TrajectoryAndTransformsSubtractAttSubtractPosInterpTraj(Dispatcher::TaskParameters* p);

void TaskBlend2TransformsAddAttAddPosPassDestTraj(Dispatcher::TaskParameters* p);
void TaskBlend2TransformsAddAttInterpPosPassDestTraj(Dispatcher::TaskParameters* p);
void TaskBlend2TransformsInterpAttAddPosPassDestTraj(Dispatcher::TaskParameters* p);
void TaskBlend2TransformsInterpAttInterpPosPassDestTraj(Dispatcher::TaskParameters* p);
void TaskBlend2TransformsAddAttAddPosPassSourceTraj(Dispatcher::TaskParameters* p);
void TaskBlend2TransformsAddAttInterpPosPassSourceTraj(Dispatcher::TaskParameters* p);
void TaskBlend2TransformsInterpAttAddPosPassSourceTraj(Dispatcher::TaskParameters* p);
void TaskBlend2TransformsInterpAttInterpPosPassSourceTraj(Dispatcher::TaskParameters* p);

} // namespace KR
