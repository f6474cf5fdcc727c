#include "IKNodes/NodeTwoBoneIK.h"

#include "KR/AttribDataTypes.h"
#include "KR/AttribSemantics.h"
#include "KR/Network.h"
#include "KR/NetworkDef.h"
#include "KR/NodeDef.h"
#include "KR/Task.h"
#include "KR/TaskQueue.h"
#include "Nodes/TaskParameterAccess.h"
#include "QMP/Assert.h"

namespace KR {

using iknodes::PosQuat;

namespace {

constexpr uint32_t kTaskTransforms = 58;
constexpr uint32_t kTaskTrajectoryDeltaAndTransforms = 59;
constexpr uint32_t kTaskSetup = 60;

template <typename T>
bool locateFixed(AttribData* attrib, uint32_t size)
{
    return size >= sizeof(T) && AttribData::locate(attrib, size);
}

} // namespace

bool AttribDataTwoBoneIKSetup::locate(AttribData* attrib, uint32_t size)
{
    return locateFixed<AttribDataTwoBoneIKSetup>(attrib, size);
}
void AttribDataTwoBoneIKSetup::dislocate(AttribData*) {}

bool AttribDataTwoBoneIKChain::locate(AttribData* attrib, uint32_t size)
{
    return locateFixed<AttribDataTwoBoneIKChain>(attrib, size);
}
void AttribDataTwoBoneIKChain::dislocate(AttribData*) {}

QMRU::TwoBoneIK::Params makeTwoBoneIKParams(const AttribDataTwoBoneIKSetup& setup,
                                            const AttribDataTwoBoneIKChain& chain,
                                            const QMP::Quat& parentFrameAttitude, float swivelAngle,
                                            float swivelOrientationWeight)
{
    QMRU::TwoBoneIK::Params params;
    params.hingeAxis = chain.m_hingeAxis;
    params.poleAxis = chain.m_hingeAxis;
    QMP::Vector3 reference(chain.m_referenceVector[0], chain.m_referenceVector[1], chain.m_referenceVector[2], 0.0f);
    if (chain.m_referenceVectorInCharacterSpace & 1)
        reference = parentFrameAttitude.conjugate().rotateVector(reference);
    reference.w = chain.m_referenceValue;
    params.poleTarget = reference;
    params.usePoleAlignment = true;
    params.poleWeight = 1.0f;
    params.useEndEffectorAxis = false;
    params.endEffectorAxisWeight = 1.0f;
    params.endEffectorOrientationWeight =
        ((setup.m_keepEndJointOrientation & 1) || (setup.m_useTargetOrientation & 1)) ? 1.0f : 0.0f;
    params.swivelOrientationWeight = swivelOrientationWeight;
    params.swivelAngle = swivelAngle;
    params.maxReachFraction = iknodes::kReachLimit;
    params.useHingeLimits = true;
    params.minBendTanHalfAngle = 0.0f;
    params.hingeFadeRange = 0.0f;
    params.hingeAxisOffset = 0.0f;
    params.useHingeAxisOffset = false;
    return params;
}

void subTaskTwoBoneIKTransforms(const QMP::DataBuffer& input, const QMP::Vector3& deltaPosition,
                                const QMP::Quat& deltaAttitude, const QMP::Vector3& target,
                                const QMP::Quat* targetOrientation, const float* swivelAngle,
                                const float* blendWeight, const float* swivelOrientationWeight,
                                const AttribDataTwoBoneIKSetup& setup, const AttribDataTwoBoneIKChain& chain,
                                const AnimRigDef& rig, QMP::DataBuffer& output, const PosQuat& world)
{
    QMP::Quat orientation =
        targetOrientation ? iknodes::normalisedOrIdentity(*targetOrientation) : setup.m_defaultTargetOrientation;
    const float angle = swivelAngle ? *swivelAngle : setup.m_defaultSwivelAngle;
    const float weight = blendWeight ? *blendWeight : setup.m_defaultBlendWeight;
    const float swivelWeight = swivelOrientationWeight ? *swivelOrientationWeight
                                                       : setup.m_defaultSwivelOrientationWeight;

    // The target into the frame this update ends in.
    QMP::Vector3 t = target;
    const PosQuat delta{deltaPosition, deltaAttitude};
    const bool worldTarget = setup.m_worldSpaceTarget & 1;
    if (worldTarget)
    {
        const float fourth = t.w;
        t = iknodes::intoFrame(world, t);
        orientation = world.q.conjugate() * orientation;
        t.w = fourth;
    }
    if (worldTarget || (setup.m_applyTrajectoryDeltaToTarget & 1))
    {
        const float fourth = t.w;
        t = iknodes::intoFrame(delta, t);
        orientation = delta.q.conjugate() * orientation;
        t.w = fourth;
    }

    iknodes::copyBuffer(output, input);

    const int32_t e = int32_t(chain.m_endJointIndex);
    const int32_t m = iknodes::parentOf(rig, e);
    const int32_t r = iknodes::parentOf(rig, m);
    // A chain without its middle joint or root has nothing to bend; the pose
    // passes through rather than reading channel -1.
    if (!iknodes::isChannel(rig, output, e) || m < 0 || r < 0)
    {
        output.calculateFullFlag();
        return;
    }
    const PosQuat parent = iknodes::parentFrame(rig, output, r);

    PosQuat joints[4];
    joints[0] = iknodes::readLocalFilled(rig, output, uint32_t(r));
    joints[1] = iknodes::readLocalFilled(rig, output, uint32_t(m));
    joints[2] = iknodes::readLocalFilled(rig, output, uint32_t(e));
    joints[3] = {QMP::Vector3(0, 0, 0, 0), QMP::Quat::identity()};

    const QMRU::TwoBoneIK::Params params = makeTwoBoneIKParams(setup, chain, parent.q, angle, swivelWeight);
    PosQuat solverTarget;
    solverTarget.t = iknodes::intoFrame(parent, t);
    solverTarget.t.w = t.w;
    solverTarget.q = (setup.m_keepEndJointOrientation & 1) ? joints[0].q * joints[1].q * joints[2].q
                                                           : parent.q.conjugate() * orientation;
    QMRU::TwoBoneIK::solve(params, joints, solverTarget, nullptr);

    const int32_t chainJoints[3] = {r, m, e};
    for (uint32_t i = 0; i < 3; ++i)
    {
        QMP::Quat* q = output.getPosQuatChannelQuat(uint32_t(chainJoints[i]));
        *q = iknodes::fastSlerp(*q, joints[i].q, weight);
    }
    output.calculateFullFlag();
}

namespace {

Task* queueTwoBoneIKTransforms(NodeDef* nodeDef, TaskQueue* queue, Network* net, Task* dependentTask,
                               TaskParameter* dependentParameter, uint32_t taskID, uint16_t semantic,
                               bool withTrajectoryDelta)
{
    const uint16_t nodeID = nodeDef->getNodeID();
    const uint32_t k = withTrajectoryDelta ? 1 : 0;
    Task* task = queue->createTask(taskID, nodeID, 11 + k, dependentTask, dependentParameter);
    if (!task)
        return nullptr;
    const uint16_t child = net->getActiveChildNodeID(nodeID, 0);
    iknodes::dependentInput(task, net, 0, child, semantic);
    if (withTrajectoryDelta)
        iknodes::dependentInput(task, net, 1, child, ATTRIB_SEMANTIC_TRAJECTORY_DELTA_TRANSFORM);
    iknodes::bindInputCP(task, 1 + k, nodeDef, net, 0, ATTRIB_SEMANTIC_CP_VECTOR3, false);
    iknodes::bindInputCP(task, 2 + k, nodeDef, net, 1, ATTRIB_SEMANTIC_CP_VECTOR4, true);
    for (uint32_t c = 0; c < 3; ++c)
        iknodes::bindInputCP(task, 3 + k + c, nodeDef, net, 2 + c, ATTRIB_SEMANTIC_CP_FLOAT, true);
    const uint16_t animSet = iknodes::nodeAnimSet(net, nodeID);
    iknodes::definitionInput(task, 6 + k, nodeDef, ATTRIB_SEMANTIC_NODE_SPECIFIC_DEF, 0);
    iknodes::definitionInput(task, 7 + k, nodeDef, ATTRIB_SEMANTIC_NODE_SPECIFIC_DEF_ANIM_SET, animSet);
    iknodes::definitionInput(task, 8 + k, net->getNetworkDef()->getNodeDef(0), ATTRIB_SEMANTIC_RIG, animSet);
    iknodes::frameOutput(task, net, 9 + k, nodeID, semantic);
    iknodes::dependentInput(task, net, 10 + k, nodeID, ATTRIB_SEMANTIC_TRAJECTORY_TRANSFORM);
    return task;
}

// The task body; `k` is 1 when parameter 1 holds the child's trajectory delta.
void twoBoneIKTask(Dispatcher::TaskParameters* p, uint32_t k)
{
    const auto* in = inputAttrib<AttribDataTransformBuffer>(p, 0);
    const auto* target = inputAttrib<AttribDataVector3>(p, 1 + k);
    const auto* orientation = inputAttrib<AttribDataVector4>(p, 2 + k);
    const auto* swivel = inputAttrib<AttribDataFloat>(p, 3 + k);
    const auto* weight = inputAttrib<AttribDataFloat>(p, 4 + k);
    const auto* swivelWeight = inputAttrib<AttribDataFloat>(p, 5 + k);
    const auto* setup = inputAttrib<AttribDataTwoBoneIKSetup>(p, 6 + k);
    const auto* chain = inputAttrib<AttribDataTwoBoneIKChain>(p, 7 + k);
    const AnimRigDef* rig = iknodes::rigOf(inputAttrib<AttribData>(p, 8 + k));
    const auto* world = inputAttrib<AttribDataTransform>(p, 10 + k);
    QMP_ASSERT(in && setup && chain && rig, "a two-bone IK task lacks its pose, setup, chain or rig");

    const QMP::DataBuffer* input = in->m_transformBuffer.get();
    auto* out = static_cast<AttribDataTransformBuffer*>(
        p->createOutputAttribTransformBuffer(9 + k, rig->getNumBones()));
    if (!target)
    {
        // A definition without its target connection: nothing to reach for.
        iknodes::copyBuffer(*out->m_transformBuffer.get(), *input);
        return;
    }
    QMP::Vector3 deltaPosition(0, 0, 0, 0);
    QMP::Quat deltaAttitude = QMP::Quat::identity();
    if (k == 1)
    {
        if (const auto* delta = inputAttrib<AttribDataTrajectoryDeltaTransform>(p, 1))
        {
            deltaPosition = delta->m_deltaPos;
            deltaAttitude = delta->m_deltaAtt;
        }
    }
    else if (input->getLength() > 0)
    {
        deltaPosition = *input->getPosQuatChannelPos(0);
        deltaAttitude = *input->getPosQuatChannelQuat(0);
    }
    const PosQuat worldTransform = world ? PosQuat{world->m_pos, world->m_att}
                                         : PosQuat{QMP::Vector3(0, 0, 0, 0), QMP::Quat::identity()};
    subTaskTwoBoneIKTransforms(*input, deltaPosition, deltaAttitude, target->m_value,
                               orientation ? &orientation->m_value : nullptr, swivel ? &swivel->m_value : nullptr,
                               weight ? &weight->m_value : nullptr, swivelWeight ? &swivelWeight->m_value : nullptr,
                               *setup, *chain, *rig, *out->m_transformBuffer.get(), worldTransform);
}

} // namespace

uint16_t nodeTwoBoneIKUpdateConnections(NodeDef* nodeDef, Network* net)
{
    for (uint32_t c = 0; c < 5 && c < nodeDef->getNumInputCPConnections(); ++c)
    {
        const InputCPConnection* connection = nodeDef->getInputCPConnection(uint8_t(c));
        if (connection->m_sourceNodeID != kInvalidNodeID)
            net->updateOutputCPAttribute(connection->m_sourceNodeID, connection->m_sourcePinIndex);
    }
    const uint16_t nodeID = nodeDef->getNodeID();
    const uint16_t child = net->getActiveChildNodeID(nodeID, 0);
    if (child != kInvalidNodeID)
        net->updateNodeInstanceConnections(child, iknodes::nodeAnimSet(net, nodeID));
    return nodeID;
}

Task* nodeTwoBoneIKQueueTwoBoneIKSetup(NodeDef* nodeDef, TaskQueue* queue, Network* net, Task* dependentTask,
                                       TaskParameter* dependentParameter)
{
    return iknodes::queueSetupTask(nodeDef, queue, net, dependentTask, dependentParameter, kTaskSetup);
}

Task* nodeTwoBoneIKQueueTwoBoneIKTransformBuffs(NodeDef* nodeDef, TaskQueue* queue, Network* net, Task* dependentTask,
                                               TaskParameter* dependentParameter)
{
    return queueTwoBoneIKTransforms(nodeDef, queue, net, dependentTask, dependentParameter, kTaskTransforms,
                                    ATTRIB_SEMANTIC_TRANSFORM_BUFFER, true);
}

Task* nodeTwoBoneIKQueueTwoBoneIKTrajectoryDeltaAndTransformBuffs(NodeDef* nodeDef, TaskQueue* queue, Network* net,
                                                                  Task* dependentTask,
                                                                  TaskParameter* dependentParameter)
{
    return queueTwoBoneIKTransforms(nodeDef, queue, net, dependentTask, dependentParameter,
                                    kTaskTrajectoryDeltaAndTransforms,
                                    ATTRIB_SEMANTIC_TRAJECTORY_DELTA_TRANSFORM_BUFFER, false);
}

void TaskTwoBoneIKTransforms(Dispatcher::TaskParameters* parameters)
{
    twoBoneIKTask(parameters, 1);
}

void TaskTwoBoneIKTrajectoryDeltaAndTransforms(Dispatcher::TaskParameters* parameters)
{
    twoBoneIKTask(parameters, 0);
}

} // namespace KR
