/*
 * Shifts and turns a pose's hips by a weighted offset, then re-solves both legs so that the feet
 * keep their animated place. The queue functions bind ten task parameters, or pass the child
 * through when the connected hips weight is close to zero; hipsIKTask later unpacks them by the
 * same indices, so the two must change together. subTaskHipsIKTransforms copies the pose, moves
 * the hips and hands solveLeg that same move, expressed in the hips' frame. No state is kept
 * between frames.
 */
#include "IKNodes/NodeHipsIK.h"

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
#include "QMRU/TwoBoneIK.h"

#include <cmath>

namespace KR {

using iknodes::PosQuat;
using QMRU::GeomUtils::compose;

namespace {

constexpr uint32_t kTaskTransforms = 62;
constexpr uint32_t kTaskTrajectoryDeltaAndTransforms = 63;
constexpr float kDegreesToRadians = 0.0174532924f;

// Builds a quaternion from the half angle: 90 degrees about y gives (0, 0.7071, 0, 0.7071). The
// axis must have length 1, or the result is not a unit quaternion.
QMP::Quat aboutAxis(float x, float y, float z, float degrees)
{
    const float half = 0.5f * degrees * kDegreesToRadians;
    const float s = std::sin(half);
    return {x * s, y * s, z * s, std::cos(half)};
}

// The twist of q about the unit axis a.
QMP::Quat twistAbout(const QMP::Quat& q, const QMP::Vector3& a)
{
    // Projecting the vector part onto a and keeping w drops the part of the turn that tilts a; a
    // must be of unit length. A half turn about an axis square to a projects to all zeros, hence
    // normalisedOrIdentity.
    const float along = q.x * a.x + q.y * a.y + q.z * a.z;
    return iknodes::normalisedOrIdentity(QMP::Quat(a.x * along, a.y * along, a.z * along, q.w));
}

// Pole alignment and the end-effector axis are switched off and the swivel angle is 0, so a leg's
// solve varies with its hinge axis and the setup's two orientation weights.
QMRU::TwoBoneIK::Params legParams(const AttribDataHipsIKSetup& setup, const QMP::Vector3& hinge)
{
    QMRU::TwoBoneIK::Params params;
    params.hingeAxis = hinge;
    params.poleAxis = QMP::Vector3(0, 0, 0, 0);
    params.usePoleAlignment = false;
    params.poleWeight = 1.0f;
    params.useEndEffectorAxis = false;
    params.endEffectorAxisWeight = 1.0f;
    params.endEffectorOrientationWeight = setup.m_endJointTargetOrientationWeight;
    params.swivelOrientationWeight = setup.m_swivelOrientationWeight;
    params.swivelAngle = 0.0f;
    params.maxReachFraction = iknodes::kReachLimit;
    params.useHingeLimits = true;
    return params;
}

// D is the hips' turn already scaled by w2, while p is still unscaled. The hips are written before
// this runs, but the leg's local transforms are still the animation's, which the target below
// relies on.
void solveLeg(QMP::DataBuffer& output, const AnimRigDef& rig, const AttribDataHipsIKSetup& setup,
              const AttribDataHipsIKChain& chain, uint32_t leg, int32_t hips, const QMP::Vector3& p,
              const QMP::Quat& D, const QMP::Quat& T, float w1, float w2)
{
    const uint32_t* joints = chain.m_legJoints[leg];
    // Every joint is checked before the first write, so a leg is solved whole or left alone. The
    // fourth joint counts only with the effector flag set; otherwise an identity fills its slot.
    const uint32_t count = (chain.m_useEffectorJoint & 1) ? 4 : 3;
    for (uint32_t i = 0; i < count; ++i)
        if (!iknodes::isChannel(rig, output, int32_t(joints[i])))
            return;

    // The leg root's parent frame below the hips (identity when the hips are
    // its parent); bounded by the bone count against a malformed hierarchy.
    PosQuat X{QMP::Vector3(0, 0, 0, 0), QMP::Quat::identity()};
    int32_t j = iknodes::parentOf(rig, int32_t(joints[0]));
    // Each pass puts the next ancestor's local transform in front of X. The walk ends at the hips,
    // which are left out, or at joint 0.
    for (uint32_t guard = 0; guard < rig.getNumBones() && j > 0 && j != hips; ++guard)
    {
        X = compose(iknodes::readLocal(rig, output, uint32_t(j)), X);
        j = iknodes::parentOf(rig, j);
    }

    PosQuat chainJoints[4];
    for (uint32_t i = 0; i < 3; ++i)
        chainJoints[i] = iknodes::readLocalFilled(rig, output, joints[i]);
    chainJoints[3] = count == 4 ? iknodes::readLocalFilled(rig, output, joints[3])
                                : PosQuat{QMP::Vector3(0, 0, 0, 0), QMP::Quat::identity()};

    const PosQuat effector =
        compose(compose(compose(compose(X, chainJoints[0]), chainJoints[1]), chainJoints[2]), chainJoints[3]);
    const QMP::Quat Dc = D.conjugate();
    PosQuat target;
    // The new hips frame is the old one moved by p * w2 and turned by D, so a fixed point e
    // becomes D^-1 (e - p * w2); X is undone too, as the target is relative to the leg root's
    // parent. With no turn, w2 = 1, p = (0, -0.1, 0) and e = (0, -0.9, 0), the point becomes (0,
    // -0.8, 0): the hips drop and the leg folds.
    target.t = X.q.conjugate().rotateVector(Dc.rotateVector(effector.t - p * w2) - X.t);
    const QMP::Quat A = chainJoints[0].q * chainJoints[1].q * chainJoints[2].q * chainJoints[3].q;
    const QMP::Quat Xc = X.q.conjugate();
    // V cancels the hips' turn, so the foot keeps its animated attitude in character space. W adds
    // the twist T back: if D is a pure twist, T equals D and W reduces to A, as if the foot rode
    // along with the hips.
    const QMP::Quat V = Xc * Dc * X.q * A;
    const QMP::Quat W = Xc * T * X.q * V;
    target.q = iknodes::fastSlerp(V, W, w1);

    QMRU::TwoBoneIK::solve(legParams(setup, chain.m_legHingeAxis[leg]), chainJoints, target, nullptr);
    for (uint32_t i = 0; i < 3; ++i)
        iknodes::writeAttitude(output, joints[i], chainJoints[i].q);
}

} // namespace

// The factors act on a vector from right to left: x first, then z, then y. The order matters once
// two angles are non-zero.
QMP::Quat hipsIKEulerRotation(const QMP::Vector3& degrees)
{
    return aboutAxis(0, 1, 0, degrees.y) * aboutAxis(0, 0, 1, degrees.z) * aboutAxis(1, 0, 0, degrees.x);
}

void subTaskHipsIKTransforms(const QMP::DataBuffer& input, QMP::DataBuffer& output, const AnimRigDef& rig,
                             const AttribDataHipsIKSetup& setup, const AttribDataHipsIKChain& chain,
                             const QMP::Vector3& positionOffset, const QMP::Quat& rotationOffset, float w1, float w2)
{
    iknodes::copyBuffer(output, input);
    const int32_t hips = int32_t(chain.m_hipsJointIndex);
    if (!iknodes::isChannel(rig, output, hips))
    {
        output.calculateFullFlag();
        return;
    }

    // Must be read before the hips are written: the twist axis and the offsets are converted with
    // the animated attitude, not the new one.
    const PosQuat H = iknodes::characterFrame(rig, output, hips);
    const QMP::Quat Hc = H.q.conjugate();
    const QMP::Vector3 twistAxis(setup.m_twistAxis[0], setup.m_twistAxis[1], setup.m_twistAxis[2], 0.0f);
    const QMP::Vector3 a = Hc.rotateVector(twistAxis);

    QMP::Vector3 p = positionOffset;
    QMP::Quat r = rotationOffset;
    if (!(setup.m_offsetsInHipsFrame & 1))
    {
        // A vector needs one rotation to change frame, a rotation is conjugated. With the hips
        // turned 90 degrees about y, a character-space offset of (1, 0, 0) becomes (0, 0, 1) here.
        p = Hc.rotateVector(positionOffset);
        r = Hc * rotationOffset * H.q;
    }

    const PosQuat hipsLocal = iknodes::readLocalFilled(rig, output, uint32_t(hips));
    const QMP::Quat D = iknodes::fastSlerp(QMP::Quat::identity(), r, w2);
    QMP::Vector3* hipsPosition = output.getPosQuatChannelPos(uint32_t(hips));
    // The channel is relative to the hips' parent, so the shift is turned by the hips' local
    // attitude first. The fourth component is put back afterwards because the vector sum
    // overwrites it.
    const float fourth = hipsPosition->w;
    *hipsPosition = hipsLocal.t + hipsLocal.q.rotateVector(p * w2);
    hipsPosition->w = fourth;
    *output.getPosQuatChannelQuat(uint32_t(hips)) = hipsLocal.q * D;

    // The twist is taken from the weighted turn D, not from r, so the feet follow no further than
    // the hips really turn.
    const QMP::Quat T = twistAbout(D, a);
    for (uint32_t leg = 0; leg < 2; ++leg)
        solveLeg(output, rig, setup, chain, leg, hips, p, D, T, w1, w2);
    output.calculateFullFlag();
}

namespace {

// The two instances differ only in their task ID and in the semantic of the pose buffers in slots
// 0 and 1.
template <uint32_t TaskID, uint16_t Semantic>
Task* queueHipsIK(NodeDef* nodeDef, TaskQueue* queue, Network* net, Task* dependentTask,
                  TaskParameter* dependentParameter)
{
    // Only the hips weight switches the node off: the feet's orientation
    // weight at 0 is a valid setting that keeps their animated orientation.
    constexpr uint32_t kHipsWeight = 4;
    // The weight is evaluated while queueing, so a switched-off node creates no task of its own. A
    // connection that yields no value does not switch it off.
    if (iknodes::isInputCPConnected(nodeDef, kHipsWeight))
    {
        const InputCPConnection* c = nodeDef->getInputCPConnection(uint8_t(kHipsWeight));
        const auto* w2 =
            static_cast<const AttribDataFloat*>(net->updateOutputCPAttribute(c->m_sourceNodeID, c->m_sourcePinIndex));
        if (w2 && w2->m_value < iknodes::kPassThroughWeight)
            return queuePassThroughChild0(nodeDef, queue, net, dependentTask, dependentParameter);
    }

    const uint16_t nodeID = nodeDef->getNodeID();
    // Slots: 0 pose in, 1 pose out, 2 rig, 3 setup, 4 chain, 5 to 9 the control parameters.
    Task* task = queue->createTask(TaskID, nodeID, 10, dependentTask, dependentParameter);
    if (!task)
        return nullptr;
    iknodes::dependentInput(task, net, 0, net->getActiveChildNodeID(nodeID, 0), Semantic);
    iknodes::frameOutput(task, net, 1, nodeID, Semantic);
    const uint16_t animSet = iknodes::nodeAnimSet(net, nodeID);
    iknodes::definitionInput(task, 2, net->getNetworkDef()->getNodeDef(0), ATTRIB_SEMANTIC_RIG, animSet);
    iknodes::definitionInput(task, 3, nodeDef, ATTRIB_SEMANTIC_NODE_SPECIFIC_DEF, 0);
    iknodes::definitionInput(task, 4, nodeDef, ATTRIB_SEMANTIC_NODE_SPECIFIC_DEF_ANIM_SET, animSet);
    // Listed in connection order: connection c fills slot 5 + c, so the hips weight, connection 4,
    // is read back from slot 9.
    const uint16_t semantics[5] = {ATTRIB_SEMANTIC_CP_VECTOR3, ATTRIB_SEMANTIC_CP_VECTOR4, ATTRIB_SEMANTIC_CP_VECTOR3,
                                   ATTRIB_SEMANTIC_CP_FLOAT, ATTRIB_SEMANTIC_CP_FLOAT};
    for (uint32_t c = 0; c < 5; ++c)
        iknodes::bindInputCP(task, 5 + c, nodeDef, net, c, semantics[c], true);
    return task;
}

void hipsIKTask(Dispatcher::TaskParameters* p)
{
    const auto* in = inputAttrib<AttribDataTransformBuffer>(p, 0);
    const AnimRigDef* rig = iknodes::rigOf(inputAttrib<AttribData>(p, 2));
    const auto* setup = inputAttrib<AttribDataHipsIKSetup>(p, 3);
    const auto* chain = inputAttrib<AttribDataHipsIKChain>(p, 4);
    QMP_ASSERT(in && rig && setup && chain, "a hips IK task lacks its pose, rig, setup or chain");
    const QMP::DataBuffer* input = in->m_transformBuffer.get();
    auto* out = static_cast<AttribDataTransformBuffer*>(p->createOutputAttribTransformBuffer(1, input->getLength()));

    QMP::Vector3 position(0, 0, 0, 0);
    if (const auto* offset = inputAttrib<AttribDataVector3>(p, 5))
        position = offset->m_value;
    QMP::Quat rotation = QMP::Quat::identity();
    // A connected quaternion may have any length and is normalised; one built from Euler angles is
    // already of unit length.
    if (const auto* q = inputAttrib<AttribDataVector4>(p, 6))
        rotation = iknodes::normalisedOrIdentity(q->m_value);
    else if (const auto* euler = inputAttrib<AttribDataVector3>(p, 7))
        rotation = hipsIKEulerRotation(euler->m_value);
    const auto* footWeight = inputAttrib<AttribDataFloat>(p, 8);
    const auto* hipsWeight = inputAttrib<AttribDataFloat>(p, 9);
    // Connected weights are clamped to [0, 1], while the setup's default is taken as stored.
    // Without a hips weight the offsets apply in full.
    const float w1 = footWeight ? taskinputs::clamp01(footWeight->m_value) : setup->m_defaultFootOrientationWeight;
    const float w2 = hipsWeight ? taskinputs::clamp01(hipsWeight->m_value) : 1.0f;
    subTaskHipsIKTransforms(*input, *out->m_transformBuffer.get(), *rig, *setup, *chain, position, rotation, w1, w2);
}

} // namespace

Task* nodeHipsIKQueueUpdateTransforms(NodeDef* nodeDef, TaskQueue* queue, Network* net, Task* dependentTask,
                                      TaskParameter* dependentParameter)
{
    return queueHipsIK<kTaskTransforms, ATTRIB_SEMANTIC_TRANSFORM_BUFFER>(nodeDef, queue, net, dependentTask,
                                                                          dependentParameter);
}

Task* nodeHipsIKQueueUpdateTrajectoryDeltaAndTransforms(NodeDef* nodeDef, TaskQueue* queue, Network* net,
                                                        Task* dependentTask, TaskParameter* dependentParameter)
{
    return queueHipsIK<kTaskTrajectoryDeltaAndTransforms, ATTRIB_SEMANTIC_TRAJECTORY_DELTA_TRANSFORM_BUFFER>(
        nodeDef, queue, net, dependentTask, dependentParameter);
}

void TaskHipsIKTransforms(Dispatcher::TaskParameters* parameters)
{
    hipsIKTask(parameters);
}

void TaskHipsIKTrajectoryDeltaAndTransforms(Dispatcher::TaskParameters* parameters)
{
    hipsIKTask(parameters);
}

} // namespace KR
