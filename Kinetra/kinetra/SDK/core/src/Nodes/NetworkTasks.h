#pragma once

// The network node's tasks: the external markers the host steps between
// (157 character controller, 158 physics, 159 root update), the merge of the
// physical nodes' poses (160), a task that does nothing (161) and the root
// task (162), which is never run: its parameters only collect the frame's
// requested outputs.

#include "KR/Dispatcher.h"

namespace KR {

void TaskNetworkUpdateCharacterController(Dispatcher::TaskParameters* parameters);
void TaskNetworkUpdatePhysics(Dispatcher::TaskParameters* parameters);
void TaskNetworkUpdateRoot(Dispatcher::TaskParameters* parameters);
void TaskNetworkMergePhysicsRigTransformBuffers(Dispatcher::TaskParameters* parameters);
void TaskNetworkDummyTask(Dispatcher::TaskParameters* parameters);
void TaskEmptyTask(Dispatcher::TaskParameters* parameters);

} // namespace KR
