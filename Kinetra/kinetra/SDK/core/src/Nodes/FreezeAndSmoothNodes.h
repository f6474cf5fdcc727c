#pragma once

// Nodes that look back at poses kept in the attribute bins. Freeze outputs
// the pose the network produced on the previous frame (the bind pose when
// there is none), every frame or once for good; the once form on
// trajectory-and-transforms zeroes the trajectory so a frozen character does
// not drift. Smooth transforms low-pass filters each bone from the child's
// pose and the node's own outputs of the three previous frames, with a
// stiffness per bone from its weight.

#include "KR/Dispatcher.h"
#include "KR/NodeFunctions.h"

#include <cstdint>

namespace KR {

void subTaskBufferLastFramesTransformBuffer(Dispatcher::TaskParameters* p, uint16_t unused);
void TaskBufferLastFramesTransformBuffer(Dispatcher::TaskParameters* p);                   // 21
void TaskBufferLastFramesTrajectoryDeltaAndTransformBuffer(Dispatcher::TaskParameters* p); // 22
void TaskBufferLastFramesTransformsZeroTrajectory(Dispatcher::TaskParameters* p);          // 23
void TaskOutputSmoothTransformsTransforms(Dispatcher::TaskParameters* p);                  // 175
void TaskOutputSmoothTransformsTrajectoryDeltaAndTransforms(Dispatcher::TaskParameters* p); // 176

Task* nodeFreezePassThroughLastTransforms(NodeDef* nodeDef, TaskQueue* queue, Network* net, Task* dependentTask,
                                          TaskParameter* dependentParameter);
Task* nodeFreezePassThroughLastTrajectoryDeltaAndTransforms(NodeDef* nodeDef, TaskQueue* queue, Network* net,
                                                            Task* dependentTask, TaskParameter* dependentParameter);
Task* nodeFreezePassThroughLastTransformsOnce(NodeDef* nodeDef, TaskQueue* queue, Network* net, Task* dependentTask,
                                              TaskParameter* dependentParameter);
Task* nodeFreezePassThroughLastTrajectoryDeltaAndTransformsOnce(NodeDef* nodeDef, TaskQueue* queue, Network* net,
                                                                Task* dependentTask,
                                                                TaskParameter* dependentParameter);
// The node answers semantics 6, 9, 12, 13 and 14 itself.
uint16_t nodeFreezeHasQueuingFunction(uint16_t callingNodeID, bool fromParent, uint16_t semantic, NodeDef* nodeDef,
                                      Network* net);

Task* nodeSmoothTransformsQueueTransforms(NodeDef* nodeDef, TaskQueue* queue, Network* net, Task* dependentTask,
                                          TaskParameter* dependentParameter);
Task* nodeSmoothTransformsQueueTrajectoryDeltaAndTransforms(NodeDef* nodeDef, TaskQueue* queue, Network* net,
                                                            Task* dependentTask, TaskParameter* dependentParameter);

// log10 by interpolation in a small table; arguments above 1 extend the last
// segment.
float smoothTransformsFastLog10(float x);
// The smoothing stiffness of weight x: -53.472923 log10(x), within [3, 1200].
float smoothTransformsStiffness(float x);

} // namespace KR
