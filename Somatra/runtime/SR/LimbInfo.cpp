#include "SR/LimbInfo.h"

#include "KR/AnimRigDef.h"
#include "KR/AttribDataTypes.h"
#include "KR/AttribSemantics.h"
#include "KR/Network.h"
#include "KR/NetworkDef.h"
#include "KR/NodeDef.h"
#include "KR/Task.h"
#include "KR/TaskQueue.h"
#include "Nodes/QueueParams.h"
#include "Nodes/TaskParameterAccess.h"
#include "Nodes/WorldTransforms.h"
#include "QMP/Assert.h"
#include "QMP/DataBuffer.h"

#include <cmath>
#include <cstring>

namespace SR {

namespace {

constexpr float kRadiansToDegrees = 57.295776f;
constexpr uint32_t kNumParams = 9;
constexpr uint32_t kFlagsBound = KR::TPARAM_FLAG_INPUT | KR::TPARAM_FLAG_RESOLVED;

// The pin attribute of parameter `index`: made once from the persistent
// allocator and stored on the node's output pin the parameter names (its
// target field), so later frames write straight into the pin.
KR::AttribDataVector3* pinOutput(KR::Dispatcher::TaskParameters* p, uint32_t index)
{
    KR::TaskParameter& param = p->m_parameters[index];
    if (param.m_attribDataHandle.m_attribData)
        return static_cast<KR::AttribDataVector3*>(param.m_attribDataHandle.m_attribData);
    KR::AttribDataHandle handle;
    KR::AttribDataVector3::createZero(handle, *p->m_dispatcher->getPersistentMemoryAllocator());
    QMP_ASSERT(handle.m_attribData, "out of memory for a limb-info pin");
    param.m_attribDataHandle = handle;
    const uint16_t node = param.m_attribAddress.m_owningNodeID;
    const uint16_t pin = param.m_attribAddress.m_targetNodeID;
    // Only a pin the node has can take it; otherwise the task keeps it alone.
    const KR::TaskQueue* queue = p->m_dispatcher->getTaskQueue();
    const KR::Network* net = queue ? queue->getNetwork() : nullptr;
    const KR::NodeDef* def = net ? net->getNetworkDef()->getNodeDef(node) : nullptr;
    if (def && pin < def->getNumOutputCPPins())
        p->m_dispatcher->storeOutputCPAttribute(node, pin, handle);
    return static_cast<KR::AttribDataVector3*>(handle.m_attribData);
}

QMP::Vector3 rotationVector(const QMP::Quat& q)
{
    const float s = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z);
    if (s < 1.1920929e-7f || std::fabs(q.w) >= 1.0f)
        return {0.0f, 0.0f, 0.0f};
    // The shorter way round: a negative w measures the same rotation.
    const double angle = q.w >= 0.0f ? 2.0 * std::atan2(double(s), double(q.w))
                                     : -2.0 * std::atan2(double(s), double(-q.w));
    const float k = float(angle) / s;
    return {q.x * k, q.y * k, q.z * k};
}

// v turned by the inverse of the unit quaternion r.
QMP::Vector3 rotateByInverse(const QMP::Quat& r, const QMP::Vector3& v)
{
    const float dot = r.x * v.x + r.y * v.y + r.z * v.z;
    const float cx = r.y * v.z - r.z * v.y;
    const float cy = r.z * v.x - r.x * v.z;
    const float cz = r.x * v.y - r.y * v.x;
    const float a = 2.0f * r.w * r.w - 1.0f;
    return {a * v.x + 2.0f * dot * r.x - 2.0f * r.w * cx, a * v.y + 2.0f * dot * r.y - 2.0f * r.w * cy,
            a * v.z + 2.0f * dot * r.z - 2.0f * r.w * cz};
}

template <typename T>
T valueOf(KR::Dispatcher::TaskParameters* p, uint32_t index, T fallback)
{
    const KR::AttribData* attrib = KR::inputAttrib<KR::AttribData>(p, index);
    if (!attrib)
        return fallback;
    T value;
    std::memcpy(&value, attrib->bytes() + sizeof(KR::AttribData), sizeof(T));
    return value;
}

} // namespace

void updateLimbInfo(KR::Dispatcher::TaskParameters* p, uint16_t)
{
    const KR::AttribData* rigAttrib = KR::inputAttrib<KR::AttribData>(p, 4);
    const KR::AnimRigDef* rig = rigAttrib ? KR::rigFromAttrib(rigAttrib) : nullptr;
    // A missing input pose reads as the rig's bind pose.
    const QMP::DataBuffer* input = KR::transformBufferOf(KR::inputAttrib<KR::AttribData>(p, 0));
    if (!input && rig && rig->getBindPose())
        input = rig->getBindPose()->m_transformBuffer.get();
    const uint32_t channels = input ? input->getLength() : 0u;
    QMP::DataBuffer* output = KR::transformBufferOf(p->createOutputAttribTransformBuffer(5, channels));
    KR::AttribDataVector3* position = pinOutput(p, 6);
    KR::AttribDataVector3* orientation = pinOutput(p, 7);

    QMP::Quat q = QMP::Quat::identity();
    if (input && output)
    {
        if (rig)
            KR::fillTransformsFromBindPose(rig, input, output);
        const uint32_t joint = valueOf<uint32_t>(p, 1, 0u);
        if (joint < output->getLength())
        {
            if (rig && joint < rig->getNumBones() && rig->getParentBoneIndex(joint) != -1)
                q = *output->getPosQuatChannelQuat(joint);
            const QMP::Vector3 at = *output->getPosQuatChannelPos(joint);
            position->m_value = {at.x, at.y, at.z, 0.0f};
        }
    }

    QMP::Vector3 v = valueOf<int32_t>(p, 2, 0) == kLimbInfoEulerXYZ ? q.toEulerXYZ() : rotationVector(q);
    if ((valueOf<uint8_t>(p, 3, 0) & 1u) == 0)
        v = {v.x * kRadiansToDegrees, v.y * kRadiansToDegrees, v.z * kRadiansToDegrees};
    v = rotateByInverse(valueOf<QMP::Quat>(p, 8, QMP::Quat::identity()), v);
    orientation->m_value = {v.x, v.y, v.z, 0.0f};

    // The node's pose is its input's; the accumulated one only served the
    // measurement.
    if (input && output && output->m_size >= input->m_size)
    {
        std::memcpy(static_cast<void*>(output), input, input->m_size);
        output->relocate();
    }
}

