/*
 * Queues the network node's tasks for the character controller, physics and root updates and for
 * the merge of physics poses. The three updates form a chain: the root task depends on the physics
 * task's output, and that one on the character controller's, so asking for the root update brings
 * in the others in order. The character controller override decides which link of the chain waits
 * for the pre-physics transforms and which for the trajectory delta. The merge task stands apart
 * and sizes itself by walking its inputs twice. Node 0 also forwards semantic lookups to the
 * network's output node and takes down the whole instance tree.
 */
#include "Nodes/NodeNetwork.h"

#include "KR/AttribDataTypes.h"
#include "KR/AttribSemantics.h"
#include "KR/Dispatcher.h"
#include "KR/Network.h"
#include "KR/NetworkDef.h"
#include "KR/NodeDef.h"
#include "KR/Task.h"
#include "KR/TaskQueue.h"

#include <cstring>

namespace KR {

namespace {

// The attribute type that physicalNodeMerges requires before it reads fixed byte offsets from a
// definition.
constexpr uint16_t kPhysicalNodeDefType = 48;

void addInput(Task* task, uint32_t index, Network* net, uint16_t semantic, uint16_t owningNode,
              uint16_t targetNode = kAnyTarget, uint16_t animSet = kAnySet)
{
    TaskParameter* param = &task->m_params[index];
    // The parameter has to be complete before addDependency sees it, since semantic, owner, target
    // and animation set describe what the task waits for.
    param->init(semantic, owningNode, targetNode, TPARAM_FLAG_INPUT, net->getCurrentFrameNo(), animSet, 0);
    addDependency(task, net, param);
}

void setOutput(Task* task, Network* net, uint16_t semantic)
{
    // The output sits in slot 0, belongs to node 0 and is stamped with the current frame. The
    // lifespan is asked of the network, so that readers after the update can still find the
    // attribute.
    task->m_params[0].init(semantic, 0, kAnyTarget, TPARAM_FLAG_OUTPUT, net->getCurrentFrameNo(), kAnySet,
                           net->getPostUpdateAccessLifespan(0, semantic, 0));
}

// Has to equal the number of slots addPrePhysicsInputs fills, because the callers size their tasks
// with it.
uint32_t numCollected(const Network* net)
{
    return net->getNumActivePhysicalNodes() + net->getNumActiveGrouperNodes();
}

// Adds one pre-physics input per physical node then per container, from `first`.
void addPrePhysicsInputs(Task* task, uint32_t first, Network* net)
{
    uint32_t index = first;
    for (uint32_t i = 0; i < net->getNumActivePhysicalNodes(); ++i)
        addInput(task, index++, net, ATTRIB_SEMANTIC_PRE_PHYSICS_TRANSFORMS, net->getActivePhysicalNodeIDs()[i]);
    for (uint32_t i = 0; i < net->getNumActiveGrouperNodes(); ++i)
        addInput(task, index++, net, ATTRIB_SEMANTIC_PRE_PHYSICS_TRANSFORMS, net->getActiveGrouperNodeIDs()[i]);
}

// Whether a physical node contributes its first child's pose to the merge.
bool physicalNodeMerges(const NodeDef* node)
{
    // Set 0 is read whatever the output animation set is. A missing definition or one of another
    // type means the node does not merge.
    const AttribData* def = node->getAttribData(ATTRIB_SEMANTIC_NODE_SPECIFIC_DEF, 0);
    if (!def || def->m_typeID != kPhysicalNodeDefType)
        return false;
    const uint8_t* bytes = def->bytes();
    // Bit 0 of byte 19 is required in every case.
    if ((bytes[19] & 1) == 0)
        return false;
    uint32_t word;
    std::memcpy(&word, bytes + 24, sizeof(word));
    // The word matters only when it is 1: then bit 0 of byte 17 has to be set too. Word 1 with the
    // bit clear gives false, word 1 with the bit set gives true, and any other word gives true.
    return !(word == 1 && (bytes[17] & 1) == 0);
}

// Walks the merge inputs; with a task, fills them from parameter 2.
uint32_t walkMergeInputs(Network* net, Task* task, uint16_t animSet)
{
    // The counting pass and the filling pass have to visit the same nodes, so both run through
    // this one function. Inputs come in pairs of pose and output mask: one merging physical node
    // and a container with two non-physical children give 6 inputs, in parameters 2 to 7.
    const NetworkDef* def = net->getNetworkDef();
    uint32_t count = 0;
    for (uint32_t i = 0; i < net->getNumActivePhysicalNodes(); ++i)
    {
        const uint16_t nodeID = net->getActivePhysicalNodeIDs()[i];
        if (!physicalNodeMerges(def->getNodeDef(nodeID)) || net->getNumActiveChildren(nodeID) == 0)
            continue;
        if (task)
        {
            addInput(task, 2 + count, net, ATTRIB_SEMANTIC_TRANSFORM_BUFFER, net->getActiveChildNodeID(nodeID, 0));
            // The mask is stored on the physical node with target 0, whereas a container keeps one
            // mask per child, with the child as target.
            addInput(task, 3 + count, net, ATTRIB_SEMANTIC_OUTPUT_MASK, nodeID, 0, animSet);
        }
        count += 2;
    }
    for (uint32_t i = 0; i < net->getNumActiveGrouperNodes(); ++i)
    {
        const uint16_t nodeID = net->getActiveGrouperNodeIDs()[i];
        for (uint16_t c = 0; c < net->getNumActiveChildren(nodeID); ++c)
        {
            const uint16_t child = net->getActiveChildNodeID(nodeID, c);
            const NodeDef* childDef = def->getNodeDef(child);
            // Physical children are left to the first loop, which decides by their own definition
            // whether they merge.
            if (!childDef || net->nodeIsPhysical(childDef))
                continue;
            if (task)
            {
                addInput(task, 2 + count, net, ATTRIB_SEMANTIC_TRANSFORM_BUFFER, child);
                addInput(task, 3 + count, net, ATTRIB_SEMANTIC_OUTPUT_MASK, nodeID, child, animSet);
            }
            count += 2;
        }
    }
    return count;
}

} // namespace

Task* nodeNetworkQueueUpdateCharacterController(NodeDef* nodeDef, TaskQueue* queue, Network* net,
                                                Task* dependentTask, TaskParameter* dependentParameter)
{
    const bool override1 = net->getCharacterControllerOverride() == 1;
    // With 3 physical nodes and 1 container the override needs 5 parameters, the output and four
    // inputs. Without it there are 2, the output and the trajectory delta.
    const uint32_t numParams = override1 ? numCollected(net) + 1 : 2;
    Task* task = queue->createTask(TaskNetworkUpdateCharacterControllerID, nodeDef->getNodeID(), numParams,
                                   dependentTask, dependentParameter, true);
    if (!task)
        return nullptr;
    setOutput(task, net, ATTRIB_SEMANTIC_CHARACTER_CONTROLLER_UPDATED);
    if (override1)
        addPrePhysicsInputs(task, 1, net);
    else
        addInput(task, 1, net, ATTRIB_SEMANTIC_TRAJECTORY_DELTA_TRANSFORM, net->getOutputNodeID());
    return task;
}

Task* nodeNetworkQueueUpdatePhysics(NodeDef* nodeDef, TaskQueue* queue, Network* net, Task* dependentTask,
                                    TaskParameter* dependentParameter)
{
    const bool override1 = net->getCharacterControllerOverride() == 1;
    const uint32_t numParams = override1 ? 2 : numCollected(net) + 2;
    Task* task = queue->createTask(TaskNetworkUpdatePhysicsID, nodeDef->getNodeID(), numParams, dependentTask,
                                   dependentParameter, true);
    if (!task)
        return nullptr;
    setOutput(task, net, ATTRIB_SEMANTIC_PHYSICS_UPDATED);
    addInput(task, 1, net, ATTRIB_SEMANTIC_CHARACTER_CONTROLLER_UPDATED, 0);
    // With the override these inputs already hang on the character controller task, which this one
    // waits for through parameter 1.
    if (!override1)
        addPrePhysicsInputs(task, 2, net);
    return task;
}

Task* nodeNetworkQueueUpdateRoot(NodeDef* nodeDef, TaskQueue* queue, Network* net, Task* dependentTask,
                                 TaskParameter* dependentParameter)
{
    const bool override1 = net->getCharacterControllerOverride() == 1;
    Task* task = queue->createTask(TaskNetworkUpdateRootID, nodeDef->getNodeID(), override1 ? 3 : 2, dependentTask,
                                   dependentParameter, true);
    if (!task)
        return nullptr;
    setOutput(task, net, ATTRIB_SEMANTIC_ROOT_UPDATED);
    addInput(task, 1, net, ATTRIB_SEMANTIC_PHYSICS_UPDATED, 0);
    if (override1)
        addInput(task, 2, net, ATTRIB_SEMANTIC_TRAJECTORY_DELTA_TRANSFORM, net->getOutputNodeID());
    return task;
}

Task* nodeNetworkQueueMergePhysicsRigTransformBuffer(NodeDef* nodeDef, TaskQueue* queue, Network* net,
                                                     Task* dependentTask, TaskParameter* dependentParameter)
{
    const uint16_t animSet = net->getNodeBin(0)->m_outputAnimSet;
    // A null task makes this a pure count; createTask needs the size before any parameter can be
    // filled.
    const uint32_t numInputs = walkMergeInputs(net, nullptr, animSet);
    Task* task = queue->createTask(TaskNetworkMergePhysicsRigTransformBuffersID, nodeDef->getNodeID(), numInputs + 2,
                                   dependentTask, dependentParameter);
    if (!task)
        return nullptr;
    TaskParameter* rig = &task->m_params[0];
    // The rig is definition data, so it is marked resolved and bound directly instead of going
    // through addDependency.
    rig->init(ATTRIB_SEMANTIC_RIG, 0, kAnyTarget, TPARAM_FLAG_INPUT | TPARAM_FLAG_RESOLVED, kValidAllFrames, animSet,
              kLifespanPermanent);
    rig->m_attribDataHandle = nodeDef->getAttribDataHandle(ATTRIB_SEMANTIC_RIG, animSet);
    task->m_params[1].init(ATTRIB_SEMANTIC_MERGED_PHYSICS_RIG_TRANSFORM_BUFFER, 0, kAnyTarget, TPARAM_FLAG_OUTPUT,
                           net->getCurrentFrameNo(), kAnySet,
                           net->getPostUpdateAccessLifespan(0, ATTRIB_SEMANTIC_MERGED_PHYSICS_RIG_TRANSFORM_BUFFER, 0));
    walkMergeInputs(net, task, animSet);
    return task;
}

uint16_t nodeNetworkFindGeneratingNodeForSemantic(uint16_t, bool fromParent, uint16_t semantic, NodeDef*,
                                                  Network* net)
{
    // Node 0 itself holds the update time, so this is answered for every caller, including those
    // coming up from a child.
    if (semantic == ATTRIB_SEMANTIC_UPDATE_TIME_POS)
        return 0;
    if (!fromParent)
        return kInvalidNodeID;
    NodeDef* output = net->getNetworkDef()->getNodeDef(net->getOutputNodeID());
    FindGeneratingNodeForSemanticFn find = output->getFindGeneratingNodeFn();
    // The search continues as if node 0 were the output node's parent. An output node without a
    // find function yields no generator.
    return find ? find(0, true, semantic, output, net) : kInvalidNodeID;
}

void nodeNetworkDeleteInstance(const NodeDef*, Network* net, uint16_t)
{
    const NetworkDef* def = net->getNetworkDef();
    // The output node's instances go first, while node 0's own instance still exists.
    Network::deleteNodeInstance(def->getNodeDef(net->getOutputNodeID()), net, 0, 0);
    net->clearNodeInstance(0);
    // No real frame should match this stamp, so the node no longer counts as updated.
    net->getNodeBin(0)->m_lastFrameUpdate = kFrameNever;
}

} // namespace KR
