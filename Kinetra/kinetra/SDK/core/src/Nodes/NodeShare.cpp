/*
 * Gives node types ready-made callbacks for deleting, wiring and setting up their instances and
 * for passing attribute requests on to a neighbour. The connection updates refresh control
 * parameter inputs first, then hand the node's own animation set down to its active children, and
 * return the node's ID. The pass-through functions choose a source node, child or parent, and meet
 * in one helper that joins a matching queued task or makes a new one. The filter search walks the
 * same neighbours, but only to find which node would generate a semantic.
 */
#include "Nodes/NodeShare.h"

#include "KR/AttribDataTypes.h"
#include "KR/CoreRegistration.h"
#include "KR/Manager.h"
#include "KR/Network.h"
#include "KR/NetworkDef.h"
#include "KR/NodeDef.h"
#include "KR/Task.h"
#include "KR/TaskQueue.h"
#include "QMP/Assert.h"
#include "QMP/Vector3.h"

namespace KR {

// Ignores the request altogether, so the node's bin, attributes and children stay as they were.
void nodeShareDeleteInstanceNULL(const NodeDef*, Network*, uint16_t) {}

// Clears this node alone; the deletion goes no further, even if the node has children.
void nodeShareDeleteInstanceNoChildren(const NodeDef* nodeDef, Network* net, uint16_t)
{
    net->clearNodeInstance(nodeDef->getNodeID());
}

// Walks the children of the definition rather than the active connections, so a child that is not
// playing now is deleted too. The requesting ID is handed down unchanged, while the parent
// argument becomes this node.
void nodeShareDeleteInstanceWithChildren(const NodeDef* nodeDef, Network* net, uint16_t requestingNodeID)
{
    const NetworkDef* def = net->getNetworkDef();
    for (uint16_t c = 0; c < nodeDef->getNumChildNodes(); ++c)
    {
        const uint16_t child = nodeDef->getChildNodeID(c);
        // An unconnected slot has no definition to look up and is passed over.
        if (child == kInvalidNodeID)
            continue;
        Network::deleteNodeInstance(def->getNodeDef(child), net, nodeDef->getNodeID(), requestingNodeID);
    }
    net->clearNodeInstance(nodeDef->getNodeID());
}

namespace {

// Passes this node's output animation set to its active children. `maxChildren` caps how many are
// visited: 1 reaches slot 0 alone, while 0xFFFF is no limit in practice because the count is
// itself 16 bits wide.
void updateChildren(NodeDef* nodeDef, Network* net, uint16_t maxChildren)
{
    const uint16_t nodeID = nodeDef->getNodeID();
    const uint16_t animSet = net->getNodeBin(nodeID)->m_outputAnimSet;
    const uint16_t count = net->getNumActiveChildren(nodeID);
    for (uint16_t c = 0; c < count && c < maxChildren; ++c)
    {
        const uint16_t child = net->getActiveChildNodeID(nodeID, c);
        if (child != kInvalidNodeID)
            net->updateNodeInstanceConnections(child, animSet);
    }
}

// Brings one control parameter input up to date by updating the output pin that feeds it. An index
// past the definition's connections returns quietly, so callers may ask for inputs the node does
// not have; the assertion concerns a slot that exists but names no source.
void updateInputCP(NodeDef* nodeDef, Network* net, uint8_t index, bool optional)
{
    if (index >= nodeDef->getNumInputCPConnections())
        return;
    const InputCPConnection* connection = nodeDef->getInputCPConnection(index);
    if (connection->m_sourceNodeID == kInvalidNodeID)
    {
        QMP_ASSERT(optional, "node %u: compulsory input %u is not connected", nodeDef->getNodeID(), index);
        return;
    }
    net->updateOutputCPAttribute(connection->m_sourceNodeID, connection->m_sourcePinIndex);
}

} // namespace

// Returning its own ID tells a caller that compares it, as the state machine does, that this node
// stays in place.
uint16_t nodeShareUpdateConnectionsNULL(NodeDef* nodeDef, Network*)
{
    return nodeDef->getNodeID();
}

uint16_t nodeShareUpdateConnectionsChildren(NodeDef* nodeDef, Network* net)
{
    updateChildren(nodeDef, net, 0xFFFF);
    return nodeDef->getNodeID();
}

// Treats each input as compulsory. Inputs come before children, so the parameter values are
// current when the children update.
uint16_t nodeShareUpdateConnectionsChildrenInputCPs(NodeDef* nodeDef, Network* net)
{
    for (uint8_t i = 0; i < nodeDef->getNumInputCPConnections(); ++i)
        updateInputCP(nodeDef, net, i, false);
    updateChildren(nodeDef, net, 0xFFFF);
    return nodeDef->getNodeID();
}

uint16_t nodeShareUpdateConnectionsChildrenOptionalInputCPs(NodeDef* nodeDef, Network* net)
{
    for (uint8_t i = 0; i < nodeDef->getNumInputCPConnections(); ++i)
        updateInputCP(nodeDef, net, i, true);
    updateChildren(nodeDef, net, 0xFFFF);
    return nodeDef->getNodeID();
}

// Input 0 must be connected and the rest may be open: with three inputs, `i != 0` gives false,
// true, true for the optional flag.
uint16_t nodeShareUpdateConnectionsChildren1CompulsoryManyOptionalInputCPs(NodeDef* nodeDef, Network* net)
{
    for (uint8_t i = 0; i < nodeDef->getNumInputCPConnections(); ++i)
        updateInputCP(nodeDef, net, i, i != 0);
    updateChildren(nodeDef, net, 0xFFFF);
    return nodeDef->getNodeID();
}

// The cap of 1 leaves any active child past slot 0 without an update from here.
uint16_t nodeShareUpdateConnections1Child1InputCP(NodeDef* nodeDef, Network* net)
{
    updateInputCP(nodeDef, net, 0, false);
    updateChildren(nodeDef, net, 1);
    return nodeDef->getNodeID();
}

uint16_t nodeShareUpdateConnections1Child1OptionalInputCP(NodeDef* nodeDef, Network* net)
{
    updateInputCP(nodeDef, net, 0, true);
    updateChildren(nodeDef, net, 1);
    return nodeDef->getNodeID();
}

// With a single connection defined, the second call ends at the index check, so the node need not
// have both inputs.
uint16_t nodeShareUpdateConnections1Child2OptionalInputCP(NodeDef* nodeDef, Network* net)
{
    updateInputCP(nodeDef, net, 0, true);
    updateInputCP(nodeDef, net, 1, true);
    updateChildren(nodeDef, net, 1);
    return nodeDef->getNodeID();
}

// Overwrites the full capacity of the child array, not just the active part, so no ID from earlier
// use remains behind the count of 0.
void nodeShareInitInstanceInvalidateAllChildren(NodeDef* nodeDef, Network* net)
{
    NodeConnections* connections = net->getActiveNodesConnections(nodeDef->getNodeID());
    for (uint16_t c = 0; c < connections->m_maxNumActiveChildNodes; ++c)
        connections->m_activeChildNodeIDs[c] = kInvalidNodeID;
    connections->m_numActiveChildNodes = 0;
}

// The definition must have an output pin 0. Its value comes from the persistent allocator because
// the pin holds on to it from frame to frame, and it reads 0.0 until something updates it.
void nodeShareInitInstanceCreateFloatOutputAttribute(NodeDef* nodeDef, Network* net)
{
    OutputCPPin* pin = net->getOutputCPPin(nodeDef->getNodeID(), 0);
    AttribDataFloat::create(pin->m_attribDataHandle, *net->getPersistentMemoryAllocator(), 0.0f);
    pin->m_lastUpdateFrame = 0;
}

void nodeShareInitInstanceCreateVector3OutputAttribute(NodeDef* nodeDef, Network* net)
{
    OutputCPPin* pin = net->getOutputCPPin(nodeDef->getNodeID(), 0);
    AttribDataVector3::create(pin->m_attribDataHandle, *net->getPersistentMemoryAllocator(),
                              QMP::Vector3{0.0f, 0.0f, 0.0f, 0.0f});
}

// There is no value behind this output, so a reader of the pin gets null.
AttribData* nodeNullEmitMessageOutputCPUpdate(NodeDef*, uint16_t, Network*)
{
    return nullptr;
}

namespace {

// Queues the create-reference task that forwards the requested semantic from
// `source` (an input owned by that node, anim set `inputSet`).
Task* queueForward(uint16_t source, uint16_t inputSet, NodeDef* nodeDef, TaskQueue* queue, Network* net,
                   Task* dependentTask, TaskParameter* dependentParameter)
{
    const uint16_t semantic = dependentParameter->m_attribAddress.m_semantic;
    const uint16_t nodeID = nodeDef->getNodeID();
    // Several semantics share one create-reference task ID (the time, sample
    // and fraction positions among them), and the queue shares a task by ID
    // and node: a second semantic asked of this node in the same frame would
    // join a task that forwards another one and find no output. Share only a
    // task that forwards this semantic; otherwise queue a task of its own.
    const uint32_t taskID = Manager::getCreateReferenceTaskID(semantic);
    const Task::TaskParamPair request{dependentTask, dependentParameter};
    for (NodeTaskListEntry* entry = net->getNodeBin(nodeID)->m_queuedTaskList; entry; entry = entry->m_next)
    {
        if (entry->m_task->m_taskid == taskID && entry->m_task->findMatchingOutput(*dependentParameter))
        {
            // The queued task already yields this output, so the request is added to it. Null
            // tells the caller that no new task was made.
            entry->m_task->addDependentTask(request, true);
            return nullptr;
        }
    }
    // Two parameters: 0 is the input owned by `source`, 1 the output owned by this node.
    Task* task = queue->createIndependentTask(taskID, nodeID, 2);
    task->addDependentTask(request, false);
    const uint32_t frame = net->getCurrentFrameNo();
    const uint16_t lifespan = net->getPostUpdateAccessLifespan(nodeID, semantic, 0);
    TaskParameter* input = &task->m_params[0];
    // The input's address must be complete before `addDependency`, which works from it to find
    // what has to produce the data.
    input->init(semantic, source, nodeID, TPARAM_FLAG_INPUT, frame, inputSet, 0);
    addDependency(task, net, input);
    // The output carries the set the dependent asked for, which can differ from `inputSet`.
    task->m_params[1].init(semantic, nodeID, kAnyTarget, TPARAM_FLAG_OUTPUT, frame,
                           dependentParameter->m_attribAddress.m_animSetIndex, lifespan);
    return task;
}

} // namespace

// The kind of semantic decides the direction: what flows up from children is read from the given
// active child, anything else from the active parent.
Task* queuePassThroughFromActiveChild(uint16_t activeChildIndex, NodeDef* nodeDef, TaskQueue* queue, Network* net,
                                      Task* dependentTask, TaskParameter* dependentParameter)
{
    const uint16_t nodeID = nodeDef->getNodeID();
    const uint16_t semantic = dependentParameter->m_attribAddress.m_semantic;
    uint16_t source;
    if (Manager::getAttribSemanticKind(semantic) == kSemanticKindFromChild)
    {
        QMP_ASSERT(activeChildIndex < net->getNumActiveChildren(nodeID), "node %u has no active child %u", nodeID,
                   activeChildIndex);
        source = net->getActiveChildNodeID(nodeID, activeChildIndex);
    }
    else
    {
        source = net->getActiveParentNodeID(nodeID);
    }
    const uint16_t requestedSet = dependentParameter->m_attribAddress.m_animSetIndex;
    // A definite set is replaced on the input side by the one the source really outputs. If set 2
    // is requested and the source outputs set 0, the task reads set 0 and writes set 2; a request
    // for any set stays open.
    const uint16_t inputSet = requestedSet == kAnySet ? kAnySet : net->getNodeBin(source)->m_outputAnimSet;
    return queueForward(source, inputSet, nodeDef, queue, net, dependentTask, dependentParameter);
}

// Takes a node ID instead of an active slot and does not check that the child is active. Unlike
// `queuePassThroughFromActiveChild`, it asks the source for the very set that was requested.
Task* queuePassThroughFromChildNode(uint16_t childNodeID, NodeDef* nodeDef, TaskQueue* queue, Network* net,
                                    Task* dependentTask, TaskParameter* dependentParameter)
{
    const uint16_t semantic = dependentParameter->m_attribAddress.m_semantic;
    const uint16_t source = Manager::getAttribSemanticKind(semantic) == kSemanticKindFromChild
                                ? childNodeID
                                : net->getActiveParentNodeID(nodeDef->getNodeID());
    return queueForward(source, dependentParameter->m_attribAddress.m_animSetIndex, nodeDef, queue, net,
                        dependentTask, dependentParameter);
}

Task* queuePassThroughChild0(NodeDef* nodeDef, TaskQueue* queue, Network* net, Task* dependentTask,
                             TaskParameter* dependentParameter)
{
    return queuePassThroughFromActiveChild(0, nodeDef, queue, net, dependentTask, dependentParameter);
}

Task* queuePassThroughChild1(NodeDef* nodeDef, TaskQueue* queue, Network* net, Task* dependentTask,
                             TaskParameter* dependentParameter)
{
    return queuePassThroughFromActiveChild(1, nodeDef, queue, net, dependentTask, dependentParameter);
}

// Reads from the parent whatever the kind of semantic, so a child's data is never fetched here.
Task* grouperQueuePassThroughFromParent(NodeDef* nodeDef, TaskQueue* queue, Network* net, Task* dependentTask,
                                        TaskParameter* dependentParameter)
{
    return queueForward(net->getActiveParentNodeID(nodeDef->getNodeID()),
                        dependentParameter->m_attribAddress.m_animSetIndex, nodeDef, queue, net, dependentTask,
                        dependentParameter);
}

uint16_t filterNodeFindGeneratingNodeForSemantic(uint16_t, bool fromParent, uint16_t semantic, NodeDef* nodeDef,
                                                 Network* net)
{
    const QueueAttrTaskFn fn = nodeDef->getTaskQueueingFn(semantic);
    const uint16_t nodeID = nodeDef->getNodeID();
    // A queuing function other than the child 0 pass-through means this node makes the data
    // itself, so the search ends here; no function means it cannot supply the semantic.
    if (fn != queuePassThroughChild0)
        return fn ? nodeID : kInvalidNodeID;
    uint16_t next;
    // A search that came from the parent goes on down to child 0, and one that came from below
    // goes on up. The flag is handed on unchanged, so the search does not turn back on itself.
    if (fromParent)
    {
        if (net->getNumActiveChildren(nodeID) == 0)
            return kInvalidNodeID;
        next = net->getActiveChildNodeID(nodeID, 0);
    }
    else
    {
        next = net->getActiveParentNodeID(nodeID);
    }
    NodeDef* nextDef = net->getNetworkDef()->getNodeDef(next);
    if (!nextDef)
        return kInvalidNodeID;
    FindGeneratingNodeForSemanticFn find = nextDef->getFindGeneratingNodeFn();
    return find ? find(nodeID, fromParent, semantic, nextDef, net) : kInvalidNodeID;
}

} // namespace KR

namespace KR {

// Compares function addresses, so a wrapper is not recognised through the function it calls. That
// is why the state machine's wrapper round `queuePassThroughChild0` needs a comparison of its own.
bool isPassThroughQueuingFn(QueueAttrTaskFn fn)
{
    // The state machine's pass-through is known by its registration identifier.
    constexpr uint32_t kStateMachineQueuePassThroughID = 206;
    return fn == queuePassThroughChild0 || fn == queuePassThroughChild1 ||
           fn == Manager::getQueuingFn(kStateMachineQueuePassThroughID);
}

} // namespace KR
