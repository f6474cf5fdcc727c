#pragma once

// Nodes that pass their first child's pose on changed or measured: the
// channel filter (listed channels marked unused, and the trajectory delta
// filtered out when the trajectory bone is listed), the bind-pose fill of
// absent channels, and extract joint info (the pose unchanged, plus one
// joint's position and one angle of its attitude on two output pins, in the
// joint's local space or in object space). Also the rig's bind pose as a
// task of its own.

#include "KR/Dispatcher.h"
#include "KR/NodeFunctions.h"

#include <cstdint>

namespace KR {

void TaskFilterTransforms(Dispatcher::TaskParameters* p);                 // 128
void TaskFilterTrajectoryDelta(Dispatcher::TaskParameters* p);            // 129
void TaskFilterTrajectoryDeltaAndTransforms(Dispatcher::TaskParameters* p); // 130
void TaskApplyBindPoseTransforms(Dispatcher::TaskParameters* p);          // 131
void TaskApplyBindPoseTrajectoryDeltaAndTransforms(Dispatcher::TaskParameters* p); // 132
void TaskGetBindPoseTransforms(Dispatcher::TaskParameters* p);            // 134
void TaskPassThroughTransformsExtractJointInfoObjectSpace(Dispatcher::TaskParameters* p);            // 192
void TaskPassThroughTransformsExtractJointInfoLocalSpace(Dispatcher::TaskParameters* p);             // 193
void TaskPassThroughTransformsExtractJointInfoObjectSpaceJointSelect(Dispatcher::TaskParameters* p); // 194
void TaskPassThroughTransformsExtractJointInfoLocalSpaceJointSelect(Dispatcher::TaskParameters* p);  // 195
// 196-199: the same on trajectory-and-transforms buffers.
void TaskPassThroughTrajectoryDeltaAndTransformsExtractJointInfoObjectSpace(Dispatcher::TaskParameters* p);
void TaskPassThroughTrajectoryDeltaAndTransformsExtractJointInfoLocalSpace(Dispatcher::TaskParameters* p);
void TaskPassThroughTrajectoryDeltaAndTransformsExtractJointInfoObjectSpaceJointSelect(Dispatcher::TaskParameters* p);
void TaskPassThroughTrajectoryDeltaAndTransformsExtractJointInfoLocalSpaceJointSelect(Dispatcher::TaskParameters* p);

Task* nodeFilterTransformsQueueFilterTransforms(NodeDef* nodeDef, TaskQueue* queue, Network* net, Task* dependentTask,
                                                TaskParameter* dependentParameter);
Task* nodeFilterTransformsQueueFilterTrajectoryDeltaTransform(NodeDef* nodeDef, TaskQueue* queue, Network* net,
                                                              Task* dependentTask, TaskParameter* dependentParameter);
Task* nodeFilterTransformsQueueFilterTrajectoryDeltaAndTransforms(NodeDef* nodeDef, TaskQueue* queue, Network* net,
                                                                  Task* dependentTask,
                                                                  TaskParameter* dependentParameter);
Task* nodeApplyBindPoseQueueApplyBindPoseTransforms(NodeDef* nodeDef, TaskQueue* queue, Network* net,
                                                    Task* dependentTask, TaskParameter* dependentParameter);
Task* nodeApplyBindPoseQueueApplyBindPoseTrajectoryDeltaAndTransforms(NodeDef* nodeDef, TaskQueue* queue,
                                                                      Network* net, Task* dependentTask,
                                                                      TaskParameter* dependentParameter);
Task* nodeExtractJointInfoObjectQueueTransforms(NodeDef* nodeDef, TaskQueue* queue, Network* net, Task* dependentTask,
                                                TaskParameter* dependentParameter);
Task* nodeExtractJointInfoObjectQueueTrajectoryDeltaAndTransforms(NodeDef* nodeDef, TaskQueue* queue, Network* net,
                                                                  Task* dependentTask,
                                                                  TaskParameter* dependentParameter);
Task* nodeExtractJointInfoLocalQueueTransforms(NodeDef* nodeDef, TaskQueue* queue, Network* net, Task* dependentTask,
                                               TaskParameter* dependentParameter);
Task* nodeExtractJointInfoLocalQueueTrajectoryDeltaAndTransforms(NodeDef* nodeDef, TaskQueue* queue, Network* net,
                                                                 Task* dependentTask,
                                                                 TaskParameter* dependentParameter);
Task* nodeExtractJointInfoObjectJointSelectQueueTransforms(NodeDef* nodeDef, TaskQueue* queue, Network* net,
                                                           Task* dependentTask, TaskParameter* dependentParameter);
Task* nodeExtractJointInfoObjectJointSelectQueueTrajectoryDeltaAndTransforms(NodeDef* nodeDef, TaskQueue* queue,
                                                                             Network* net, Task* dependentTask,
                                                                             TaskParameter* dependentParameter);
Task* nodeExtractJointInfoLocalJointSelectQueueTransforms(NodeDef* nodeDef, TaskQueue* queue, Network* net,
                                                          Task* dependentTask, TaskParameter* dependentParameter);
Task* nodeExtractJointInfoLocalJointSelectQueueTrajectoryDeltaAndTransforms(NodeDef* nodeDef, TaskQueue* queue,
                                                                            Network* net, Task* dependentTask,
                                                                            TaskParameter* dependentParameter);
uint16_t nodeExtractJointInfoJointSelectUpdateConnections(NodeDef* nodeDef, Network* net);

// The rotation angle 2 acos(w) of a unit quaternion by the runtime's fast
// arc-cosine; 0 when w >= 1 and pi when w <= -1 (while w just above -1 gives
// nearly 2 pi, as poses authored against it expect).
float jointInfoAngle(float w);

} // namespace KR
