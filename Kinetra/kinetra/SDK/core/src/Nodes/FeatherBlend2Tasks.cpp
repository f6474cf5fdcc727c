#include "Nodes/FeatherBlend2Tasks.h"

#include "KR/AnimRigDef.h"
#include "KR/AttribDataTypes.h"
#include "KR/Manager.h"
#include "Nodes/BlendOps.h"
#include "Nodes/internal/TaskInputs.h"
#include "QMP/Assert.h"
#include "QMP/DataBuffer.h"

#include <cstring>

namespace KR {

namespace {

using QMP::DataBuffer;
using Kernel = void (*)(DataBuffer*, const DataBuffer*, const DataBuffer*, float, uint32_t, const float*);

const DataBuffer* bufferOf(Dispatcher::TaskParameters* p, uint32_t index)
{
    auto* attrib = inputAttrib<AttribDataTransformBuffer>(p, index);
    QMP_ASSERT(attrib, "a feather blend task has no transform buffer in parameter %u", index);
    return attrib->m_transformBuffer.get();
}

// The bone weight of the trajectory bone of the rig of parameter 5; 1 when
// the rig or its entry is missing (as the kernel weighs a channel past the
// array's end).
float trajectoryBoneWeight(Dispatcher::TaskParameters* p, uint32_t numWeights, const float* weights)
{
    const AttribData* rigAttrib = inputAttrib<AttribData>(p, 5);
    if (!rigAttrib || !weights)
        return 1.0f;
    uint32_t rigID;
    std::memcpy(&rigID, rigAttrib->bytes() + 16, sizeof(rigID));
    const auto* rig = static_cast<const AnimRigDef*>(Manager::findObjectByID(rigID));
    if (!rig || rig->m_trajectoryBoneIndex >= numWeights)
        return 1.0f;
    return weights[rig->m_trajectoryBoneIndex];
}

void featherTrajectory(Dispatcher::TaskParameters* p, DataBuffer* out, const DataBuffer* s0, const DataBuffer* s1,
                       float w, uint32_t numWeights, const float* weights)
{
    const bool in0 = s0->isChannelUsed(0);
    const bool in1 = s1->isChannelUsed(0);
    if (!in0 && !in1)
    {
        *out->getPosQuatChannelQuat(0) = QMP::Quat::identity();
        out->getPosQuatChannelPos(0)->setToZero();
        out->setChannelUnused(0);
        return;
    }
    out->setChannelUsed(0);
    if (!in0 || !in1)
    {
        const DataBuffer* from = in0 ? s0 : s1;
        *out->getPosQuatChannelQuat(0) = *from->getPosQuatChannelQuat(0);
        *out->getPosQuatChannelPos(0) = *from->getPosQuatChannelPos(0);
        return;
    }
    // The product is formed before the clamp: w itself is not clamped first.
    const float t = taskinputs::clamp01(w * trajectoryBoneWeight(p, numWeights, weights));
    BlendOpsBase::interpBlendQuats(out->getPosQuatChannelQuat(0), s0->getPosQuatChannelQuat(0),
                                   s1->getPosQuatChannelQuat(0), t);
    QMP::Vector3 position;
    QMP::Vector3::slerp(position, *s0->getPosQuatChannelPos(0), *s1->getPosQuatChannelPos(0), t);
    QMP::Vector3* at = out->getPosQuatChannelPos(0);
    at->x = position.x;
    at->y = position.y;
    at->z = position.z;
}

template <Kernel K, bool Trajectory>
void featherTask(Dispatcher::TaskParameters* p)
{
    const DataBuffer* s0 = bufferOf(p, 0);
    const DataBuffer* s1 = bufferOf(p, 1);
    QMP_ASSERT(s1->getLength() >= s0->getLength(), "a feather blend's second source has fewer channels");
    const float w = taskinputs::weightInput(p, 2, "a feather blend task");
    const auto* boneWeights = inputAttrib<AttribDataFloatArray>(p, 3);
    const uint32_t numWeights = boneWeights ? boneWeights->m_numValues : 0;
    const float* weights = boneWeights ? boneWeights->values<float>() : nullptr;
    auto* attrib = static_cast<AttribDataTransformBuffer*>(p->createOutputAttribTransformBuffer(4, s0->getLength()));
    DataBuffer* out = attrib->m_transformBuffer.get();
    K(out, s0, s1, w, numWeights, weights);
    if constexpr (Trajectory)
    {
        if (out->getLength() > 0)
            featherTrajectory(p, out, s0, s1, w, numWeights, weights);
    }
}

using B = BlendOpsBase;

} // namespace

void TaskFeatherBlend2TransformBuffsAddAttAddPos(Dispatcher::TaskParameters* p)
{
    featherTask<B::featherBlend2AddAttAddPos, false>(p);
}
void TaskFeatherBlend2TransformBuffsAddAttInterpPos(Dispatcher::TaskParameters* p)
{
    featherTask<B::featherBlend2AddAttInterpPos, false>(p);
}
void TaskFeatherBlend2TransformBuffsInterpAttAddPos(Dispatcher::TaskParameters* p)
{
    featherTask<B::featherBlend2InterpAttAddPos, false>(p);
}
void TaskFeatherBlend2TransformBuffsInterpAttInterpPos(Dispatcher::TaskParameters* p)
{
    featherTask<B::featherBlend2InterpAttInterpPos, false>(p);
}

void TaskFeatherBlend2TrajectoryDeltaAndTransformsAddAttAddPosSlerpTraj(Dispatcher::TaskParameters* p)
{
    featherTask<B::featherBlend2AddAttAddPos, true>(p);
}
void TaskFeatherBlend2TrajectoryDeltaAndTransformsAddAttInterpPosSlerpTraj(Dispatcher::TaskParameters* p)
{
    featherTask<B::featherBlend2AddAttInterpPos, true>(p);
}
void TaskFeatherBlend2TrajectoryDeltaAndTransformsInterpAttAddPosSlerpTraj(Dispatcher::TaskParameters* p)
{
    featherTask<B::featherBlend2InterpAttAddPos, true>(p);
}
void TaskFeatherBlend2TrajectoryDeltaAndTransformsInterpAttInterpPosSlerpTraj(Dispatcher::TaskParameters* p)
{
    featherTask<B::featherBlend2InterpAttInterpPos, true>(p);
}
void TaskFeatherBlend2TrajectoryDeltaAndTransformsAddAttAddPosInterpTraj(Dispatcher::TaskParameters* p)
{
    featherTask<B::featherBlend2AddAttAddPos, true>(p);
}
void TaskFeatherBlend2TrajectoryDeltaAndTransformsAddAttInterpPosInterpTraj(Dispatcher::TaskParameters* p)
{
    featherTask<B::featherBlend2AddAttInterpPos, true>(p);
}
void TaskFeatherBlend2TrajectoryDeltaAndTransformsInterpAttAddPosInterpTraj(Dispatcher::TaskParameters* p)
{
    featherTask<B::featherBlend2InterpAttAddPos, true>(p);
}
void TaskFeatherBlend2TrajectoryDeltaAndTransformsInterpAttInterpPosInterpTraj(Dispatcher::TaskParameters* p)
{
    featherTask<B::featherBlend2InterpAttInterpPos, true>(p);
}

} // namespace KR
