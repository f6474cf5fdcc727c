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

// Pose queuing: the rig and mirror mapping of node 0 for the node's anim set,
// the node's non-mirrored bones, and child 0's pose.
Task* nodeMirrorQueueTransformBuff(NodeDef* nodeDef, TaskQueue* queue, Network* net, Task* dependentTask,
                                   TaskParameter* dependentParameter);
Task* nodeMirrorQueueTrajectoryDeltaTransform(NodeDef* nodeDef, TaskQueue* queue, Network* net, Task* dependentTask,
                                              TaskParameter* dependentParameter);
Task* nodeMirrorQueueTrajectoryDeltaAndTransforms(NodeDef* nodeDef, TaskQueue* queue, Network* net,
                                                  Task* dependentTask, TaskParameter* dependentParameter);

} // namespace KR
