#pragma once

// The network node (node 0): its queuing functions put the frame's
// synchronisation points into the queue (157 character controller update,
// 158 physics update, 159 root update, all external, and 160 the merge of the
// physical nodes' poses); other nodes reach them by asking node 0 for the
// semantics they produce.

#include "KR/NodeFunctions.h"

#include <cstdint>

namespace KR {

Task* nodeNetworkQueueUpdateCharacterController(NodeDef* nodeDef, TaskQueue* queue, Network* net,
                                                Task* dependentTask, TaskParameter* dependentParameter);
Task* nodeNetworkQueueUpdatePhysics(NodeDef* nodeDef, TaskQueue* queue, Network* net, Task* dependentTask,
                                    TaskParameter* dependentParameter);
Task* nodeNetworkQueueUpdateRoot(NodeDef* nodeDef, TaskQueue* queue, Network* net, Task* dependentTask,
                                 TaskParameter* dependentParameter);
Task* nodeNetworkQueueMergePhysicsRigTransformBuffer(NodeDef* nodeDef, TaskQueue* queue, Network* net,
                                                     Task* dependentTask, TaskParameter* dependentParameter);
uint16_t nodeNetworkFindGeneratingNodeForSemantic(uint16_t callingNodeID, bool fromParent, uint16_t semantic,
                                                  NodeDef* nodeDef, Network* net);
void nodeNetworkDeleteInstance(const NodeDef* nodeDef, Network* net, uint16_t requestingNodeID);

} // namespace KR
