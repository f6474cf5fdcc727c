/*
 * Every task here is one instantiation of blend2Task, which picks a whole-buffer kernel, a
 * trajectory mode and, for the slerp mode, a scalar attitude operation at compile time. The kernel
 * runs first over all channels, channel 0 included, and the trajectory mode then overwrites
 * channel 0 or leaves it alone. Reversing that order would let the kernel undo the trajectory's
 * result.
 */
#include "Nodes/Blend2Tasks.h"

#include "KR/AttribDataTypes.h"
#include "Nodes/BlendOps.h"
#include "Nodes/internal/TaskInputs.h"
#include "QMP/DataBuffer.h"

namespace KR {

namespace {

using Kernel = void (*)(QMP::DataBuffer*, const QMP::DataBuffer*, const QMP::DataBuffer*, float);
using ScalarOp = void (*)(QMP::Quat*, const QMP::Quat*, const QMP::Quat*, float);

// What happens to channel 0 after the kernel; PassDest takes it from source 1 and PassSource from
// source 0.
enum class Trajectory
{
    None,
    Slerp,
    PassDest,
    PassSource,
};

// The returned pointer is borrowed: the attribute goes on owning the buffer.
QMP::DataBuffer* bufferOf(Dispatcher::TaskParameters* p, uint32_t index)
{
    auto* attrib = inputAttrib<AttribDataTransformBuffer>(p, index);
    QMP_ASSERT(attrib, "a blend task has no transform buffer in parameter %u", index);
    return attrib->m_transformBuffer.get();
}

void copyChannel0(QMP::DataBuffer* out, const QMP::DataBuffer* from)
{
    *out->getPosQuatChannelPos(0) = *from->getPosQuatChannelPos(0);
    *out->getPosQuatChannelQuat(0) = *from->getPosQuatChannelQuat(0);
}

// Rewrites channel 0 from the sources, not from the kernel's result, so the weight is not applied
// twice.
void slerpChannel0(QMP::DataBuffer* out, const QMP::DataBuffer* s0, const QMP::DataBuffer* s1, float weight,
                   ScalarOp attitudeOp)
{
    const bool in0 = s0->isChannelUsed(0);
    const bool in1 = s1->isChannelUsed(0);
    if (in0 && in1)
    {
        // A weight of 1.5 becomes 1 here, whereas the additive and subtractive kernels do not
        // clamp theirs.
        const float w = taskinputs::clamp01(weight);
        attitudeOp(out->getPosQuatChannelQuat(0), s0->getPosQuatChannelQuat(0), s1->getPosQuatChannelQuat(0), w);
        QMP::Vector3* position = out->getPosQuatChannelPos(0);
        const float fourth = position->w; // the slerp writes x, y, z only
        QMP::Vector3::slerp(*position, *s0->getPosQuatChannelPos(0), *s1->getPosQuatChannelPos(0), w);
        position->w = fourth;
        out->setChannelUsed(0);
    }
    else if (in0 || in1)
    {
        // The weight plays no part when one source holds the channel. The additive and subtractive
        // kernels skip a channel that only source 1 holds, so the copy and the flag are both
        // needed here.
        copyChannel0(out, in0 ? s0 : s1);
        out->setChannelUsed(0);
    }
    else
    {
        *out->getPosQuatChannelQuat(0) = QMP::Quat::identity();
        // The kernel leaves a channel that neither source holds unwritten, so these values replace
        // whatever the new buffer contained.
        out->getPosQuatChannelPos(0)->setToZero();
        out->setChannelUnused(0);
    }
}

// S is used by the slerp mode only and has to match the attitude mode of K, or channel 0 would
// turn by a different rule from the other channels.
template <Kernel K, Trajectory T, ScalarOp S = nullptr>
void blend2Task(Dispatcher::TaskParameters* p)
{
    const QMP::DataBuffer* s0 = bufferOf(p, 1);
    const QMP::DataBuffer* s1 = bufferOf(p, 2);
    const float weight = taskinputs::weightInput(p, 3, "a blend task");
    // Source 0 sets the channel count. When both sources are full, the kernel reads source 1 over
    // that same count.
    auto* attrib = static_cast<AttribDataTransformBuffer*>(p->createOutputAttribTransformBuffer(0, s0->getLength()));
    QMP::DataBuffer* out = attrib->m_transformBuffer.get();
    K(out, s0, s1, weight);
    // An empty buffer has no channel 0 to treat.
    if (out->getLength() == 0)
        return;
    if constexpr (T == Trajectory::Slerp)
        slerpChannel0(out, s0, s1, weight, S);
    else if constexpr (T == Trajectory::PassDest || T == Trajectory::PassSource)
    {
        const QMP::DataBuffer* from = T == Trajectory::PassDest ? s1 : s0;
        copyChannel0(out, from);
        // The flag has to follow the copy both ways: an interpolating kernel marks channel 0 used
        // if either source holds it, even when the source passed through does not.
        if (from->isChannelUsed(0))
            out->setChannelUsed(0);
        else
            out->setChannelUnused(0);
    }
}

using B = BlendOpsBase;

} // namespace

// Positions become p0 + w p1: 2 and 4 at weight 0.5 give 4.
void TaskBlend2TransformBuffsAddAttAddPos(Dispatcher::TaskParameters* p)
{
    blend2Task<B::blend2AddAttAddPos, Trajectory::None>(p);
}
// Despite the name, the kernel carries source 0's positions over unchanged; the weight acts on the
// attitudes only.
void TaskBlend2TransformBuffsAddAttInterpPos(Dispatcher::TaskParameters* p)
{
    blend2Task<B::blend2AddAttInterpPos, Trajectory::None>(p);
}
// The interpolating attitude mode clamps the weight for the positions too, so at 1.5 they become
// p0 + p1.
void TaskBlend2TransformBuffsInterpAttAddPos(Dispatcher::TaskParameters* p)
{
    blend2Task<B::blend2InterpAttAddPos, Trajectory::None>(p);
}
// Positions become p0 + w (p1 - p0): 2 and 4 at weight 0.25 give 2.5.
void TaskBlend2TransformBuffsInterpAttInterpPos(Dispatcher::TaskParameters* p)
{
    blend2Task<B::blend2InterpAttInterpPos, Trajectory::None>(p);
}
void TaskBlend2TransformBuffsSubtractAttSubtractPos(Dispatcher::TaskParameters* p)
{
    blend2Task<B::blend2SubtractAttSubtractPos, Trajectory::None>(p);
}

// Channel 0's position is still slerped between the sources, although the other positions are
// added.
void TaskBlend2TrajectoryAndTransformsAddAttAddPosSlerpTraj(Dispatcher::TaskParameters* p)
{
    blend2Task<B::blend2AddAttAddPos, Trajectory::Slerp, B::additiveBlendQuats>(p);
}
void TaskBlend2TrajectoryAndTransformsAddAttInterpPosSlerpTraj(Dispatcher::TaskParameters* p)
{
    blend2Task<B::blend2AddAttInterpPos, Trajectory::Slerp, B::additiveBlendQuats>(p);
}
void TaskBlend2TrajectoryAndTransformsInterpAttAddPosSlerpTraj(Dispatcher::TaskParameters* p)
{
    blend2Task<B::blend2InterpAttAddPos, Trajectory::Slerp, B::interpBlendQuats>(p);
}
void TaskBlend2TrajectoryAndTransformsInterpAttInterpPosSlerpTraj(Dispatcher::TaskParameters* p)
{
    blend2Task<B::blend2InterpAttInterpPos, Trajectory::Slerp, B::interpBlendQuats>(p);
}
// Only channel 0's attitude is subtracted; its position is slerped, unlike the other channels' w
// (p0 - p1).
void TaskBlend2TrajectoryAndTransformsSubtractAttSubtractPosSlerpTraj(Dispatcher::TaskParameters* p)
{
    blend2Task<B::blend2SubtractAttSubtractPos, Trajectory::Slerp, B::subtractiveBlendQuats>(p);
}
// The five InterpTraj tasks use the same instantiations as the TransformBuffs tasks above, so
// channel 0 gets the kernel's own rule, which adds here.
void TaskBlend2TrajectoryAndTransformsAddAttAddPosInterpTraj(Dispatcher::TaskParameters* p)
{
    blend2Task<B::blend2AddAttAddPos, Trajectory::None>(p);
}
void TaskBlend2TrajectoryAndTransformsAddAttInterpPosInterpTraj(Dispatcher::TaskParameters* p)
{
    blend2Task<B::blend2AddAttInterpPos, Trajectory::None>(p);
}
void TaskBlend2TrajectoryAndTransformsInterpAttAddPosInterpTraj(Dispatcher::TaskParameters* p)
{
    blend2Task<B::blend2InterpAttAddPos, Trajectory::None>(p);
}
void TaskBlend2TrajectoryAndTransformsInterpAttInterpPosInterpTraj(Dispatcher::TaskParameters* p)
{
    blend2Task<B::blend2InterpAttInterpPos, Trajectory::None>(p);
}
void TaskBlend2TrajectoryAndTransformsSubtractAttSubtractPosInterpTraj(Dispatcher::TaskParameters* p)
{
    blend2Task<B::blend2SubtractAttSubtractPos, Trajectory::None>(p);
}

// The weight has no effect on channel 0 in the pass tasks.
void TaskBlend2TransformsAddAttAddPosPassDestTraj(Dispatcher::TaskParameters* p)
{
    blend2Task<B::blend2AddAttAddPos, Trajectory::PassDest>(p);
}
void TaskBlend2TransformsAddAttInterpPosPassDestTraj(Dispatcher::TaskParameters* p)
{
    blend2Task<B::blend2AddAttInterpPos, Trajectory::PassDest>(p);
}
void TaskBlend2TransformsInterpAttAddPosPassDestTraj(Dispatcher::TaskParameters* p)
{
    blend2Task<B::blend2InterpAttAddPos, Trajectory::PassDest>(p);
}
void TaskBlend2TransformsInterpAttInterpPosPassDestTraj(Dispatcher::TaskParameters* p)
{
    blend2Task<B::blend2InterpAttInterpPos, Trajectory::PassDest>(p);
}
void TaskBlend2TransformsAddAttAddPosPassSourceTraj(Dispatcher::TaskParameters* p)
{
    blend2Task<B::blend2AddAttAddPos, Trajectory::PassSource>(p);
}
void TaskBlend2TransformsAddAttInterpPosPassSourceTraj(Dispatcher::TaskParameters* p)
{
    blend2Task<B::blend2AddAttInterpPos, Trajectory::PassSource>(p);
}
void TaskBlend2TransformsInterpAttAddPosPassSourceTraj(Dispatcher::TaskParameters* p)
{
    blend2Task<B::blend2InterpAttAddPos, Trajectory::PassSource>(p);
}
// At weight 1 the other channels that both sources hold take source 1's positions, while channel 0
// stays source 0's.
void TaskBlend2TransformsInterpAttInterpPosPassSourceTraj(Dispatcher::TaskParameters* p)
{
    blend2Task<B::blend2InterpAttInterpPos, Trajectory::PassSource>(p);
}

} // namespace KR
