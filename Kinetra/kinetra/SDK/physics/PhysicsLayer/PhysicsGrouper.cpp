#include "PhysicsLayer/PhysicsGrouper.h"

#include "KR/AnimRigDef.h"
#include "KR/AttribDataTypes.h"
#include "KR/AttribSemantics.h"
#include "KR/CharacterController.h"
#include "KR/Network.h"
#include "KR/NetworkDef.h"
#include "KR/NodeDef.h"
#include "KR/Task.h"
#include "KR/TaskQueue.h"
#include "Nodes/QueueParams.h"
#include "Nodes/TaskParameterAccess.h"
#include "PhysicsLayer/AnimToPhysicsMap.h"
#include "PhysicsLayer/PhysicsLayer.h"
#include "PhysicsLayer/PhysicsNodeShared.h"
#include "PhysicsLayer/PhysicsRig.h"
#include "PhysicsLayer/PhysicsScene.h"
#include "QMP/Assert.h"
#include "QMP/DataBuffer.h"

namespace KR {

namespace {

constexpr uint32_t kTaskMerge = 152;
constexpr uint32_t kTaskPrePhysics = 153;
constexpr uint32_t kTaskTrajectory = 154;
constexpr uint32_t kTaskMaskBase = 155;
constexpr uint32_t kTaskMaskOverride = 156;

constexpr uint32_t kDefTieBreak = 16;         // grouper definition: base wins ties
constexpr uint32_t kPhysicsDefRootControl = 24; // physics node definition
constexpr float kPullStrength = 10.0f;
constexpr int32_t kOverrideLevelPulled = 2;

// The assignment table's child for channel i. Channels beyond the table, and
// entries naming neither child, belong to the base child.
uint32_t assignedChild(const AttribDataArray* table, uint32_t i)
{
    if (!table || i >= table->m_numValues)
        return 0;
    return table->values<uint32_t>()[i] == 1 ? 1u : 0u;
}

bool hasTable(const AttribDataArray* table)
{
    return table && table->m_numValues > 0;
}

uint32_t channelsOf(const AttribData* rigAttrib)
{
    const AnimRigDef* rig = rigFromAttrib(rigAttrib);
    return rig ? rig->getNumBones() : 0u;
}

uint32_t counted(uint32_t priority)
{
    return priority == 0 ? 2u : priority;
}

uint16_t child(const Network* net, uint16_t nodeID, uint16_t index)
{
    return index < net->getNumActiveChildren(nodeID) ? net->getActiveChildNodeID(nodeID, index) : kInvalidNodeID;
}

bool baseWinsTies(const Network* net, uint16_t grouperID)
{
    const NodeDef* def = net->getNetworkDef()->getNodeDef(grouperID);
    const AttribData* attrib = def ? def->getAttribData(ATTRIB_SEMANTIC_NODE_SPECIFIC_DEF, 0) : nullptr;
    return attrib && readFlag(attrib, kDefTieBreak);
}

void makeMask(Dispatcher::TaskParameters* p, uint32_t side)
{
    const uint32_t channels = channelsOf(inputAttrib<AttribData>(p, 0));
    const auto* table = inputAttrib<AttribDataArray>(p, 1);
    const auto* parentMask = inputAttrib<AttribDataArray>(p, 2);
    AttribDataHandle handle;
    auto* out = static_cast<AttribDataArray*>(AttribDataBoolArray::create(handle, *p->getOutputAllocator(3), channels));
    QMP_ASSERT(out, "out of memory for a grouper output mask");
    p->registerOutput(3, handle);
    // Counted from the record's start: resolved from the offset field's own
    // address, the pointer is taken by GCC for one into that 4-byte field,
    // and every write past its end is reported.
    uint8_t* values = reinterpret_cast<uint8_t*>(out) + out->m_values.offsetFrom(out);
    for (uint32_t i = 0; i < channels; ++i)
    {
        if (!hasTable(table))
        {
            values[i] = side == 0 ? 1 : 0;
            continue;
        }
        const bool parentWants =
            !parentMask || (i < parentMask->m_numValues && parentMask->values<uint8_t>()[i] != 0);
        values[i] = assignedChild(table, i) == side && parentWants ? 1 : 0;
    }
}

} // namespace

// ---------------------------------------------------------------------------
// Tasks.

void TaskPhysicsGrouperUpdateTransforms(Dispatcher::TaskParameters* p)
{
    const uint32_t channels = channelsOf(inputAttrib<AttribData>(p, 0));
    const auto* table = inputAttrib<AttribDataArray>(p, 2);
    const QMP::DataBuffer* base = transformBufferOf(inputAttrib<AttribData>(p, 3));
    const QMP::DataBuffer* over = transformBufferOf(inputAttrib<AttribData>(p, 4));
    QMP::DataBuffer* out = copyTransformsToOutput(p, 1, channels, base);
    if (!out || !base)
        return;
    if (!hasTable(table))
    {
        if (base->getLength() != channels)
            for (uint32_t i = 0; i < channels && i < base->getLength(); ++i)
            {
                *out->getPosQuatChannelPos(i) = *base->getPosQuatChannelPos(i);
                *out->getPosQuatChannelQuat(i) = *base->getPosQuatChannelQuat(i);
                if (base->isChannelUsed(i))
                    out->setChannelUsed(i);
            }
        out->calculateFullFlag();
        return;
    }
    // Every index is bounded by all three poses: a table or a child pose that
    // does not match the rig cannot reach outside a buffer.
    for (uint32_t i = 0; i < base->getLength() && i < channels; ++i)
    {
        const QMP::DataBuffer* from = assignedChild(table, i) == 1 ? over : base;
        if (!from || i >= from->getLength())
        {
            out->setChannelUnused(i);
            continue;
        }
        *out->getPosQuatChannelPos(i) = *from->getPosQuatChannelPos(i);
        *out->getPosQuatChannelQuat(i) = *from->getPosQuatChannelQuat(i);
        if (from->isChannelUsed(i))
            out->setChannelUsed(i);
        else
            out->setChannelUnused(i);
    }
    out->calculateFullFlag();
}

void TaskPhysicsGrouperUpdateTrajectory(Dispatcher::TaskParameters* p)
{
    const auto* in = inputAttrib<AttribDataTrajectoryDeltaTransform>(p, 0);
    auto* out = newFixedOutput<AttribDataTrajectoryDeltaTransform>(p, 1, ATTRIB_TYPE_TRAJECTORY_DELTA_TRANSFORM);
    if (!in)
    {
        out->m_deltaAtt = QMP::Quat::identity();
        out->m_deltaPos = QMP::Vector3(0, 0, 0, 0);
        out->m_filteredOut = 1;
        return;
    }
    out->m_deltaAtt = in->m_deltaAtt;
    out->m_deltaPos = in->m_deltaPos;
    out->m_filteredOut = in->m_filteredOut;
}

void TaskPhysicsGrouperGetOutputMaskBase(Dispatcher::TaskParameters* p)
{
    makeMask(p, 0);
}

void TaskPhysicsGrouperGetOutputMaskOverride(Dispatcher::TaskParameters* p)
{
    makeMask(p, 1);
}

void TaskPhysicsGrouperUpdateTransformsPrePhysics(Dispatcher::TaskParameters* p)
{
    const auto* rigAttrib = inputAttrib<AttribDataPhysicsRig>(p, 0);
    PhysicsRig* rig = rigAttrib ? rigAttrib->m_rig : nullptr;
    const auto* cc = inputAttrib<AttribDataCharacterController>(p, 1);
    AttribDataHandle marker;
    AttribDataBool::createTrue(marker, *p->getOutputAllocator(2));
    QMP_ASSERT(marker.m_attribData, "out of memory for the pre-physics marker");
    p->registerOutput(2, marker);

    const auto* state = inputAttrib<AttribDataPhysicsGrouperState>(p, 3);
    if (!state || !(state->m_flags[0] || state->m_flags[1]) || !rig || !rig->getDef())
        return;
    const AttribData* mapAttrib = inputAttrib<AttribData>(p, 4);
    const AnimToPhysicsMap* map =
        mapAttrib ? static_cast<const AttribDataAnimToPhysicsMap*>(mapAttrib)->getMap() : rig->getAnimToPhysicsMap();
    const QMP::DataBuffer* merged = transformBufferOf(inputAttrib<AttribData>(p, 5));
    if (!merged)
        return;
    const float h = rig->getScene() ? rig->getScene()->getNextPhysicsTimeStep() : 1.0f;
    const QMP::Matrix34 world = cc ? cc->m_worldRootTransform : QMP::Matrix34::identity();
    uint32_t next = 7;
    for (uint32_t side = 0; side < 2; ++side)
    {
        if (!state->m_flags[side])
            continue;
        const auto* mask = inputAttrib<AttribDataArray>(p, next++);
        const PhysicsRig::PartChooser chooser{map, mask ? mask->values<uint8_t>() : nullptr};
        rig->moveToTargetsKinematically(merged, nullptr, world, nullptr, false, kPullStrength, false, h, chooser);
    }
}

// ---------------------------------------------------------------------------
// Priorities.

uint32_t chooseTrajectoryChild(const Network* net, uint16_t grouperID)
{
    const uint16_t base = child(net, grouperID, 0);
    const uint16_t over = child(net, grouperID, 1);
    if (over == kInvalidNodeID)
        return 0;
    if (base == kInvalidNodeID)
        return 1;
    const uint32_t b = counted(getTrajectoryPriority(net, base));
    const uint32_t o = counted(getTrajectoryPriority(net, over));
    if (b != o)
        return b > o ? 0u : 1u;
    return baseWinsTies(net, grouperID) ? 0u : 1u;
}

uint32_t getTrajectoryPriority(const Network* net, uint16_t nodeID)
{
    const NodeDef* def = net->getNetworkDef()->getNodeDef(nodeID);
    if (!def)
        return 0;
    if (def->hasNodeFlag(NODE_FLAG_SPECIAL_PHYSICAL))
        return 1;
    if (def->hasNodeFlag(NODE_FLAG_IS_PHYSICAL))
    {
        const AttribData* attrib = def->getAttribData(ATTRIB_SEMANTIC_NODE_SPECIFIC_DEF, 0);
        return attrib ? readField<uint32_t>(attrib, kPhysicsDefRootControl) : 0u;
    }
    if (def->hasNodeFlag(NODE_FLAG_CONTAINS_PHYSICAL) && net->getNumActiveChildren(nodeID) >= 2)
    {
        const uint32_t side = chooseTrajectoryChild(net, nodeID);
        return counted(getTrajectoryPriority(net, child(net, nodeID, uint16_t(side))));
    }
    uint32_t best = 0;
    for (uint16_t i = 0; i < net->getNumActiveChildren(nodeID) && best < 2; ++i)
    {
        const uint32_t priority = getTrajectoryPriority(net, net->getActiveChildNodeID(nodeID, i));
        best = priority > best ? priority : best;
    }
    return best;
}

// ---------------------------------------------------------------------------
// Queuing.

Task* nodePhysicsGrouperQueueUpdateTransforms(NodeDef* nodeDef, TaskQueue* queue, Network* net, Task* dependentTask,
                                              TaskParameter* dependentParameter)
{
    const uint16_t nodeID = nodeDef->getNodeID();
    Task* task = queue->createTask(kTaskMerge, nodeID, 5, dependentTask, dependentParameter);
    if (!task)
        return nullptr;
    const uint16_t animSet = nodeAnimSet(net, nodeID);
    const uint32_t frame = net->getCurrentFrameNo();
    definitionInput(task, 0, net->getNetworkDef()->getNodeDef(0), ATTRIB_SEMANTIC_RIG, animSet);
    frameOutput(task, net, 1, nodeID, ATTRIB_SEMANTIC_TRANSFORM_BUFFER, kAnySet);
    definitionInput(task, 2, nodeDef, ATTRIB_SEMANTIC_NODE_SPECIFIC_DEF_ANIM_SET, animSet);
    dependentInput(task, net, 3, ATTRIB_SEMANTIC_TRANSFORM_BUFFER, child(net, nodeID, 0), kAnyTarget, frame, kAnySet);
    dependentInput(task, net, 4, ATTRIB_SEMANTIC_TRANSFORM_BUFFER, child(net, nodeID, 1), kAnyTarget, frame, kAnySet);
    return task;
}

Task* nodePhysicsGrouperQueueUpdateTrajectory(NodeDef* nodeDef, TaskQueue* queue, Network* net, Task* dependentTask,
                                              TaskParameter* dependentParameter)
{
    const uint16_t nodeID = nodeDef->getNodeID();
    Task* task = queue->createTask(kTaskTrajectory, nodeID, 2, dependentTask, dependentParameter);
    if (!task)
        return nullptr;
    const uint16_t chosen = child(net, nodeID, uint16_t(chooseTrajectoryChild(net, nodeID)));
    dependentInput(task, net, 0, ATTRIB_SEMANTIC_TRAJECTORY_DELTA_TRANSFORM, chosen, kAnyTarget,
                   net->getCurrentFrameNo(), kAnySet);
    frameOutput(task, net, 1, nodeID, ATTRIB_SEMANTIC_TRAJECTORY_DELTA_TRANSFORM, kAnySet);
    return task;
}

Task* nodePhysicsGrouperQueueGetOutputMask(NodeDef* nodeDef, TaskQueue* queue, Network* net, Task* dependentTask,
                                           TaskParameter* dependentParameter)
{
    const uint16_t nodeID = nodeDef->getNodeID();
    const uint16_t target = dependentParameter->m_attribAddress.m_targetNodeID;
    const bool base = target == child(net, nodeID, 0);
    Task* task = queue->createTask(base ? kTaskMaskBase : kTaskMaskOverride, nodeID, 4, dependentTask,
                                   dependentParameter);
    if (!task)
        return nullptr;
    const uint16_t animSet = nodeAnimSet(net, nodeID);
    const uint32_t frame = net->getCurrentFrameNo();
    definitionInput(task, 0, net->getNetworkDef()->getNodeDef(0), ATTRIB_SEMANTIC_RIG, animSet);
    definitionInput(task, 1, nodeDef, ATTRIB_SEMANTIC_NODE_SPECIFIC_DEF_ANIM_SET, animSet);
    dependentInput(task, net, 2, ATTRIB_SEMANTIC_OUTPUT_MASK, net->getActiveParentNodeID(nodeID), nodeID, frame,
                   kAnySet);
    task->m_params[3].init(ATTRIB_SEMANTIC_OUTPUT_MASK, nodeID, target, TPARAM_FLAG_OUTPUT, frame, kAnySet,
                           net->getPostUpdateAccessLifespan(nodeID, ATTRIB_SEMANTIC_OUTPUT_MASK, 0));
    return task;
}

Task* nodePhysicsGrouperQueueUpdateTransformsPrePhysics(NodeDef* nodeDef, TaskQueue* queue, Network* net,
                                                        Task* dependentTask, TaskParameter* dependentParameter)
{
    const uint16_t nodeID = nodeDef->getNodeID();
    NodeBinEntry* entry =
        net->getAttribDataNodeBinEntry(ATTRIB_SEMANTIC_NODE_SPECIFIC_STATE, nodeID, kAnyTarget, kAnyFrame, kAnySet);
    AttribDataPhysicsGrouperState* state = nullptr;
    if (entry)
        state = static_cast<AttribDataPhysicsGrouperState*>(entry->m_attribDataHandle.m_attribData);
    else
    {
        AttribDataHandle handle;
        state = static_cast<AttribDataPhysicsGrouperState*>(
            AttribDataPhysicsGrouperState::create(handle, *net->getPersistentMemoryAllocator()));
        QMP_ASSERT(state, "out of memory for a grouper state");
        net->addAttribData({nodeID, kAnyTarget, ATTRIB_SEMANTIC_NODE_SPECIFIC_STATE, kAnySet, kValidAllFrames}, handle,
                           kLifespanPermanent);
    }
    const PhysicsRig* rig = getPhysicsRig(net);
    const bool inUse = rig && rig->getRefCount() > 0;
    for (uint16_t side = 0; side < 2; ++side)
    {
        const uint16_t c = child(net, nodeID, side);
        const NodeDef* childDef = c == kInvalidNodeID ? nullptr : net->getNetworkDef()->getNodeDef(c);
        state->m_flags[side] = inUse && childDef && !net->nodeIsPhysical(childDef) ? 1 : 0;
    }
    const bool any = state->m_flags[0] || state->m_flags[1];
    const uint32_t numParams = 5 + (any ? 2 : 0) + state->m_flags[0] + state->m_flags[1];
    Task* task = queue->createTask(kTaskPrePhysics, nodeID, numParams, dependentTask, dependentParameter);
    if (!task)
        return nullptr;
    const uint16_t animSet = nodeAnimSet(net, nodeID);
    const uint32_t frame = net->getCurrentFrameNo();
    binInput(task, net, 0, ATTRIB_SEMANTIC_PHYSICS_RIG, 0);
    binInput(task, net, 1, ATTRIB_SEMANTIC_CHARACTER_CONTROLLER, 0);
    frameOutput(task, net, 2, nodeID, ATTRIB_SEMANTIC_PRE_PHYSICS_TRANSFORMS, kAnySet);
    binInput(task, net, 3, ATTRIB_SEMANTIC_NODE_SPECIFIC_STATE, nodeID);
    definitionInput(task, 4, net->getNetworkDef()->getNodeDef(0), ATTRIB_SEMANTIC_ANIM_TO_PHYSICS_MAP, animSet);
    uint32_t next = 5;
    if (any)
    {
        dependentInput(task, net, next++, ATTRIB_SEMANTIC_MERGED_PHYSICS_RIG_TRANSFORM_BUFFER, 0, kAnyTarget, frame,
                       kAnySet);
        dependentInput(task, net, next++, ATTRIB_SEMANTIC_CHARACTER_CONTROLLER_UPDATED, 0, kAnyTarget, frame, kAnySet);
    }
    for (uint16_t side = 0; side < 2; ++side)
        if (state->m_flags[side])
            dependentInput(task, net, next++, ATTRIB_SEMANTIC_OUTPUT_MASK, nodeID, child(net, nodeID, side), frame,
                           kAnySet);
    return task;
}

uint16_t nodePhysicsGrouperFindGeneratingNodeForSemantic(uint16_t, bool fromParent, uint16_t semantic,
                                                         NodeDef* nodeDef, Network* net)
{
    const uint16_t nodeID = nodeDef->getNodeID();
    if (semantic == ATTRIB_SEMANTIC_TRANSFORM_BUFFER || semantic == ATTRIB_SEMANTIC_TRAJECTORY_DELTA_TRANSFORM ||
        semantic == ATTRIB_SEMANTIC_OUTPUT_MASK)
        return nodeID;
    if (fromParent)
    {
        if (net->getNumActiveChildren(nodeID) == 0)
            return kInvalidNodeID;
        const uint16_t c = child(net, nodeID, nodeDef->getPassThroughChildIndex());
        NodeDef* childDef = c == kInvalidNodeID ? nullptr : net->getNetworkDef()->getNodeDef(c);
        FindGeneratingNodeForSemanticFn find = childDef ? childDef->getFindGeneratingNodeFn() : nullptr;
        return find ? find(nodeID, true, semantic, childDef, net) : kInvalidNodeID;
    }
    const uint16_t parent = net->getActiveParentNodeID(nodeID);
    NodeDef* parentDef = parent == kInvalidNodeID ? nullptr : net->getNetworkDef()->getNodeDef(parent);
    FindGeneratingNodeForSemanticFn find = parentDef ? parentDef->getFindGeneratingNodeFn() : nullptr;
    return find ? find(nodeID, false, semantic, parentDef, net) : kInvalidNodeID;
}

uint16_t nodePhysicsGrouperUpdateConnections(NodeDef* nodeDef, Network* net)
{
    const uint16_t nodeID = nodeDef->getNodeID();
    const uint16_t animSet = nodeAnimSet(net, nodeID);
    bool allPhysical = true;
    for (uint16_t i = 0; i < net->getNumActiveChildren(nodeID); ++i)
    {
        const uint16_t c = net->getActiveChildNodeID(nodeID, i);
        net->updateNodeInstanceConnections(c, animSet);
        const NodeDef* childDef = net->getNetworkDef()->getNodeDef(c);
        allPhysical = allPhysical && childDef && net->nodeIsPhysical(childDef);
    }
    const PhysicsRig* rig = getPhysicsRig(net);
    if (rig && rig->getRefCount() > 0 && !allPhysical)
        net->setCharacterControllerOverride(kOverrideLevelPulled);
    return nodeID;
}

} // namespace KR
