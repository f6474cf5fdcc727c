/*
 * Offers building blocks that a node type can register as they are or call from its own callbacks.
 * The deletion, update and queuing functions match the shared callback signatures, while the two
 * pass-through functions with an extra leading argument are meant to be called by a wrapper that
 * knows which child is active.
 */
#pragma once

// Node functions shared by many node types: instance deletion, connection
// updates, instance set-up, pass-through queuing and the filter's search for
// the node that generates a semantic.

#include "KR/NodeFunctions.h"

#include <cstdint>

namespace KR {

void nodeShareDeleteInstanceNULL(const NodeDef* nodeDef, Network* net, uint16_t requestingNodeID);
void nodeShareDeleteInstanceNoChildren(const NodeDef* nodeDef, Network* net, uint16_t requestingNodeID);
// Deletes through the definition's child list, so inactive children are reached as well.
void nodeShareDeleteInstanceWithChildren(const NodeDef* nodeDef, Network* net, uint16_t requestingNodeID);

// The update functions return the ID of the node they were called for.
uint16_t nodeShareUpdateConnectionsNULL(NodeDef* nodeDef, Network* net);
uint16_t nodeShareUpdateConnectionsChildren(NodeDef* nodeDef, Network* net);
uint16_t nodeShareUpdateConnectionsChildrenInputCPs(NodeDef* nodeDef, Network* net);
uint16_t nodeShareUpdateConnectionsChildrenOptionalInputCPs(NodeDef* nodeDef, Network* net);
uint16_t nodeShareUpdateConnectionsChildren1CompulsoryManyOptionalInputCPs(NodeDef* nodeDef, Network* net);
uint16_t nodeShareUpdateConnections1Child1InputCP(NodeDef* nodeDef, Network* net);
uint16_t nodeShareUpdateConnections1Child1OptionalInputCP(NodeDef* nodeDef, Network* net);
uint16_t nodeShareUpdateConnections1Child2OptionalInputCP(NodeDef* nodeDef, Network* net);

// Run this before anything reads the active children; it leaves the count at 0.
void nodeShareInitInstanceInvalidateAllChildren(NodeDef* nodeDef, Network* net);
void nodeShareInitInstanceCreateFloatOutputAttribute(NodeDef* nodeDef, Network* net);
void nodeShareInitInstanceCreateVector3OutputAttribute(NodeDef* nodeDef, Network* net);

AttribData* nodeNullEmitMessageOutputCPUpdate(NodeDef* nodeDef, uint16_t outputPinIndex, Network* net);

// Returns null when the request joined a task already queued, which is not a failure.
Task* queuePassThroughChild0(NodeDef* nodeDef, TaskQueue* queue, Network* net, Task* dependentTask,
                             TaskParameter* dependentParameter);
Task* queuePassThroughChild1(NodeDef* nodeDef, TaskQueue* queue, Network* net, Task* dependentTask,
                             TaskParameter* dependentParameter);
Task* grouperQueuePassThroughFromParent(NodeDef* nodeDef, TaskQueue* queue, Network* net, Task* dependentTask,
                                        TaskParameter* dependentParameter);
// For semantics that come from a child, the index must be below the number of active children.
Task* queuePassThroughFromActiveChild(uint16_t activeChildIndex, NodeDef* nodeDef, TaskQueue* queue, Network* net,
                                      Task* dependentTask, TaskParameter* dependentParameter);
Task* queuePassThroughFromChildNode(uint16_t childNodeID, NodeDef* nodeDef, TaskQueue* queue, Network* net,
                                    Task* dependentTask, TaskParameter* dependentParameter);

// Returns `kInvalidNodeID` when the chain ends without a node that generates the semantic.
uint16_t filterNodeFindGeneratingNodeForSemantic(uint16_t callingNodeID, bool fromParent, uint16_t semantic,
                                                 NodeDef* nodeDef, Network* net);

// True for the queuing functions that only forward from a neighbour.
bool isPassThroughQueuingFn(QueueAttrTaskFn fn);

} // namespace KR