void TaskLimbInfoUpdateTrajectoryDeltaAndTransforms(KR::Dispatcher::TaskParameters* p)
{
    updateLimbInfo(p, KR::ATTRIB_SEMANTIC_TRAJECTORY_DELTA_TRANSFORM_BUFFER);
}

void TaskLimbInfoUpdateTransforms(KR::Dispatcher::TaskParameters* p)
{
    updateLimbInfo(p, KR::ATTRIB_SEMANTIC_TRANSFORM_BUFFER);
}

namespace {

void pinParam(KR::Task* task, KR::Network* net, uint32_t index, uint16_t nodeID, uint16_t pin)
{
    KR::TaskParameter* param = &task->m_params[index];
    param->init(KR::ATTRIB_SEMANTIC_CP_VECTOR3, nodeID, pin, KR::TPARAM_FLAG_OUTPUT_CP_PIN, KR::kValidAllFrames,
                KR::kAnySet, KR::kLifespanPermanent);
    const KR::NodeDef* def = net->getNetworkDef()->getNodeDef(nodeID);
    if (pin < def->getNumOutputCPPins())
        param->m_attribDataHandle = net->getOutputCPPin(nodeID, pin)->m_attribDataHandle;
}

void setupParam(KR::Task* task, uint32_t index, const KR::NodeDef* owner, uint16_t semantic, uint16_t animSet)
{
    KR::TaskParameter* param = &task->m_params[index];
    param->init(semantic, owner->getNodeID(), KR::kAnyTarget, kFlagsBound, KR::kValidAllFrames, animSet,
                KR::kLifespanPermanent);
    param->m_attribDataHandle = owner->getAttribDataHandle(semantic, animSet);
}

KR::Task* queueLimbInfo(uint32_t taskID, uint16_t semantic, KR::NodeDef* nodeDef, KR::TaskQueue* queue,
                        KR::Network* net, KR::Task* dependentTask, KR::TaskParameter* dependentParameter)
{
    const uint16_t nodeID = nodeDef->getNodeID();
    KR::Task* task = queue->createTask(taskID, nodeID, kNumParams, dependentTask, dependentParameter);
    if (!task)
        return nullptr;
    task->m_flags = 1;
    const uint16_t animSet = KR::nodeAnimSet(net, nodeID);
    const uint16_t child =
        net->getNumActiveChildren(nodeID) > 0 ? net->getActiveChildNodeID(nodeID, 0) : KR::kInvalidNodeID;
    if (child != KR::kInvalidNodeID)
        KR::dependentInput(task, net, 0, semantic, child, KR::kAnyTarget, net->getCurrentFrameNo(), KR::kAnySet);
    else
        task->m_params[0].init(semantic, KR::kInvalidNodeID, KR::kAnyTarget,
                               kFlagsBound | KR::TPARAM_FLAG_OPTIONAL, net->getCurrentFrameNo(), KR::kAnySet, 0);
    setupParam(task, 1, nodeDef, KR::ATTRIB_SEMANTIC_CP_UINT, animSet);
    setupParam(task, 2, nodeDef, KR::ATTRIB_SEMANTIC_CP_INT, 0);
    setupParam(task, 3, nodeDef, KR::ATTRIB_SEMANTIC_CP_BOOL, 0);
    setupParam(task, 4, net->getNetworkDef()->getNodeDef(0), KR::ATTRIB_SEMANTIC_RIG, animSet);
    KR::frameOutput(task, net, 5, nodeID, semantic, KR::kAnySet);
    pinParam(task, net, 6, nodeID, 0);
    pinParam(task, net, 7, nodeID, 1);
    setupParam(task, 8, nodeDef, KR::ATTRIB_SEMANTIC_CP_VECTOR4, animSet);
    return task;
}

} // namespace

KR::Task* nodeLimbInfoQueueTransforms(KR::NodeDef* nodeDef, KR::TaskQueue* queue, KR::Network* net,
                                      KR::Task* dependentTask, KR::TaskParameter* dependentParameter)
{
    return queueLimbInfo(kTaskLimbInfoUpdateTransforms, KR::ATTRIB_SEMANTIC_TRANSFORM_BUFFER, nodeDef, queue, net,
                         dependentTask, dependentParameter);
}

KR::Task* nodeLimbInfoQueueTrajectoryDeltaAndTransforms(KR::NodeDef* nodeDef, KR::TaskQueue* queue,
                                                        KR::Network* net, KR::Task* dependentTask,
                                                        KR::TaskParameter* dependentParameter)
{
    return queueLimbInfo(kTaskLimbInfoUpdateTrajectoryDeltaAndTransforms,
                         KR::ATTRIB_SEMANTIC_TRAJECTORY_DELTA_TRANSFORM_BUFFER, nodeDef, queue, net, dependentTask,
                         dependentParameter);
}

} // namespace SR
