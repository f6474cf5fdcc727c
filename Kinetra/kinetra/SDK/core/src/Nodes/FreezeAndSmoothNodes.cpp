/*
 * Holds a pose or smooths it over time, in two halves: queuing functions that build tasks, and the
 * task bodies that run on them. The freeze half copies the network output node's pose of the
 * previous frame, or takes the rig's bind pose when there is none. The smooth half filters its
 * first child's pose against its own results of the last three frames. Those results are kept
 * nowhere but in the node bins, so parameter lifespans and frame numbers carry the state.
 * Parameter indices are the contract between the halves: an index set while queuing is the one the
 * task body reads.
 */
#include "Nodes/FreezeAndSmoothNodes.h"

#include "KR/AnimRigDef.h"
#include "KR/AttribDataTypes.h"
#include "KR/AttribSemantics.h"
#include "KR/Manager.h"
#include "KR/Network.h"
#include "KR/NetworkDef.h"
#include "KR/NodeDef.h"
#include "KR/PlaybackPos.h"
#include "KR/Task.h"
#include "KR/TaskQueue.h"
#include "Nodes/QueueParams.h"
#include "Nodes/TaskParameterAccess.h"
#include "QMP/DataBuffer.h"

#include <algorithm>
#include <cstring>

namespace KR {

void subTaskBufferLastFramesTransformBuffer(Dispatcher::TaskParameters* p, uint16_t)
{
    // A null buffer here means the bin lookup made while queuing found no earlier pose. The bind
    // pose below then takes its place, so a freeze on the very first frame still has something to
    // show.
    if (const QMP::DataBuffer* last = transformBufferOf(inputAttrib<AttribData>(p, 0)))
    {
        copyTransformsToOutput(p, 2, last->getLength(), last);
        return;
    }
    const AnimRigDef* rig = rigFromAttrib(inputAttrib<AttribData>(p, 1));
    const uint32_t bones = rig ? rig->getNumBones() : 0u;
    QMP::DataBuffer* out = transformBufferOf(p->createOutputAttribTransformBuffer(2, bones));
    const QMP::DataBuffer* bind = rig && rig->getBindPose() ? rig->getBindPose()->m_transformBuffer.get() : nullptr;
    for (uint32_t i = 0; i < bones; ++i)
    {
        if (bind && i < bind->getLength())
        {
            *out->getPosQuatChannelPos(i) = *bind->getPosQuatChannelPos(i);
            *out->getPosQuatChannelQuat(i) = *bind->getPosQuatChannelQuat(i);
        }
        // Marked used outside the bind test, so the result counts as a full pose, which is what
        // m_full states after the loop.
        out->setChannelUsed(i);
    }
    out->m_full = 1;
}

void TaskBufferLastFramesTransformBuffer(Dispatcher::TaskParameters* p)
{
    subTaskBufferLastFramesTransformBuffer(p, 0);
}

void TaskBufferLastFramesTrajectoryDeltaAndTransformBuffer(Dispatcher::TaskParameters* p)
{
    subTaskBufferLastFramesTransformBuffer(p, 0);
}

void TaskBufferLastFramesTransformsZeroTrajectory(Dispatcher::TaskParameters* p)
{
    // Must run first: it creates the output in parameter 2, whose channel 0 is then overwritten
    // with a zero translation and identity rotation. The remaining channels keep the frozen pose.
    subTaskBufferLastFramesTransformBuffer(p, 0);
    QMP::DataBuffer* out = transformBufferOf(p->m_parameters[2].m_attribDataHandle.m_attribData);
    if (out && out->getLength() > 0)
    {
        *out->getPosQuatChannelPos(0) = {0.0f, 0.0f, 0.0f, 0.0f};
        *out->getPosQuatChannelQuat(0) = QMP::Quat::identity();
    }
}

// ---------------------------------------------------------------------------
// Smoothing.

float smoothTransformsFastLog10(float x)
{
    // log10 sampled at uneven points and joined by straight lines; -1000 stands for minus infinity
    // at 0. For x = 0.25 the segment is 0.22 to 0.4, t is about 0.167 and the result about -0.614,
    // where the true value is -0.602.
    static constexpr float kX[] = {0.0f, 0.01f, 0.04f, 0.1f, 0.22f, 0.4f, 0.7f, 1.0f};
    static constexpr float kY[] = {-1000.0f, -2.0f, -1.39794f, -1.0f, -0.657577f, -0.39794f, -0.1549f, 0.0f};
    constexpr int kLast = 7;
    int i = 1;
    // Starts at 1 so that i - 1 is valid, and stops at the last entry, so x above 1 extends the
    // final segment and gives a positive result. An x equal to a table point falls in the segment
    // that begins there, with t = 0.
    while (i < kLast && !(kX[i] > x))
        ++i;
    const float t = (x - kX[i - 1]) / (kX[i] - kX[i - 1]);
    return kY[i - 1] + (kY[i] - kY[i - 1]) * t;
}

float smoothTransformsStiffness(float x)
{
    // A larger x gives a lower stiffness and so a slower response: 0.01 gives about 107, 0.1 about
    // 53.5. The clamp holds the result at 1200 for x below roughly 0.0098 and at 3 from roughly
    // 0.89 upward, including x above 1 where the product turns negative.
    return std::clamp(-53.472923f * smoothTransformsFastLog10(x), 3.0f, 1200.0f);
}

namespace {

// Third-order low-pass filter per bone, computed from this frame's input and the three previous
// outputs. The early returns come after the output has been made from the input, so they leave an
// unsmoothed pose.
void smoothTransforms(Dispatcher::TaskParameters* p)
{
    const AnimRigDef* rig = rigFromAttrib(inputAttrib<AttribData>(p, 0));
    const QMP::DataBuffer* input = transformBufferOf(inputAttrib<AttribData>(p, 1));
    const uint32_t bones = rig ? rig->getNumBones() : 0u;
    QMP::DataBuffer* out = copyTransformsToOutput(p, 2, bones, input);
    if (!input || input->getLength() != bones)
        return;

    const auto* time = inputAttrib<AttribDataUpdatePlaybackPos>(p, 7);
    const auto* lastTime = inputAttrib<AttribDataUpdatePlaybackPos>(p, 8);
    float dt = 0.0f;
    // An absolute time needs last frame's value to give a step, e.g. 2.00 after 1.97 gives 0.03,
    // and counts as no step without it. A relative time is the step itself.
    if (time)
        dt = time->m_isAbsolute ? (lastTime ? time->m_value - lastTime->m_value : 0.0f) : time->m_value;
    // Time going backwards (a jump in absolute time, or a negative step) is a
    // restart for the filter: with a negative step its denominator can reach
    // zero and the pose would explode.
    dt = std::max(dt, 0.0f);
    const auto* control = inputAttrib<AttribDataFloat>(p, 9);
    const float multiplier = control ? control->m_value : 1.0f;

    const QMP::DataBuffer* y1 = transformBufferOf(inputAttrib<AttribData>(p, 3));
    // Missing history falls back to the next newer pose, and in the end to the output, which
    // starts as a copy of the input. With all three equal to the input the filter returns the
    // input, so smoothing starts without a jump.
    if (!y1)
        y1 = out;
    const QMP::DataBuffer* y2 = transformBufferOf(inputAttrib<AttribData>(p, 4));
    if (!y2)
        y2 = y1;
    const QMP::DataBuffer* y3 = transformBufferOf(inputAttrib<AttribData>(p, 5));
    if (!y3)
        y3 = y2;
    if (y1->getLength() != bones || y2->getLength() != bones || y3->getLength() != bones)
        return;

    const auto* weights = inputAttrib<AttribDataArray>(p, 6);
    for (uint32_t i = 0; i < bones; ++i)
    {
        if (!input->isChannelUsed(i))
            continue;
        // A bone past the end of the weight array gets 0, and 0 means no smoothing: the copied
        // input stays. The control value scales the weights, so a control of 0 turns the filter
        // off for the whole pose.
        const float x = (weights && i < weights->m_numValues ? weights->values<float>()[i] : 0.0f) * multiplier;
        if (x == 0.0f)
            continue;
        // The polynomial 1 + 2s + 2s² + s³ of a Butterworth filter, discretised with backward
        // differences. The weights k0, k1, -k2 and 1 add up to 1/d, so a constant pose passes
        // unchanged: a = 1 gives (1 + 9 - 5 + 1) / 6. As a is not negative, the divisor is at
        // least 1.
        const float a = smoothTransformsStiffness(x) * dt;
        const float k0 = a * a * a;
        const float k1 = 2.0f * a * a + 4.0f * a + 3.0f;
        const float k2 = 2.0f * a + 3.0f;
        const float d = 1.0f / (a * a * a + 2.0f * a * a + 2.0f * a + 1.0f);
        // Translation is filtered only up to and including the root bone; later bones keep the
        // input's translation and have just their rotation smoothed. The rig can't be null here,
        // because without one the bone count is 0 and the loop doesn't run.
        if (i <= rig->m_rootBoneIndex)
        {
            const QMP::Vector3& in = *input->getPosQuatChannelPos(i);
            const QMP::Vector3& p1 = *y1->getPosQuatChannelPos(i);
            const QMP::Vector3& p2 = *y2->getPosQuatChannelPos(i);
            const QMP::Vector3& p3 = *y3->getPosQuatChannelPos(i);
            *out->getPosQuatChannelPos(i) = {d * (k0 * in.x + k1 * p1.x - k2 * p2.x + p3.x),
                                             d * (k0 * in.y + k1 * p1.y - k2 * p2.y + p3.y),
                                             d * (k0 * in.z + k1 * p1.z - k2 * p2.z + p3.z), 0.0f};
        }
        const QMP::Quat& qin = *input->getPosQuatChannelQuat(i);
        // q and -q are the same rotation, but summing them component by component would cancel
        // them out. Each history rotation is therefore flipped to the input's side before it is
        // blended.
        const auto aligned = [&qin](const QMP::Quat& q) { return q.dot(qin) < 0.0f ? -q : q; };
        const QMP::Quat q1 = aligned(*y1->getPosQuatChannelQuat(i));
        const QMP::Quat q2 = aligned(*y2->getPosQuatChannelQuat(i));
        const QMP::Quat q3 = aligned(*y3->getPosQuatChannelQuat(i));
        QMP::Quat q{d * (k0 * qin.x + k1 * q1.x - k2 * q2.x + q3.x), d * (k0 * qin.y + k1 * q1.y - k2 * q2.y + q3.y),
                    d * (k0 * qin.z + k1 * q1.z - k2 * q2.z + q3.z), d * (k0 * qin.w + k1 * q1.w - k2 * q2.w + q3.w)};
        // A weighted sum of unit quaternions is not of unit length in general, so it has to be
        // rescaled to be a rotation again.
        q.normalise();
        *out->getPosQuatChannelQuat(i) = q;
    }
    out->m_full = input->m_full;
}

} // namespace

void TaskOutputSmoothTransformsTransforms(Dispatcher::TaskParameters* p)
{
    smoothTransforms(p);
}

void TaskOutputSmoothTransformsTrajectoryDeltaAndTransforms(Dispatcher::TaskParameters* p)
{
    smoothTransforms(p);
}

// ---------------------------------------------------------------------------
// Queuing.

namespace {

constexpr uint32_t kFlagsBinLookup = kFlagsOptionalInput; // 14: taken from the bin, nothing queued

// An attribute of an earlier frame from the bin, bound without queuing.
void binLookup(Task* task, Network* net, uint32_t index, uint16_t semantic, uint16_t owner, uint16_t target,
               uint32_t frame, uint16_t lifespan)
{
    TaskParameter* param = &task->m_params[index];
    // The key is set before the lookup, and the handle is filled in only when the bin has a match.
    // Task bodies must therefore cope with an absent attribute.
    param->init(semantic, owner, target, kFlagsBinLookup, frame, kAnySet, lifespan);
    if (NodeBinEntry* entry = net->getAttribDataNodeBinEntry(semantic, owner, target, frame, kAnySet))
        param->m_attribDataHandle = entry->m_attribDataHandle;
}

// Parameters: 0 the previous pose, 1 the rig, 2 the output. With Once the output is valid for all
// frames and permanent, so one captured pose can serve later frames; otherwise it belongs to the
// current frame and is captured anew.
template <uint32_t TaskID, uint16_t Semantic, bool Once>
Task* queueFreeze(NodeDef* nodeDef, TaskQueue* queue, Network* net, Task* dependentTask,
                  TaskParameter* dependentParameter)
{
    const uint16_t nodeID = nodeDef->getNodeID();
    const uint16_t animSet = nodeAnimSet(net, nodeID);
    Task* task = queue->createTask(TaskID, nodeID, 3, dependentTask, dependentParameter);
    if (!task)
        return nullptr;
    // Owned by the network's output node, not by this one: what gets frozen is the final pose of
    // the whole network, whichever nodes produced it.
    binLookup(task, net, 0, Semantic, net->getOutputNodeID(), kAnyTarget, net->getCurrentFrameNo() - 1, 0);
    definitionInput(task, 1, net->getNetworkDef(), ATTRIB_SEMANTIC_RIG, animSet);
    task->m_params[2].init(Semantic, nodeID, kAnyTarget, TPARAM_FLAG_OUTPUT,
                           Once ? kValidAllFrames : net->getCurrentFrameNo(), animSet,
                           Once ? kLifespanPermanent : uint16_t(0));
    return task;
}

template <uint32_t TaskID, uint16_t Semantic>
Task* queueSmooth(NodeDef* nodeDef, TaskQueue* queue, Network* net, Task* dependentTask,
                  TaskParameter* dependentParameter)
{
    const uint16_t nodeID = nodeDef->getNodeID();
    const uint16_t animSet = nodeAnimSet(net, nodeID);
    Task* task = queue->createTask(TaskID, nodeID, 10, dependentTask, dependentParameter);
    if (!task)
        return nullptr;
    const uint32_t frame = net->getCurrentFrameNo();
    definitionInput(task, 0, net->getNetworkDef(), ATTRIB_SEMANTIC_RIG, animSet);
    TaskParameter* input = &task->m_params[1];
    input->init(Semantic, nodeDef->getChildNodeID(0), kAnyTarget, TPARAM_FLAG_INPUT | TPARAM_FLAG_OPTIONAL, frame,
                kAnySet, 0);
    addDependency(task, net, input);
    // The lifespan of 4 keeps this output in the bin long enough for the lookups below, which
    // reach back three frames. Shortening it would starve the filter of history.
    task->m_params[2].init(Semantic, nodeID, kAnyTarget, TPARAM_FLAG_OUTPUT, frame, kAnySet, 4);
    for (uint32_t back = 1; back <= 3; ++back)
        binLookup(task, net, 2 + back, Semantic, nodeID, kAnyTarget, frame - back, 0);
    definitionInput(task, 6, nodeDef, ATTRIB_SEMANTIC_BONE_WEIGHTS, animSet);
    const uint16_t parent = net->getActiveParentNodeID(nodeID);
    // Both times are keyed by the currently active parent, with this node as target. This frame's
    // value is a real dependency that may queue work, while last frame's is only looked up.
    dependentInput(task, net, 7, ATTRIB_SEMANTIC_UPDATE_TIME_POS, parent, nodeID, frame, kAnySet);
    binLookup(task, net, 8, ATTRIB_SEMANTIC_UPDATE_TIME_POS, parent, nodeID, frame - 1, 0);
    TaskParameter* control = &task->m_params[9];
    const InputCPConnection* source =
        nodeDef->getNumInputCPConnections() > 0 ? nodeDef->getInputCPConnection(0) : nullptr;
    // A connected control parameter hands over its pin's attribute directly. Without a connection
    // no handle is bound here, and the task uses a multiplier of 1 when the attribute is absent.
    if (source && source->m_sourceNodeID != kInvalidNodeID)
    {
        control->init(ATTRIB_SEMANTIC_CP_FLOAT, source->m_sourceNodeID, source->m_sourcePinIndex, kFlagsBinLookup,
                      frame, kAnySet, kLifespanPermanent);
        control->m_attribDataHandle =
            net->getOutputCPPin(source->m_sourceNodeID, source->m_sourcePinIndex)->m_attribDataHandle;
    }
    else
        control->init(ATTRIB_SEMANTIC_CP_FLOAT, nodeID, kAnyTarget, kFlagsBinLookup, frame, kAnySet,
                      kLifespanPermanent);
    return task;
}

constexpr uint16_t kTB = ATTRIB_SEMANTIC_TRANSFORM_BUFFER;
constexpr uint16_t kTDTB = ATTRIB_SEMANTIC_TRAJECTORY_DELTA_TRANSFORM_BUFFER;

} // namespace

Task* nodeFreezePassThroughLastTransforms(NodeDef* nodeDef, TaskQueue* queue, Network* net, Task* dependentTask,
                                          TaskParameter* dependentParameter)
{
    return queueFreeze<21, kTB, false>(nodeDef, queue, net, dependentTask, dependentParameter);
}
Task* nodeFreezePassThroughLastTrajectoryDeltaAndTransforms(NodeDef* nodeDef, TaskQueue* queue, Network* net,
                                                            Task* dependentTask, TaskParameter* dependentParameter)
{
    return queueFreeze<22, kTDTB, false>(nodeDef, queue, net, dependentTask, dependentParameter);
}
Task* nodeFreezePassThroughLastTransformsOnce(NodeDef* nodeDef, TaskQueue* queue, Network* net, Task* dependentTask,
                                              TaskParameter* dependentParameter)
{
    return queueFreeze<21, kTB, true>(nodeDef, queue, net, dependentTask, dependentParameter);
}
Task* nodeFreezePassThroughLastTrajectoryDeltaAndTransformsOnce(NodeDef* nodeDef, TaskQueue* queue, Network* net,
                                                                Task* dependentTask,
                                                                TaskParameter* dependentParameter)
{
    // Task 23 rather than 22, unlike the per-frame variant: the pose is kept for good, so this
    // version has a task ID of its own.
    return queueFreeze<23, kTDTB, true>(nodeDef, queue, net, dependentTask, dependentParameter);
}

uint16_t nodeFreezeHasQueuingFunction(uint16_t, bool, uint16_t semantic, NodeDef* nodeDef, Network*)
{
    // The mask 0x7240 has bits 6, 9, 12, 13 and 14 set, and those semantics are answered by this
    // node itself: 6 matches 0x40, while 7 tests 0x80 and yields the invalid ID. The bound of 14
    // comes first so that a large semantic never becomes an out-of-range shift.
    return semantic <= 14 && (0x7240u & (1u << semantic)) ? nodeDef->getNodeID() : kInvalidNodeID;
}

Task* nodeSmoothTransformsQueueTransforms(NodeDef* nodeDef, TaskQueue* queue, Network* net, Task* dependentTask,
                                          TaskParameter* dependentParameter)
{
    return queueSmooth<175, kTB>(nodeDef, queue, net, dependentTask, dependentParameter);
}
Task* nodeSmoothTransformsQueueTrajectoryDeltaAndTransforms(NodeDef* nodeDef, TaskQueue* queue, Network* net,
                                                            Task* dependentTask, TaskParameter* dependentParameter)
{
    return queueSmooth<176, kTDTB>(nodeDef, queue, net, dependentTask, dependentParameter);
}

} // namespace KR
