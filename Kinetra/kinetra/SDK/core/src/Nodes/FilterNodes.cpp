#include "Nodes/FilterNodes.h"

#include "KR/AnimRigDef.h"
#include "KR/AttribDataTypes.h"
#include "KR/AttribSemantics.h"
#include "KR/Manager.h"
#include "KR/Network.h"
#include "KR/NetworkDef.h"
#include "KR/NodeDef.h"
#include "KR/Task.h"
#include "KR/TaskQueue.h"
#include "Nodes/QueueParams.h"
#include "Nodes/TaskParameterAccess.h"
#include "Nodes/WorldTransforms.h"
#include "QMP/DataBuffer.h"

#include <cmath>
#include <cstring>

namespace KR {

namespace {

bool listed(const AttribDataArray* ids, uint32_t channel)
{
    for (uint32_t i = 0; ids && i < ids->m_numValues; ++i)
        if (ids->values<uint32_t>()[i] == channel)
            return true;
    return false;
}

// Clears the listed channels' flags; the full flag goes unless the list is
// empty.
void filterChannels(QMP::DataBuffer* out, const AttribDataArray* ids)
{
    if (!ids || ids->m_numValues == 0)
        return;
    for (uint32_t i = 0; i < ids->m_numValues; ++i)
        if (ids->values<uint32_t>()[i] < out->getLength())
            out->setChannelUnused(ids->values<uint32_t>()[i]);
    out->m_full = 0;
}

} // namespace

void TaskFilterTransforms(Dispatcher::TaskParameters* p)
{
    const QMP::DataBuffer* input = transformBufferOf(inputAttrib<AttribData>(p, 0));
    QMP::DataBuffer* out = copyTransformsToOutput(p, 2, input->getLength(), input);
    filterChannels(out, inputAttrib<AttribDataArray>(p, 1));
}

void TaskFilterTrajectoryDeltaAndTransforms(Dispatcher::TaskParameters* p)
{
    const QMP::DataBuffer* input = transformBufferOf(inputAttrib<AttribData>(p, 1));
    QMP::DataBuffer* out = copyTransformsToOutput(p, 0, input->getLength(), input);
    const auto* ids = inputAttrib<AttribDataArray>(p, 2);
    filterChannels(out, ids);
    const AnimRigDef* rig = rigFromAttrib(inputAttrib<AttribData>(p, 3));
    if (out->getLength() == 0)
        return;
    if ((rig && listed(ids, rig->m_trajectoryBoneIndex)) || !input->isChannelUsed(0))
        out->setChannelUnused(0);
    else
        out->setChannelUsed(0);
}

void TaskFilterTrajectoryDelta(Dispatcher::TaskParameters* p)
{
    auto* out = newFixedOutput<AttribDataTrajectoryDeltaTransform>(p, 0, ATTRIB_TYPE_TRAJECTORY_DELTA_TRANSFORM);
    const auto* input = inputAttrib<AttribDataTrajectoryDeltaTransform>(p, 1);
    const AnimRigDef* rig = rigFromAttrib(inputAttrib<AttribData>(p, 3));
    const bool filtered = !input || input->m_filteredOut ||
                          (rig && listed(inputAttrib<AttribDataArray>(p, 2), rig->m_trajectoryBoneIndex));
    if (filtered)
    {
        out->m_deltaAtt = QMP::Quat::identity();
        out->m_deltaPos = {0.0f, 0.0f, 0.0f, 0.0f};
        out->m_filteredOut = 1;
        return;
    }
    out->m_deltaAtt = input->m_deltaAtt;
    out->m_deltaPos = input->m_deltaPos;
    out->m_filteredOut = 0;
}

namespace {

void applyBindPose(Dispatcher::TaskParameters* p)
{
    const QMP::DataBuffer* input = transformBufferOf(inputAttrib<AttribData>(p, 0));
    QMP::DataBuffer* out = copyTransformsToOutput(p, 2, input->getLength(), input);
    const AnimRigDef* rig = rigFromAttrib(inputAttrib<AttribData>(p, 1));
    if (rig && rig->getBindPose())
        applyBindPoseToAbsentChannels(rig->getBindPose(), out);
}

} // namespace

void TaskApplyBindPoseTransforms(Dispatcher::TaskParameters* p)
{
    applyBindPose(p);
}

void TaskApplyBindPoseTrajectoryDeltaAndTransforms(Dispatcher::TaskParameters* p)
{
    applyBindPose(p);
}

void TaskGetBindPoseTransforms(Dispatcher::TaskParameters* p)
{
    const AnimRigDef* rig = rigFromAttrib(inputAttrib<AttribData>(p, 0));
    const uint32_t bones = rig ? rig->getNumBones() : 0u;
    QMP::DataBuffer* out = transformBufferOf(p->createOutputAttribTransformBuffer(1, bones));
    const AttribDataTransformBuffer* bind = rig ? rig->getBindPose() : nullptr;
    for (uint32_t i = 0; i < bones; ++i)
    {
        if (bind && i < bind->m_transformBuffer->getLength())
        {
            *out->getPosQuatChannelPos(i) = *bind->m_transformBuffer->getPosQuatChannelPos(i);
            *out->getPosQuatChannelQuat(i) = *bind->m_transformBuffer->getPosQuatChannelQuat(i);
        }
        out->setChannelUsed(i);
    }
    out->calculateFullFlag();
}

// ---------------------------------------------------------------------------
// Extract joint info.

float jointInfoAngle(float w)
{
    if (w >= 1.0f)
        return 0.0f;
    if (w <= -1.0f)
        return 3.14159265f;
    const float h = std::fabs(w);
    const float h2 = h * h;
    const float pNum = -2.144008f * h2 + 1.1030071f * h + 1.5070951f;
    const float qDen = -0.153578f * h2 * h2 + 0.28361824f * h2 * h - 0.93152f * h2 - 0.4089766f * h + 1.5071716f;
    float s = pNum / qDen - std::sqrt(1.0f - h2);
    if (w < 0.0f)
        s = -s;
    return 2.0f * (1.5707964f - s);
}

namespace {

enum class Space
{
    Object,
    Local
};

template <Space S, bool JointSelect>
void extractJointInfo(Dispatcher::TaskParameters* p)
{
    const QMP::DataBuffer* input = transformBufferOf(inputAttrib<AttribData>(p, 0));
    QMP::DataBuffer* out = transformBufferOf(p->createOutputAttribTransformBuffer(5, input->getLength()));

    // The pins are made by the first run and stay with the node.
    const uint16_t nodeID = p->m_parameters[5].m_attribAddress.m_owningNodeID;
    auto* position = static_cast<AttribDataVector3*>(p->m_parameters[6].m_attribDataHandle.m_attribData);
    if (!position)
    {
        AttribDataHandle handle;
        position = static_cast<AttribDataVector3*>(
            AttribDataVector3::createZero(handle, *p->m_dispatcher->getPersistentMemoryAllocator()));
        p->m_dispatcher->storeOutputCPAttribute(nodeID, 0, handle);
        p->m_parameters[6].m_attribDataHandle = handle;
    }
    auto* angle = static_cast<AttribDataFloat*>(p->m_parameters[7].m_attribDataHandle.m_attribData);
    if (!angle)
    {
        AttribDataHandle handle;
        angle = static_cast<AttribDataFloat*>(
            AttribDataFloat::createZero(handle, *p->m_dispatcher->getPersistentMemoryAllocator()));
        p->m_dispatcher->storeOutputCPAttribute(nodeID, 1, handle);
        p->m_parameters[7].m_attribDataHandle = handle;
    }

    const AnimRigDef* rig = rigFromAttrib(inputAttrib<AttribData>(p, 4));
    const auto* jointDef = inputAttrib<AttribDataUInt>(p, 1);
    int64_t joint = jointDef ? int64_t(jointDef->m_value) : -1;
    if (JointSelect)
        if (const auto* select = inputAttrib<AttribDataInt>(p, 8))
            if (select->m_value >= 0 && rig && uint32_t(select->m_value) < rig->getNumBones())
                joint = select->m_value;

    if (S == Space::Object)
    {
        if (rig)
            accumulateObjectSpaceTransforms(rig, input, out);
    }
    else
    {
        std::memcpy(static_cast<void*>(out), input, input->m_size);
        out->relocate();
    }

    QMP::Vector3 jointPos{0.0f, 0.0f, 0.0f, 0.0f};
    float angles[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    if (joint >= 0 && joint < int64_t(out->getLength()))
    {
        const uint32_t j = uint32_t(joint);
        if (rig && j < rig->getNumBones() && rig->getParentBoneIndex(j) != -1)
        {
            const QMP::Quat& q = *out->getPosQuatChannelQuat(j);
            angles[0] = jointInfoAngle(q.w);
            const QMP::Vector3 euler = q.toEulerXYZ();
            angles[1] = euler.x;
            angles[2] = euler.y;
            angles[3] = euler.z;
        }
        jointPos = *out->getPosQuatChannelPos(j);
    }
    if (S == Space::Object)
    {
        std::memcpy(static_cast<void*>(out), input, input->m_size);
        out->relocate();
    }

    position->m_value = jointPos;
    const auto* selector = inputAttrib<AttribDataInt>(p, 2);
    const auto* radians = inputAttrib<AttribDataBool>(p, 3);
    const int32_t which = selector ? selector->m_value : 0;
    if (which >= 0 && which <= 3)
        angle->m_value = angles[which] * (radians && (radians->m_value & 1) ? 1.0f : 57.295776f);
}

} // namespace

void TaskPassThroughTransformsExtractJointInfoObjectSpace(Dispatcher::TaskParameters* p)
{
    extractJointInfo<Space::Object, false>(p);
}
void TaskPassThroughTransformsExtractJointInfoLocalSpace(Dispatcher::TaskParameters* p)
{
    extractJointInfo<Space::Local, false>(p);
}
void TaskPassThroughTransformsExtractJointInfoObjectSpaceJointSelect(Dispatcher::TaskParameters* p)
{
    extractJointInfo<Space::Object, true>(p);
}
void TaskPassThroughTransformsExtractJointInfoLocalSpaceJointSelect(Dispatcher::TaskParameters* p)
{
    extractJointInfo<Space::Local, true>(p);
}
void TaskPassThroughTrajectoryDeltaAndTransformsExtractJointInfoObjectSpace(Dispatcher::TaskParameters* p)
{
    extractJointInfo<Space::Object, false>(p);
}
void TaskPassThroughTrajectoryDeltaAndTransformsExtractJointInfoLocalSpace(Dispatcher::TaskParameters* p)
{
    extractJointInfo<Space::Local, false>(p);
}
void TaskPassThroughTrajectoryDeltaAndTransformsExtractJointInfoObjectSpaceJointSelect(Dispatcher::TaskParameters* p)
{
    extractJointInfo<Space::Object, true>(p);
}
void TaskPassThroughTrajectoryDeltaAndTransformsExtractJointInfoLocalSpaceJointSelect(Dispatcher::TaskParameters* p)
{
    extractJointInfo<Space::Local, true>(p);
}

// ---------------------------------------------------------------------------
// Queuing.

namespace {

uint16_t firstChild(const NodeDef* nodeDef, const Network* net)
{
    return net->getActiveChildNodeID(nodeDef->getNodeID(), 0);
}

void rootRigInput(Task* task, Network* net, uint32_t index, uint16_t nodeID)
{
    definitionInput(task, index, net->getNetworkDef(), ATTRIB_SEMANTIC_RIG, nodeAnimSet(net, nodeID));
}

void childInput(Task* task, Network* net, uint32_t index, const NodeDef* nodeDef, uint16_t semantic)
{
    dependentInput(task, net, index, semantic, firstChild(nodeDef, net), kAnyTarget, net->getCurrentFrameNo(),
                   kAnySet);
}

Task* queueFilter(uint32_t taskID, uint16_t semantic, NodeDef* nodeDef, TaskQueue* queue, Network* net,
                  Task* dependentTask, TaskParameter* dependentParameter)
{
    const uint16_t nodeID = nodeDef->getNodeID();
    const uint16_t animSet = nodeAnimSet(net, nodeID);
    Task* task = queue->createTask(taskID, nodeID, taskID == 128 ? 3 : 4, dependentTask, dependentParameter);
    if (!task)
        return nullptr;
    if (taskID == 128)
    {
        childInput(task, net, 0, nodeDef, semantic);
        definitionInput(task, 1, nodeDef, ATTRIB_SEMANTIC_BONE_IDS, animSet);
        frameOutput(task, net, 2, nodeID, semantic, kAnySet);
        return task;
    }
    frameOutput(task, net, 0, nodeID, semantic, kAnySet);
    childInput(task, net, 1, nodeDef, semantic);
    definitionInput(task, 2, nodeDef, ATTRIB_SEMANTIC_BONE_IDS, animSet);
    rootRigInput(task, net, 3, nodeID);
    return task;
}

Task* queueApplyBindPose(uint32_t taskID, uint16_t semantic, NodeDef* nodeDef, TaskQueue* queue, Network* net,
                         Task* dependentTask, TaskParameter* dependentParameter)
{
    const uint16_t nodeID = nodeDef->getNodeID();
    Task* task = queue->createTask(taskID, nodeID, 3, dependentTask, dependentParameter);
    if (!task)
        return nullptr;
    childInput(task, net, 0, nodeDef, semantic);
    rootRigInput(task, net, 1, nodeID);
    frameOutput(task, net, 2, nodeID, semantic, kAnySet);
    return task;
}

void pinParam(Task* task, Network* net, uint32_t index, uint16_t nodeID, uint16_t pin, uint16_t semantic)
{
    TaskParameter* param = &task->m_params[index];
    param->init(semantic, nodeID, pin, TPARAM_FLAG_OUTPUT_CP_PIN, net->getCurrentFrameNo(), kAnySet,
                kLifespanPermanent);
    param->m_attribDataHandle = net->getOutputCPPin(nodeID, pin)->m_attribDataHandle;
}

template <uint32_t TaskID, uint16_t Semantic, bool JointSelect>
Task* queueExtractJointInfo(NodeDef* nodeDef, TaskQueue* queue, Network* net, Task* dependentTask,
                            TaskParameter* dependentParameter)
{
    const uint16_t nodeID = nodeDef->getNodeID();
    const uint16_t animSet = nodeAnimSet(net, nodeID);
    Task* task = queue->createTask(TaskID, nodeID, JointSelect ? 9 : 8, dependentTask, dependentParameter);
    if (!task)
        return nullptr;
    childInput(task, net, 0, nodeDef, Semantic);
    definitionInput(task, 1, nodeDef, ATTRIB_SEMANTIC_CP_UINT, animSet);
    definitionInput(task, 2, nodeDef, ATTRIB_SEMANTIC_CP_INT, animSet);
    definitionInput(task, 3, nodeDef, ATTRIB_SEMANTIC_CP_BOOL, animSet);
    rootRigInput(task, net, 4, nodeID);
    frameOutput(task, net, 5, nodeID, Semantic, kAnySet);
    pinParam(task, net, 6, nodeID, 0, ATTRIB_SEMANTIC_CP_VECTOR3);
    pinParam(task, net, 7, nodeID, 1, ATTRIB_SEMANTIC_CP_FLOAT);
    if (JointSelect)
    {
        TaskParameter* param = &task->m_params[8];
        const InputCPConnection* source =
            nodeDef->getNumInputCPConnections() > 0 ? nodeDef->getInputCPConnection(0) : nullptr;
        if (source && source->m_sourceNodeID != kInvalidNodeID)
        {
            param->init(ATTRIB_SEMANTIC_CP_INT, source->m_sourceNodeID, source->m_sourcePinIndex, kFlagsDefinitionInput,
                        net->getCurrentFrameNo(), kAnySet, kLifespanPermanent);
            param->m_attribDataHandle =
                net->getOutputCPPin(source->m_sourceNodeID, source->m_sourcePinIndex)->m_attribDataHandle;
        }
        else
            param->init(ATTRIB_SEMANTIC_CP_INT, nodeID, kAnyTarget, kFlagsOptionalInput, net->getCurrentFrameNo(),
                        kAnySet, kLifespanPermanent);
    }
    return task;
}

constexpr uint16_t kTB = ATTRIB_SEMANTIC_TRANSFORM_BUFFER;
constexpr uint16_t kTDTB = ATTRIB_SEMANTIC_TRAJECTORY_DELTA_TRANSFORM_BUFFER;

} // namespace

Task* nodeFilterTransformsQueueFilterTransforms(NodeDef* nodeDef, TaskQueue* queue, Network* net, Task* dependentTask,
                                                TaskParameter* dependentParameter)
{
    return queueFilter(128, kTB, nodeDef, queue, net, dependentTask, dependentParameter);
}
Task* nodeFilterTransformsQueueFilterTrajectoryDeltaTransform(NodeDef* nodeDef, TaskQueue* queue, Network* net,
                                                              Task* dependentTask, TaskParameter* dependentParameter)
{
    return queueFilter(129, ATTRIB_SEMANTIC_TRAJECTORY_DELTA_TRANSFORM, nodeDef, queue, net, dependentTask,
                       dependentParameter);
}
Task* nodeFilterTransformsQueueFilterTrajectoryDeltaAndTransforms(NodeDef* nodeDef, TaskQueue* queue, Network* net,
                                                                  Task* dependentTask,
                                                                  TaskParameter* dependentParameter)
{
    return queueFilter(130, kTDTB, nodeDef, queue, net, dependentTask, dependentParameter);
}
Task* nodeApplyBindPoseQueueApplyBindPoseTransforms(NodeDef* nodeDef, TaskQueue* queue, Network* net,
                                                    Task* dependentTask, TaskParameter* dependentParameter)
{
    return queueApplyBindPose(131, kTB, nodeDef, queue, net, dependentTask, dependentParameter);
}
Task* nodeApplyBindPoseQueueApplyBindPoseTrajectoryDeltaAndTransforms(NodeDef* nodeDef, TaskQueue* queue,
                                                                      Network* net, Task* dependentTask,
                                                                      TaskParameter* dependentParameter)
{
    return queueApplyBindPose(132, kTDTB, nodeDef, queue, net, dependentTask, dependentParameter);
}
Task* nodeExtractJointInfoObjectQueueTransforms(NodeDef* nodeDef, TaskQueue* queue, Network* net, Task* dependentTask,
                                                TaskParameter* dependentParameter)
{
    return queueExtractJointInfo<192, kTB, false>(nodeDef, queue, net, dependentTask, dependentParameter);
}
Task* nodeExtractJointInfoLocalQueueTransforms(NodeDef* nodeDef, TaskQueue* queue, Network* net, Task* dependentTask,
                                               TaskParameter* dependentParameter)
{
    return queueExtractJointInfo<193, kTB, false>(nodeDef, queue, net, dependentTask, dependentParameter);
}
Task* nodeExtractJointInfoObjectJointSelectQueueTransforms(NodeDef* nodeDef, TaskQueue* queue, Network* net,
                                                           Task* dependentTask, TaskParameter* dependentParameter)
{
    return queueExtractJointInfo<194, kTB, true>(nodeDef, queue, net, dependentTask, dependentParameter);
}
Task* nodeExtractJointInfoLocalJointSelectQueueTransforms(NodeDef* nodeDef, TaskQueue* queue, Network* net,
                                                          Task* dependentTask, TaskParameter* dependentParameter)
{
    return queueExtractJointInfo<195, kTB, true>(nodeDef, queue, net, dependentTask, dependentParameter);
}
Task* nodeExtractJointInfoObjectQueueTrajectoryDeltaAndTransforms(NodeDef* nodeDef, TaskQueue* queue, Network* net,
                                                                  Task* dependentTask,
                                                                  TaskParameter* dependentParameter)
{
    return queueExtractJointInfo<196, kTDTB, false>(nodeDef, queue, net, dependentTask, dependentParameter);
}
Task* nodeExtractJointInfoLocalQueueTrajectoryDeltaAndTransforms(NodeDef* nodeDef, TaskQueue* queue, Network* net,
                                                                 Task* dependentTask,
                                                                 TaskParameter* dependentParameter)
{
    return queueExtractJointInfo<197, kTDTB, false>(nodeDef, queue, net, dependentTask, dependentParameter);
}
Task* nodeExtractJointInfoObjectJointSelectQueueTrajectoryDeltaAndTransforms(NodeDef* nodeDef, TaskQueue* queue,
                                                                             Network* net, Task* dependentTask,
                                                                             TaskParameter* dependentParameter)
{
    return queueExtractJointInfo<198, kTDTB, true>(nodeDef, queue, net, dependentTask, dependentParameter);
}
Task* nodeExtractJointInfoLocalJointSelectQueueTrajectoryDeltaAndTransforms(NodeDef* nodeDef, TaskQueue* queue,
                                                                            Network* net, Task* dependentTask,
                                                                            TaskParameter* dependentParameter)
{
    return queueExtractJointInfo<199, kTDTB, true>(nodeDef, queue, net, dependentTask, dependentParameter);
}

uint16_t nodeExtractJointInfoJointSelectUpdateConnections(NodeDef* nodeDef, Network* net)
{
    const uint16_t nodeID = nodeDef->getNodeID();
    if (nodeDef->getNumInputCPConnections() > 0)
    {
        const InputCPConnection* source = nodeDef->getInputCPConnection(0);
        if (source->m_sourceNodeID != kInvalidNodeID)
            net->updateOutputCPAttribute(source->m_sourceNodeID, source->m_sourcePinIndex);
    }
    const uint16_t child = net->getActiveChildNodeID(nodeID, 0);
    if (child != kInvalidNodeID)
        net->updateNodeInstanceConnections(child, net->getNodeBin(nodeID)->m_outputAnimSet);
    return nodeID;
}

} // namespace KR
