#pragma once

// The animation source node: plays one clip. It keeps its own playback
// position (time-driven, or following the sync event position of a parent
// that keeps its children in step), derives its sync event track from the
// clip's discrete events, samples the clip's events, and samples the clip's
// transforms and root motion through the queuing functions of the clip's
// format. Also the queuing functions other node types use for empty event
// outputs, and each clip format's three queuing functions.
//
// Definition attributes: the source animation (17) and source event tracks
// (19) per animation set, the loop flag (15) in set 0 and, in the
// precomputed-track variants, the sync event track (12) per set. A node whose
// source animation for its set is absent, or whose clip is not loaded, queues
// no clip sampling (the queuing function answers null).

#include "KR/NodeFunctions.h"

#include <cstdint>

namespace KR {

Task* nodeAnimSyncEventsQueueTimePosPreCompSyncTrack(NodeDef* nodeDef, TaskQueue* queue, Network* net,
                                                     Task* dependentTask, TaskParameter* dependentParameter);
Task* nodeAnimSyncEventsQueueTimePosDynamicSyncTrack(NodeDef* nodeDef, TaskQueue* queue, Network* net,
                                                     Task* dependentTask, TaskParameter* dependentParameter);
Task* nodeAnimSyncEventsQueueSyncEventTrack(NodeDef* nodeDef, TaskQueue* queue, Network* net, Task* dependentTask,
                                            TaskParameter* dependentParameter);
Task* nodeAnimSyncEventsQueueSampledEventsBufferPreCompSyncTrack(NodeDef* nodeDef, TaskQueue* queue, Network* net,
                                                                 Task* dependentTask,
                                                                 TaskParameter* dependentParameter);
Task* nodeAnimSyncEventsQueueSampledEventsBufferDynamicSyncTrack(NodeDef* nodeDef, TaskQueue* queue, Network* net,
                                                                 Task* dependentTask,
                                                                 TaskParameter* dependentParameter);
Task* nodeAnimSyncEventsQueueDurationEventsTrackSetPreCompSyncTrack(NodeDef* nodeDef, TaskQueue* queue, Network* net,
                                                                   Task* dependentTask,
                                                                   TaskParameter* dependentParameter);
Task* nodeAnimSyncEventsQueueDurationEventsTrackSetDynamicSyncTrack(NodeDef* nodeDef, TaskQueue* queue, Network* net,
                                                                   Task* dependentTask,
                                                                   TaskParameter* dependentParameter);
Task* nodeAnimSyncEventsQueueSampleTransformsFromAnimSource(NodeDef* nodeDef, TaskQueue* queue, Network* net,
                                                            Task* dependentTask, TaskParameter* dependentParameter);
Task* nodeAnimSyncEventsQueueTrajectoryDeltaTransform(NodeDef* nodeDef, TaskQueue* queue, Network* net,
                                                      Task* dependentTask, TaskParameter* dependentParameter);
Task* nodeAnimSyncEventsQueueTrajectoryDeltaAndTransformsFromSource(NodeDef* nodeDef, TaskQueue* queue, Network* net,
                                                                    Task* dependentTask,
                                                                    TaskParameter* dependentParameter);
uint16_t nodeAnimSyncEventsFindGeneratingNodeForSemantic(uint16_t callingNodeID, bool fromParent, uint16_t semantic,
                                                         NodeDef* nodeDef, Network* net);

// Empty event outputs for other node types: the unit-length sync event track
// (task 15), an empty duration event set (19), an empty sampled events buffer (20).
Task* queueInitUnitLengthSyncEventTrack(NodeDef* nodeDef, TaskQueue* queue, Network* net, Task* dependentTask,
                                        TaskParameter* dependentParameter);
Task* queueInitEmptyEventTrackDurationSet(NodeDef* nodeDef, TaskQueue* queue, Network* net, Task* dependentTask,
                                          TaskParameter* dependentParameter);
Task* queueInitSampledEventsTrack(NodeDef* nodeDef, TaskQueue* queue, Network* net, Task* dependentTask,
                                  TaskParameter* dependentParameter);

// Parameters 0 to 3 of a trajectory-delta-and-transforms task; `numParams`
// leaves room for the formats that take more. Null when the task is shared.
Task* nodeAnimSyncEventsQueueTrajectoryDeltaAndTransformsFromSourceCommon(uint32_t taskID, NodeDef* nodeDef,
                                                                          TaskQueue* queue, Network* net,
                                                                          Task* dependentTask,
                                                                          TaskParameter* dependentParameter,
                                                                          uint32_t numParams);

// The queuing functions registered with each clip format: sample transforms
// (tasks 2 to 5), trajectory delta (6 to 9), trajectory delta and transforms
// (10 to 13).
Task* animSourceQueueSampleTransformsASA(NodeDef*, TaskQueue*, Network*, Task*, TaskParameter*);
Task* animSourceQueueSampleTransformsMBA(NodeDef*, TaskQueue*, Network*, Task*, TaskParameter*);
Task* animSourceQueueSampleTransformsNSA(NodeDef*, TaskQueue*, Network*, Task*, TaskParameter*);
Task* animSourceQueueSampleTransformsQSA(NodeDef*, TaskQueue*, Network*, Task*, TaskParameter*);
Task* animSourceQueueTrajectoryDeltaASA(NodeDef*, TaskQueue*, Network*, Task*, TaskParameter*);
Task* animSourceQueueTrajectoryDeltaMBA(NodeDef*, TaskQueue*, Network*, Task*, TaskParameter*);
Task* animSourceQueueTrajectoryDeltaNSA(NodeDef*, TaskQueue*, Network*, Task*, TaskParameter*);
Task* animSourceQueueTrajectoryDeltaQSA(NodeDef*, TaskQueue*, Network*, Task*, TaskParameter*);
Task* animSourceQueueTrajectoryDeltaAndTransformsASA(NodeDef*, TaskQueue*, Network*, Task*, TaskParameter*);
Task* animSourceQueueTrajectoryDeltaAndTransformsMBA(NodeDef*, TaskQueue*, Network*, Task*, TaskParameter*);
Task* animSourceQueueTrajectoryDeltaAndTransformsNSA(NodeDef*, TaskQueue*, Network*, Task*, TaskParameter*);
Task* animSourceQueueTrajectoryDeltaAndTransformsQSA(NodeDef*, TaskQueue*, Network*, Task*, TaskParameter*);

} // namespace KR
