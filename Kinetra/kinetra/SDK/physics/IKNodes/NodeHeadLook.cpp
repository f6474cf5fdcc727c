#include "IKNodes/NodeHeadLook.h"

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

namespace KR {

using iknodes::PosQuat;

namespace {

constexpr uint32_t kTaskTransforms = 52;
constexpr uint32_t kTaskTrajectoryDeltaAndTransforms = 53;
constexpr uint32_t kTaskSetup = 54;

} // namespace

bool AttribDataHeadLookSetup::locate(AttribData* attrib, uint32_t size)
{
    return size >= sizeof(AttribDataHeadLookSetup) && AttribData::locate(attrib, size);
}
void AttribDataHeadLookSetup::dislocate(AttribData*) {}

bool AttribDataHeadLookChain::locate(AttribData* attrib, uint32_t size)
{
    if (size < sizeof(AttribDataHeadLookChain))
        return false;
    const auto* chain = static_cast<const AttribDataHeadLookChain*>(attrib);
    if (chain->m_jointCount > kMaxJoints ||
        !iknodes::checkEmbeddedPointIK(attrib, size, sizeof(AttribDataHeadLookChain),
                                       AttribDataHeadLookChain::kPointIKParamsField,
                                       chain->m_jointCount + 1))
        return false;
    return AttribData::locate(attrib, size);
}
void AttribDataHeadLookChain::dislocate(AttribData*) {}
void AttribDataHeadLookChain::relocate(AttribData*) {}

void subTaskHeadLookTransforms(QMP::MemoryAllocator& scratch, const QMP::DataBuffer& input,
                               const QMP::Vector3& deltaPosition, const QMP::Quat& deltaAttitude,
                               const float* weight, const QMP::Vector3& target, const AttribDataHeadLookChain& chain,
                               const AttribDataHeadLookSetup& setup, const AnimRigDef& rig, QMP::DataBuffer& output,
                               const PosQuat& world)
{
    const float w = weight ? taskinputs::clamp01(*weight) : setup.m_defaultBlendWeight;
    iknodes::copyBuffer(output, input);

    const int32_t end = int32_t(chain.m_endJointIndex);
    const int32_t root = int32_t(chain.m_rootJointIndex);
    for (int32_t j = end; iknodes::isJoint(rig, j) && j >= root;)
    {
        iknodes::readLocalFilled(rig, output, uint32_t(j));
        const int32_t parent = iknodes::parentOf(rig, j);
        if (parent >= j) // parents come before their children; anything else would loop
            break;
        j = parent;
    }
    output.calculateFullFlag();

    // The chain's joints from the top down; a chain that runs out of parents
    // before jointCount joints is not solved.
    const uint32_t n = chain.m_jointCount;
    auto* joints = static_cast<uint32_t*>(scratch.allocate(sizeof(uint32_t) * (n + 1), 16));
    auto* transforms = static_cast<PosQuat*>(scratch.allocate(sizeof(PosQuat) * (n + 1), 16));
    auto* indices = static_cast<uint32_t*>(scratch.allocate(sizeof(uint32_t) * (n + 1), 16));
    QMP_ASSERT(joints && transforms && indices, "out of scratch memory for a head-look chain of %u joints", n);
    bool valid = iknodes::isChannel(rig, output, end);
    int32_t j = end;
    for (uint32_t i = n; i-- > 0;)
    {
        valid = valid && iknodes::isJoint(rig, j);
        joints[i] = valid ? uint32_t(j) : 0;
        j = valid ? iknodes::parentOf(rig, j) : -1;
    }

    if (valid)
    {
        QMP::Vector3 t = target;
        const float fourth = t.w;
        if (setup.m_worldSpaceTarget & 1)
            t = iknodes::intoFrame(world, t);
        if ((setup.m_worldSpaceTarget & 1) || (setup.m_applyTrajectoryDeltaToTarget & 1))
            t = iknodes::intoFrame({deltaPosition, deltaAttitude}, t);
        t.w = fourth;

        const PosQuat base = iknodes::parentFrame(rig, output, root);
        for (uint32_t i = 0; i < n; ++i)
        {
            transforms[i] = iknodes::readLocal(rig, output, joints[i]);
            indices[i] = i;
        }
        transforms[n] = {chain.m_pointOffset, QMP::Quat::identity()};
        indices[n] = n;

        const QMRU::PointIK::Params params =
            iknodes::embeddedPointIKParams(&chain, AttribDataHeadLookChain::kPointIKParamsField);
        QMRU::PointIK::solve(params, transforms, indices, n + 1, t, &base, nullptr);
        for (uint32_t i = 0; i < n; ++i)
        {
            QMP::Quat* q = output.getPosQuatChannelQuat(joints[i]);
            *q = iknodes::fastSlerp(*q, transforms[i].q, w);
        }
    }
    scratch.free(joints);
    scratch.free(transforms);
    scratch.free(indices);
}

namespace {

template <uint32_t TaskID, uint16_t Semantic>
Task* queueHeadLook(NodeDef* nodeDef, TaskQueue* queue, Network* net, Task* dependentTask,
                    TaskParameter* dependentParameter)
{
    if (iknodes::connectedWeightAtMost(nodeDef, net, 1, iknodes::kPassThroughWeight))
        return queuePassThroughChild0(nodeDef, queue, net, dependentTask, dependentParameter);
    constexpr bool kWithDelta = Semantic == ATTRIB_SEMANTIC_TRANSFORM_BUFFER;
    constexpr uint32_t k = kWithDelta ? 1 : 0;
    const uint16_t nodeID = nodeDef->getNodeID();
    Task* task = queue->createTask(TaskID, nodeID, 8 + k, dependentTask, dependentParameter);
    if (!task)
        return nullptr;
    const uint16_t child = net->getActiveChildNodeID(nodeID, 0);
    const uint16_t animSet = iknodes::nodeAnimSet(net, nodeID);
    iknodes::dependentInput(task, net, 0, child, Semantic);
    if (kWithDelta)
        iknodes::dependentInput(task, net, 1, child, ATTRIB_SEMANTIC_TRAJECTORY_DELTA_TRANSFORM);
    iknodes::bindInputCP(task, 1 + k, nodeDef, net, 1, ATTRIB_SEMANTIC_CP_FLOAT, true);
    iknodes::bindInputCP(task, 2 + k, nodeDef, net, 0, ATTRIB_SEMANTIC_CP_VECTOR3, false);
    iknodes::definitionInput(task, 3 + k, nodeDef, ATTRIB_SEMANTIC_NODE_SPECIFIC_DEF_ANIM_SET, animSet);
    iknodes::definitionInput(task, 4 + k, nodeDef, ATTRIB_SEMANTIC_NODE_SPECIFIC_DEF, 0);
    iknodes::definitionInput(task, 5 + k, net->getNetworkDef()->getNodeDef(0), ATTRIB_SEMANTIC_RIG, animSet);
    iknodes::frameOutput(task, net, 6 + k, nodeID, Semantic);
    if (kWithDelta)
        iknodes::dependentInput(task, net, 8, nodeID, ATTRIB_SEMANTIC_TRAJECTORY_TRANSFORM);
    else
        iknodes::characterControllerInput(task, net, 7);
    return task;
}

void headLookTask(Dispatcher::TaskParameters* p, uint32_t k)
{
    const auto* in = inputAttrib<AttribDataTransformBuffer>(p, 0);
    const auto* weight = inputAttrib<AttribDataFloat>(p, 1 + k);
    const auto* target = inputAttrib<AttribDataVector3>(p, 2 + k);
    const auto* chain = inputAttrib<AttribDataHeadLookChain>(p, 3 + k);
    const auto* setup = inputAttrib<AttribDataHeadLookSetup>(p, 4 + k);
    const AnimRigDef* rig = iknodes::rigOf(inputAttrib<AttribData>(p, 5 + k));
    QMP_ASSERT(in && chain && setup && rig, "a head-look task lacks its pose, chain, setup or rig");
    const QMP::DataBuffer* input = in->m_transformBuffer.get();
    auto* out = static_cast<AttribDataTransformBuffer*>(
        p->createOutputAttribTransformBuffer(6 + k, rig->getNumBones()));
    QMP::DataBuffer* output = out->m_transformBuffer.get();
    if (!target)
    {
        // No target to look at: the animation stands.
        iknodes::copyBuffer(*output, *input);
        return;
    }
    const iknodes::TrajectoryFrame frame = iknodes::trajectoryFrameOf(p, k, *input);
    subTaskHeadLookTransforms(*p->m_dispatcher->getTempMemoryAllocator(), *input, frame.deltaPosition,
                              frame.deltaAttitude, weight ? &weight->m_value : nullptr, target->m_value, *chain,
                              *setup, *rig, *output, frame.world);
}

} // namespace

Task* nodeHeadLookQueueHeadLookSetup(NodeDef* nodeDef, TaskQueue* queue, Network* net, Task* dependentTask,
                                     TaskParameter* dependentParameter)
{
    return iknodes::queueSetupTask(nodeDef, queue, net, dependentTask, dependentParameter, kTaskSetup);
}

Task* nodeHeadLookQueueHeadLookTransformBuffs(NodeDef* nodeDef, TaskQueue* queue, Network* net, Task* dependentTask,
                                              TaskParameter* dependentParameter)
{
    return queueHeadLook<kTaskTransforms, ATTRIB_SEMANTIC_TRANSFORM_BUFFER>(nodeDef, queue, net, dependentTask,
                                                                            dependentParameter);
}

Task* nodeHeadLookQueueHeadLookTrajectoryDeltaAndTransformBuffs(NodeDef* nodeDef, TaskQueue* queue, Network* net,
                                                                Task* dependentTask, TaskParameter* dependentParameter)
{
    return queueHeadLook<kTaskTrajectoryDeltaAndTransforms, ATTRIB_SEMANTIC_TRAJECTORY_DELTA_TRANSFORM_BUFFER>(
        nodeDef, queue, net, dependentTask, dependentParameter);
}

void TaskHeadLookTransforms(Dispatcher::TaskParameters* parameters)
{
    headLookTask(parameters, 1);
}

void TaskHeadLookTrajectoryDeltaAndTransforms(Dispatcher::TaskParameters* parameters)
{
    headLookTask(parameters, 0);
}

} // namespace KR
