#pragma once

// Tasks that blend the transform buffers of two sources with a weight per
// bone: channel i blends by (blend weight) x (bone weight i), through the
// feather kernels of Nodes/BlendOps.h (the interpolating-attitude kernels clamp
// the blend weight to [0, 1] before the product; the additive ones use it as
// given). A non-finite blend weight reads as 0.
//
// Parameters: 0 source 0; 1 source 1; 2 the blend weight (float); 3 the bone
// weights (a float array, one per rig channel); 4 the output, made with source
// 0's channel count; the trajectory-and-transforms tasks also 5 the rig.
//
// Tasks 47-50 leave channel 0 as the kernel blended it. Tasks 114-121 (the
// SlerpTraj and InterpTraj forms alike) then treat channel 0 as the
// trajectory delta: held by both sources, its attitude interpolates and its
// position slerps (x, y, z; the fourth float stays) by w x (bone weight of the
// rig's trajectory bone) clamped to [0, 1], in every attitude and position
// mode; held by one, that source's is copied; by neither, identity and zero
// with the flag clear. A rig or bone weight that cannot be found counts as 1.

#include "KR/Dispatcher.h"

namespace KR {

void TaskFeatherBlend2TransformBuffsAddAttAddPos(Dispatcher::TaskParameters* p);
void TaskFeatherBlend2TransformBuffsAddAttInterpPos(Dispatcher::TaskParameters* p);
void TaskFeatherBlend2TransformBuffsInterpAttAddPos(Dispatcher::TaskParameters* p);
void TaskFeatherBlend2TransformBuffsInterpAttInterpPos(Dispatcher::TaskParameters* p);

void TaskFeatherBlend2TrajectoryDeltaAndTransformsAddAttAddPosSlerpTraj(Dispatcher::TaskParameters* p);
void TaskFeatherBlend2TrajectoryDeltaAndTransformsAddAttInterpPosSlerpTraj(Dispatcher::TaskParameters* p);
void TaskFeatherBlend2TrajectoryDeltaAndTransformsInterpAttAddPosSlerpTraj(Dispatcher::TaskParameters* p);
void TaskFeatherBlend2TrajectoryDeltaAndTransformsInterpAttInterpPosSlerpTraj(Dispatcher::TaskParameters* p);
void TaskFeatherBlend2TrajectoryDeltaAndTransformsAddAttAddPosInterpTraj(Dispatcher::TaskParameters* p);
void TaskFeatherBlend2TrajectoryDeltaAndTransformsAddAttInterpPosInterpTraj(Dispatcher::TaskParameters* p);
void TaskFeatherBlend2TrajectoryDeltaAndTransformsInterpAttAddPosInterpTraj(Dispatcher::TaskParameters* p);
void TaskFeatherBlend2TrajectoryDeltaAndTransformsInterpAttInterpPosInterpTraj(Dispatcher::TaskParameters* p);

} // namespace KR
