#pragma once

// The performance behaviour node: a physical node that hands the physics
// rig to the simulation without running a behaviour. Each frame it keeps the
// rig referenced and placed, makes the parts its output mask selects dynamic
// and pulls its input control parameters. Unlike the behaviour node it
// places a rig nobody holds in its task (183), not in its connection update.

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

inline constexpr uint32_t kTaskPerformanceBehaviourUpdateTransformsPrePhysics = 183;

// Keeps the node's physics state (made on its first active frame) and its
// performance behaviour data; with a rig, joins a rig others hold at once
// and asks the task to re-anchor the root, filling the physics
// initialisation for the task. Answers the node ID; neither the node's input
// control parameters nor its children are updated here.
uint16_t nodePerformanceBehaviourUpdateConnections(KR::NodeDef* nodeDef, KR::Network* network);

// Task 183 with 11 parameters; null when already queued for the node.
KR::Task* nodePerformanceBehaviourQueueUpdateTransformsPrePhysics(KR::NodeDef* nodeDef, KR::TaskQueue* queue,
                                                                  KR::Network* network, KR::Task* dependentTask,
                                                                  KR::TaskParameter* dependentParameter);

// 0 rig, 1 physics rig, 2 character controller, 3 pre-physics marker output,
// 4 node state, 5 performance behaviour data, 6 physics initialisation, 7
// output mask, 8 anim-to-physics map, 9 controller definition, 10 character.
// Always makes the marker and the state and counts the frame; with a rig
// starts it (placing it when nobody held it), re-anchors the root when asked,
// makes the masked parts dynamic and pulls the node's connected input
// control parameters.
void TaskPerformanceBehaviourUpdateTransformsPrePhysics(KR::Dispatcher::TaskParameters* p);

} // namespace SR
