#pragma once

// The mirror node: its first child reflected left for right. Every transform
// is reflected across a plane of the character, paired bones exchange their
// transforms, event and user-data identifiers exchange through pairs, and the
// sync-event track can start a number of events later so a mirrored cycle
// starts on the other foot.

#include "KR/Dispatcher.h"
#include "KR/NodeFunctions.h"

#include <cstdint>

namespace QMP {
struct DataBuffer;
}

namespace KR {

struct AnimRigDef;
struct AttribDataArray;
struct AttribDataMirroredAnimMapping;

// Mirrors `input` into `output` (same channel count): object space, reflect
// by the mapping's axis (0 X, 1 Y, 2 Z, anything else: no reflection),
// exchange paired bones, apply per-bone offsets, back to local space, and
// restore the listed non-mirrored bones' local transforms where they are
// used. Pairs and offsets naming a bone outside the buffer are skipped.
// Answers the output's full flag.
bool subTaskMirrorTransforms(const AnimRigDef* rig, const AttribDataMirroredAnimMapping* mapping,
                             const AttribDataArray* nonMirroredBones, const QMP::DataBuffer* input,
                             QMP::DataBuffer* output);

// Wraps a start event index into [0, count); a track with no events has no
// position to wrap to and gives 0.
uint32_t wrapSyncEventStartIndex(int64_t index, uint32_t count);

void TaskMirrorTransforms(Dispatcher::TaskParameters* p);                  // 135
void TaskMirrorTrajectoryDelta(Dispatcher::TaskParameters* p);             // 136
void TaskMirrorTrajectoryDeltaAndTransforms(Dispatcher::TaskParameters* p); // 137
void TaskMirrorSyncEventsAndOffset(Dispatcher::TaskParameters* p);         // 140

// The node's time, moved along its own (shifted) sync event track like an
// animation source's. 142 follows the parent's sync event position (0 the
// parent's position; 1 time position; 2 fraction position; 3 the node's
// track; 4 own sync event position, kept; 5 the child's update time, kept);
// 143 follows the parent's update time (0 the update time; 1 to 5 as 142;
// 6 optional start position). The child is handed this frame's time delta,
// or the real fraction the node was set to after an absolute set.
void TaskMirrorUpdateTimeViaSyncEventPos(Dispatcher::TaskParameters* p);   // 142
void TaskMirrorUpdateTimeViaTimePos(Dispatcher::TaskParameters* p);        // 143

// Pose queuing: the rig and mirror mapping of node 0 for the node's anim set,
// the node's non-mirrored bones, and child 0's pose.
Task* nodeMirrorQueueTransformBuff(NodeDef* nodeDef, TaskQueue* queue, Network* net, Task* dependentTask,
                                   TaskParameter* dependentParameter);
Task* nodeMirrorQueueTrajectoryDeltaTransform(NodeDef* nodeDef, TaskQueue* queue, Network* net, Task* dependentTask,
                                              TaskParameter* dependentParameter);
Task* nodeMirrorQueueTrajectoryDeltaAndTransforms(NodeDef* nodeDef, TaskQueue* queue, Network* net,
                                                  Task* dependentTask, TaskParameter* dependentParameter);


// Events and time. Sampled events queue 138 when a node above hands down a
// sync event position, else 139 (which also samples the node's own duration
// events); the time queues 142 or 143 on the same choice.
Task* nodeMirrorQueueSampledEventsBuffer(NodeDef* nodeDef, TaskQueue* queue, Network* net, Task* dependentTask,
                                         TaskParameter* dependentParameter);
Task* nodeMirrorQueueSyncEventsBuffer(NodeDef* nodeDef, TaskQueue* queue, Network* net, Task* dependentTask,
                                      TaskParameter* dependentParameter);
Task* nodeMirrorQueueDurationEventsBuffer(NodeDef* nodeDef, TaskQueue* queue, Network* net, Task* dependentTask,
                                          TaskParameter* dependentParameter);
Task* nodeMirrorQueueTimePos(NodeDef* nodeDef, TaskQueue* queue, Network* net, Task* dependentTask,
                             TaskParameter* dependentParameter);

} // namespace KR
