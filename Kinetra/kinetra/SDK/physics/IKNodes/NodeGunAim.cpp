#include "IKNodes/NodeGunAim.h"

#include "KR/AttribDataTypes.h"
#include "KR/AttribSemantics.h"
#include "KR/Network.h"
#include "KR/NetworkDef.h"
#include "KR/NodeDef.h"
#include "KR/Task.h"
#include "KR/TaskQueue.h"
#include "Nodes/NodeShare.h"
#include "Nodes/TaskParameterAccess.h"
#include "Nodes/WeightClamp.h"
#include "QMP/Assert.h"
#include "QMP/MemoryAllocator.h"
#include "QMRU/PointIK.h"
#include "QMRU/TwoBoneIK.h"

#include <cstring>

namespace KR {

using iknodes::PosQuat;
using QMRU::GeomUtils::compose;
using QMRU::GeomUtils::inverse;

namespace {

constexpr uint32_t kTaskTransforms = 55;
constexpr uint32_t kTaskTrajectoryDeltaAndTransforms = 56;
constexpr uint32_t kTaskSetup = 57;
constexpr uint32_t kLimitRecordSize = sizeof(QMRU::JointLimits::Params);

uint32_t wordAt(const AttribData* attrib, uint64_t offset)
{
    uint32_t value;
    std::memcpy(&value, attrib->bytes() + offset, sizeof(value));
    return value;
}

PosQuat identityTransform()
{
    return {QMP::Vector3(0, 0, 0, 0), QMP::Quat::identity()};
}

} // namespace

bool AttribDataGunAimSetup::locate(AttribData* attrib, uint32_t size)
{
    return size >= sizeof(AttribDataGunAimSetup) && AttribData::locate(attrib, size);
}
void AttribDataGunAimSetup::dislocate(AttribData*) {}

bool AttribDataGunAimIKChain::locate(AttribData* attrib, uint32_t size)
{
    if (size < sizeof(AttribDataGunAimIKChain))
        return false;
    const auto* chain = static_cast<const AttribDataGunAimIKChain*>(attrib);
    if (chain->m_spineJointCount > kMaxJoints ||
        !iknodes::checkEmbeddedPointIK(attrib, size, sizeof(AttribDataGunAimIKChain), kPointIKParamsField,
                                       chain->m_spineJointCount + 2))
        return false;
    return AttribData::locate(attrib, size);
}
void AttribDataGunAimIKChain::dislocate(AttribData*) {}
void AttribDataGunAimIKChain::relocate(AttribData*) {}

bool AttribDataJointLimits::locate(AttribData* attrib, uint32_t size)
{
    if (size < sizeof(AttribDataJointLimits))
        return false;
    const auto* limits = static_cast<const AttribDataJointLimits*>(attrib);
    const uint64_t count = limits->m_numJoints;
    const uint64_t table = limits->m_tableOffset;
    if (count > kMaxJoints || table % 4 != 0 || table < sizeof(AttribDataJointLimits) || table + 4 * count > size)
        return false;
    for (uint64_t j = 0; j < count; ++j)
    {
        const uint64_t record = wordAt(attrib, table + 4 * j);
        if (record == 0)
            continue;
        const bool clearOfTable = record + kLimitRecordSize <= table || record >= table + 4 * count;
        if (record % 16 != 0 || record < sizeof(AttribDataJointLimits) || record + kLimitRecordSize > size ||
            !clearOfTable)
            return false;
    }
    return AttribData::locate(attrib, size);
}
void AttribDataJointLimits::dislocate(AttribData*) {}
void AttribDataJointLimits::relocate(AttribData*) {}

const QMRU::JointLimits::Params* AttribDataJointLimits::getLimit(uint32_t joint) const
{
    if (joint >= m_numJoints)
        return nullptr;
    const uint32_t record = wordAt(this, uint64_t(m_tableOffset) + 4 * joint);
    return record ? reinterpret_cast<const QMRU::JointLimits::Params*>(bytes() + record) : nullptr;
}

bool subTaskGunAimArmIK(const AnimRigDef& rig, uint32_t hand, const QMP::Vector3& hingeAxis,
                        QMP::DataBuffer& output, PosQuat& ioTarget, bool returnAchieved,
                        const AttribDataJointLimits* limits)
{
    const int32_t elbow = iknodes::parentOf(rig, int32_t(hand));
    const int32_t shoulder = iknodes::parentOf(rig, elbow);
    if (!iknodes::isJoint(rig, int32_t(hand)) || elbow < 0 || shoulder < 0)
        return false;
    const PosQuat P = iknodes::parentFrame(rig, output, shoulder);
    const uint32_t joints[3] = {uint32_t(shoulder), uint32_t(elbow), hand};
    PosQuat chain[4];
    for (uint32_t i = 0; i < 3; ++i)
        chain[i] = iknodes::readLocalFilled(rig, output, joints[i]);
    chain[3] = identityTransform();

    const QMP::Quat Pc = P.q.conjugate();
    const PosQuat target{Pc.rotateVector(ioTarget.t - P.t), Pc * ioTarget.q};
    QMRU::TwoBoneIK::Params params;
    params.hingeAxis = hingeAxis;
    params.usePoleAlignment = false;
    params.poleWeight = 1.0f;
    params.useEndEffectorAxis = false;
    params.endEffectorAxisWeight = 1.0f;
    params.endEffectorOrientationWeight = 1.0f;
    params.swivelOrientationWeight = 0.0f;
    params.swivelAngle = 0.0f;
    params.maxReachFraction = iknodes::kReachLimit;
    params.useHingeLimits = true;
    QMRU::TwoBoneIK::solve(params, chain, target, nullptr);

    for (uint32_t i = 0; i < 3; ++i)
    {
        if (limits)
            if (const QMRU::JointLimits::Params* limit = limits->getLimit(joints[i]))
                QMRU::JointLimits::clamp(*limit, chain[i].q);
        iknodes::writeAttitude(output, joints[i], chain[i].q);
    }
    if (returnAchieved)
        ioTarget = compose(compose(compose(P, chain[0]), chain[1]), chain[2]);
    return true;
}

namespace {

// The channels the solve reads must be present; also says whether the chain
// can be solved at all.
bool prepareChannels(const AnimRigDef& rig, const AttribDataGunAimIKChain& chain, QMP::DataBuffer& output)
{
    const int32_t gun = int32_t(chain.m_gunJointIndex);
    if (!iknodes::isChannel(rig, output, gun) ||
        !iknodes::isChannel(rig, output, int32_t(chain.m_spineEndJointIndex)))
        return false;
    const uint32_t hands[2] = {chain.m_primaryHandJointIndex, chain.m_secondaryHandJointIndex};
    const uint32_t numHands = (chain.m_useSecondaryHand & 1) ? 2 : 1;
    for (uint32_t h = 0; h < numHands; ++h)
    {
        const int32_t elbow = iknodes::parentOf(rig, int32_t(hands[h]));
        if (!iknodes::isChannel(rig, output, int32_t(hands[h])) || elbow < 0 || iknodes::parentOf(rig, elbow) < 0)
            return false;
    }
    // And the spine chain must have its joints.
    int32_t j = int32_t(chain.m_spineEndJointIndex);
    for (uint32_t i = 0; i < chain.m_spineJointCount; ++i)
    {
        if (!iknodes::isJoint(rig, j))
            return false;
        j = iknodes::parentOf(rig, j);
    }

    iknodes::readLocalFilled(rig, output, uint32_t(gun));
    for (int32_t s = int32_t(chain.m_spineEndJointIndex), guard = 0; s > 0 && guard < int32_t(rig.getNumBones());
         s = iknodes::parentOf(rig, s), ++guard)
        iknodes::readLocalFilled(rig, output, uint32_t(s));
    for (uint32_t h = 0; h < numHands; ++h)
        for (int32_t k = int32_t(hands[h]), n = 0; n < 3; k = iknodes::parentOf(rig, k), ++n)
            iknodes::readLocalFilled(rig, output, uint32_t(k));
    return true;
}

} // namespace

void subTaskGunAimTransforms(QMP::MemoryAllocator& scratch, const AnimRigDef& rig, const QMP::DataBuffer& input,
                             const QMP::Vector3& deltaPosition, const QMP::Quat& deltaAttitude,
                             const QMP::Vector3* target, const float* weight, const AttribDataGunAimSetup& setup,
                             const AttribDataGunAimIKChain& chain, QMP::DataBuffer& output, const PosQuat& world,
                             const AttribDataJointLimits* limits)
{
    const float w = weight ? taskinputs::clamp01(*weight) : setup.m_defaultBlendWeight;
    iknodes::copyBuffer(output, input);
    // Nothing to aim at, or no arms to hold the gun with: the animation stands.
    if (!target || !prepareChannels(rig, chain, output))
    {
        output.calculateFullFlag();
        return;
    }

    QMP::Vector3 t = *target;
    const float fourth = t.w;
    if (setup.m_worldSpaceTarget & 1)
        t = iknodes::intoFrame(world, t);
    if ((setup.m_worldSpaceTarget & 1) || (chain.m_applyTrajectoryDeltaToTarget & 1))
        t = iknodes::intoFrame({deltaPosition, deltaAttitude}, t);
    t.w = fourth;

    const int32_t gun = int32_t(chain.m_gunJointIndex);
    const PosQuat G = iknodes::characterFrame(rig, output, gun);
    const QMP::Vector3 B0 = G.t + G.q.rotateVector(chain.m_barrelOrigin);
    QMP::Vector3 d = chain.m_barrelTarget - chain.m_barrelOrigin;
    d.w = 0.0f;

    const uint32_t n = chain.m_spineJointCount;
    auto* joints = static_cast<uint32_t*>(scratch.allocate(sizeof(uint32_t) * (n + 1), 16));
    auto* transforms = static_cast<PosQuat*>(scratch.allocate(sizeof(PosQuat) * (n + 2), 16));
    auto* indices = static_cast<uint32_t*>(scratch.allocate(sizeof(uint32_t) * (n + 2), 16));
    QMP_ASSERT(joints && transforms && indices, "out of scratch memory for a gun-aim spine of %u joints", n);
    int32_t j = int32_t(chain.m_spineEndJointIndex);
    for (uint32_t i = n; i-- > 0;)
    {
        joints[i] = uint32_t(j);
        j = iknodes::parentOf(rig, j);
    }
    const PosQuat S = iknodes::characterFrame(rig, output, int32_t(chain.m_spineEndJointIndex));
    const PosQuat R = iknodes::parentFrame(rig, output, int32_t(chain.m_spineRootJointIndex));
    for (uint32_t i = 0; i < n; ++i)
    {
        transforms[i] = iknodes::readLocal(rig, output, joints[i]);
        indices[i] = i;
    }
    const QMP::Quat Sc = S.q.conjugate();
    const QMP::Quat A = Sc * G.q;
    transforms[n] = {Sc.rotateVector(B0 - S.t), A};
    transforms[n + 1] = {d, QMP::Quat::identity()};
    indices[n] = n;
    indices[n + 1] = n + 1;

    // The hands' placements against the aim frame, before the spine turns.
    const PosQuat T = compose(compose(S, transforms[n]), transforms[n + 1]);
    const PosQuat Tinv = inverse(T);
    const PosQuat rel1 = compose(Tinv, iknodes::characterFrame(rig, output, int32_t(chain.m_primaryHandJointIndex)));
    const bool secondary = chain.m_useSecondaryHand & 1;
    const PosQuat rel2 = secondary ? compose(Tinv, iknodes::characterFrame(rig, output,
                                                                           int32_t(chain.m_secondaryHandJointIndex)))
                                   : identityTransform();

    const QMRU::PointIK::Params params =
        iknodes::embeddedPointIKParams(&chain, AttribDataGunAimIKChain::kPointIKParamsField);
    QMRU::PointIK::solve(params, transforms, indices, n + 2, t, &R, nullptr);

    PosQuat aim = R;
    for (uint32_t i = 0; i < n; ++i)
    {
        QMP::Quat* q = output.getPosQuatChannelQuat(joints[i]);
        *q = iknodes::fastSlerp(*q, transforms[i].q, w);
        aim = compose(aim, {*output.getPosQuatChannelPos(joints[i]), *q});
    }
    const QMP::Quat blendedA = iknodes::fastSlerp(A, transforms[n].q, w);
    aim = compose(compose(aim, {transforms[n].t, blendedA}), {d, QMP::Quat::identity()});
    scratch.free(joints);
    scratch.free(transforms);
    scratch.free(indices);

    const bool limitsOn = (setup.m_applyJointLimits & 1) && limits;
    const AttribDataJointLimits* armLimits = limitsOn ? limits : nullptr;
    const uint32_t primary = chain.m_primaryHandJointIndex;
    const bool mode1 = gun > 0 && iknodes::parentOf(rig, gun) != int32_t(primary);
    PosQuat primaryTarget = compose(aim, rel1);
    subTaskGunAimArmIK(rig, primary, chain.m_primaryArmHingeAxis, output, primaryTarget, mode1, armLimits);
    if (mode1)
    {
        // The gun goes back into the hand where the solve left it.
        const QMP::Quat tq = primaryTarget.q * rel1.q.conjugate();
        const QMP::Vector3 tp = primaryTarget.t - tq.rotateVector(rel1.t);
        const PosQuat gunFrame{tp - tq.rotateVector(chain.m_barrelTarget), tq};
        PosQuat local = compose(inverse(iknodes::parentFrame(rig, output, gun)), gunFrame);
        local.t.w = 0.0f;
        *output.getPosQuatChannelPos(uint32_t(gun)) = local.t;
        *output.getPosQuatChannelQuat(uint32_t(gun)) = local.q;
    }
    if (secondary)
    {
        PosQuat secondaryTarget = compose(aim, rel2);
        subTaskGunAimArmIK(rig, chain.m_secondaryHandJointIndex, chain.m_secondaryArmHingeAxis, output,
                           secondaryTarget, false, armLimits);
    }
    output.calculateFullFlag();
}

namespace {

template <uint32_t TaskID, uint16_t Semantic>
Task* queueGunAim(NodeDef* nodeDef, TaskQueue* queue, Network* net, Task* dependentTask,
                  TaskParameter* dependentParameter)
{
    if (iknodes::connectedWeightAtMost(nodeDef, net, 1, iknodes::kPassThroughWeight))
        return queuePassThroughChild0(nodeDef, queue, net, dependentTask, dependentParameter);
    constexpr bool kWithDelta = Semantic == ATTRIB_SEMANTIC_TRANSFORM_BUFFER;
    constexpr uint32_t k = kWithDelta ? 1 : 0;
    const uint16_t nodeID = nodeDef->getNodeID();
    Task* task = queue->createTask(TaskID, nodeID, 9 + k, dependentTask, dependentParameter);
    if (!task)
        return nullptr;
    const uint16_t child = net->getActiveChildNodeID(nodeID, 0);
    const uint16_t animSet = iknodes::nodeAnimSet(net, nodeID);
    NodeDef* node0 = net->getNetworkDef()->getNodeDef(0);
    iknodes::dependentInput(task, net, 0, child, Semantic);
    if (kWithDelta)
        iknodes::dependentInput(task, net, 1, child, ATTRIB_SEMANTIC_TRAJECTORY_DELTA_TRANSFORM);
    iknodes::bindInputCP(task, 1 + k, nodeDef, net, 0, ATTRIB_SEMANTIC_CP_VECTOR3, true);
    iknodes::bindInputCP(task, 2 + k, nodeDef, net, 1, ATTRIB_SEMANTIC_CP_FLOAT, true);
    iknodes::definitionInput(task, 3 + k, nodeDef, ATTRIB_SEMANTIC_NODE_SPECIFIC_DEF, 0);
    iknodes::definitionInput(task, 4 + k, nodeDef, ATTRIB_SEMANTIC_NODE_SPECIFIC_DEF_ANIM_SET, animSet);
    iknodes::definitionInput(task, 5 + k, node0, ATTRIB_SEMANTIC_RIG, animSet);
    iknodes::frameOutput(task, net, 6 + k, nodeID, Semantic);
    if (kWithDelta)
        iknodes::dependentInput(task, net, 8, nodeID, ATTRIB_SEMANTIC_TRAJECTORY_TRANSFORM);
    else
        iknodes::characterControllerInput(task, net, 7);
    iknodes::definitionInput(task, 8 + k, node0, ATTRIB_SEMANTIC_JOINT_LIMITS, animSet);
    task->m_params[8 + k].m_taskParamFlags |= TPARAM_FLAG_OPTIONAL;
    return task;
}

void gunAimTask(Dispatcher::TaskParameters* p, uint32_t k)
{
    const auto* in = inputAttrib<AttribDataTransformBuffer>(p, 0);
    const auto* target = inputAttrib<AttribDataVector3>(p, 1 + k);
    const auto* weight = inputAttrib<AttribDataFloat>(p, 2 + k);
    const auto* setup = inputAttrib<AttribDataGunAimSetup>(p, 3 + k);
    const auto* chain = inputAttrib<AttribDataGunAimIKChain>(p, 4 + k);
    const AnimRigDef* rig = iknodes::rigOf(inputAttrib<AttribData>(p, 5 + k));
    const auto* limits = inputAttrib<AttribDataJointLimits>(p, 8 + k);
    QMP_ASSERT(in && setup && chain && rig, "a gun-aim task lacks its pose, setup, chain or rig");
    const QMP::DataBuffer* input = in->m_transformBuffer.get();
    auto* out = static_cast<AttribDataTransformBuffer*>(
        p->createOutputAttribTransformBuffer(6 + k, rig->getNumBones()));
    const iknodes::TrajectoryFrame frame = iknodes::trajectoryFrameOf(p, k, *input);
    subTaskGunAimTransforms(*p->m_dispatcher->getTempMemoryAllocator(), *rig, *input, frame.deltaPosition,
                            frame.deltaAttitude, target ? &target->m_value : nullptr,
                            weight ? &weight->m_value : nullptr, *setup, *chain, *out->m_transformBuffer.get(),
                            frame.world, limits);
}

} // namespace

Task* nodeGunAimIKQueueGunAimIKSetup(NodeDef* nodeDef, TaskQueue* queue, Network* net, Task* dependentTask,
                                     TaskParameter* dependentParameter)
{
    return iknodes::queueSetupTask(nodeDef, queue, net, dependentTask, dependentParameter, kTaskSetup);
}

Task* nodeGunAimIKQueueGunAimIKTransformBuffs(NodeDef* nodeDef, TaskQueue* queue, Network* net, Task* dependentTask,
                                              TaskParameter* dependentParameter)
{
    return queueGunAim<kTaskTransforms, ATTRIB_SEMANTIC_TRANSFORM_BUFFER>(nodeDef, queue, net, dependentTask,
                                                                          dependentParameter);
}

Task* nodeGunAimIKQueueGunAimIKTrajectoryDeltaAndTransformBuffs(NodeDef* nodeDef, TaskQueue* queue, Network* net,
                                                                Task* dependentTask, TaskParameter* dependentParameter)
{
    return queueGunAim<kTaskTrajectoryDeltaAndTransforms, ATTRIB_SEMANTIC_TRAJECTORY_DELTA_TRANSFORM_BUFFER>(
        nodeDef, queue, net, dependentTask, dependentParameter);
}

void TaskGunAimTransforms(Dispatcher::TaskParameters* parameters)
{
    gunAimTask(parameters, 1);
}

void TaskGunAimTrajectoryDeltaAndTransforms(Dispatcher::TaskParameters* parameters)
{
    gunAimTask(parameters, 0);
}

} // namespace KR
