#pragma once

// The limb-info node: passes its child's pose through unchanged and on the
// way measures one joint relative to the character's root joint, offering
// its position and orientation as two Vector3 output control parameters
// (pins 0 and 1). Tasks 203 (a pose with the trajectory delta in its buffer)
// and 204 (a plain pose) do the measuring with the same body.

#include "KR/Dispatcher.h"

#include <cstdint>

namespace KR {
class Network;
class NodeDef;
class TaskQueue;
struct Task;
struct TaskParameter;
} // namespace KR

namespace SR {

inline constexpr uint32_t kTaskLimbInfoUpdateTrajectoryDeltaAndTransforms = 203;
inline constexpr uint32_t kTaskLimbInfoUpdateTransforms = 204;

// Orientation formats of parameter 2.
inline constexpr int32_t kLimbInfoEulerXYZ = 1; // any other value: a rotation vector

// Parameters: 0 input pose, 1 joint index (uint), 2 orientation format
// (int), 3 angles in radians (bool; false converts to degrees), 4 rig, 5
// output pose, 6 and 7 the position and orientation pins (made once, at the
// first run, and stored on the node's pins 0 and 1), 8 reference rotation
// (vector4 quaternion, applied inverted to the orientation). The output pose
// is the input byte for byte. The position pin keeps its value when the
// joint index lies past the pose; the orientation is then zero, as it is for
// a joint without parent. `semantic` is the pose semantic the task serves.
void updateLimbInfo(KR::Dispatcher::TaskParameters* p, uint16_t semantic);

void TaskLimbInfoUpdateTrajectoryDeltaAndTransforms(KR::Dispatcher::TaskParameters* p); // 203
void TaskLimbInfoUpdateTransforms(KR::Dispatcher::TaskParameters* p);                   // 204

// Queue task 204 for the transforms or 203 for the trajectory delta and
// transforms, the input pose asked of the node's first active child; null
// when the node already has the task this frame.
KR::Task* nodeLimbInfoQueueTransforms(KR::NodeDef* nodeDef, KR::TaskQueue* queue, KR::Network* network,
                                      KR::Task* dependentTask, KR::TaskParameter* dependentParameter);
KR::Task* nodeLimbInfoQueueTrajectoryDeltaAndTransforms(KR::NodeDef* nodeDef, KR::TaskQueue* queue,
                                                        KR::Network* network, KR::Task* dependentTask,
                                                        KR::TaskParameter* dependentParameter);

} // namespace SR
