#include "Nodes/MultiBlendTasks.h"

#include "KR/AttribDataTypes.h"
#include "Nodes/BlendOps.h"
#include "Nodes/internal/TaskInputs.h"
#include "QMP/Assert.h"
#include "QMP/DataBuffer.h"
#include "QMP/FastHeapAllocator.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace KR {

namespace {

using QMP::DataBuffer;
using QMP::Quat;
using QMP::Vector3;

const DataBuffer* bufferOf(Dispatcher::TaskParameters* p, uint32_t index)
{
    auto* attrib = inputAttrib<AttribDataTransformBuffer>(p, index);
    QMP_ASSERT(attrib, "a multi-source blend task has no transform buffer in parameter %u", index);
    return attrib->m_transformBuffer.get();
}

DataBuffer* createOutput(Dispatcher::TaskParameters* p, uint32_t index, uint32_t channels,
                         ChannelFill fill = ChannelFill::Cleared)
{
    auto* attrib =
        static_cast<AttribDataTransformBuffer*>(p->createOutputAttribTransformBuffer(index, channels, fill));
    return attrib->m_transformBuffer.get();
}

// A frame-local array of attitudes, given back when the task is done: the
// frame heap's position is noted before it and written back afterwards, and
// it is handed to the allocator's free for allocators that are not a bump
// heap.
class FrameAttitudes
{
public:
    FrameAttitudes(Dispatcher::TaskParameters* p, uint32_t count)
        : m_allocator(p->m_dispatcher->getTempMemoryAllocator())
        , m_heap(dynamic_cast<QMP::FastHeapAllocator*>(m_allocator))
        , m_position(m_heap ? m_heap->getCurrent() : nullptr)
    {
        QMP_ASSERT(m_allocator, "a multi-source blend task has no frame allocator");
        m_data = static_cast<Quat*>(m_allocator->allocate(sizeof(Quat) * std::max(count, 1u), alignof(Quat)));
        QMP_ASSERT(m_data, "out of frame memory for %u attitudes", count);
    }
    ~FrameAttitudes()
    {
        m_allocator->free(m_data);
        if (m_heap)
            m_heap->setCurrent(m_position);
    }
    FrameAttitudes(const FrameAttitudes&) = delete;
    FrameAttitudes& operator=(const FrameAttitudes&) = delete;

    Quat* data() const { return m_data; }

private:
    QMP::MemoryAllocator* m_allocator;
    QMP::FastHeapAllocator* m_heap;
    uint8_t* m_position;
    Quat* m_data = nullptr;
};

// A weight input; an empty one (an unconnected control parameter) or one that
// is not finite reads as 0.
float weightOf(Dispatcher::TaskParameters* p, uint32_t index)
{
    const auto* attrib = inputAttrib<AttribDataFloat>(p, index);
    return attrib ? taskinputs::finiteOr(attrib->m_value, 0.0f) : 0.0f;
}

// NaN becomes 0; the rest is clamped to [0, 1].
float clampWeight(float w)
{
    return w > 0.0f ? (w < 1.0f ? w : 1.0f) : 0.0f;
}

struct Channel0
{
    Quat attitude;
    Vector3 position;
};

Channel0 channel0Of(const DataBuffer* b)
{
    return {*b->getPosQuatChannelQuat(0), *b->getPosQuatChannelPos(0)};
}

Channel0 interpolate(const Channel0& a, const Channel0& b, float w)
{
    Channel0 out;
    BlendOpsBase::interpBlendQuats(&out.attitude, &a.attitude, &b.attitude, w);
    Vector3::slerp(out.position, a.position, b.position, w);
    return out;
}

// The four-source rule for channel 0 (task 35).
void blend2x2Channel0(DataBuffer* out, const DataBuffer* const s[4], float xIn, float yIn)
{
    out->setChannelUsed(0);
    const float x = clampWeight(xIn);
    const float y = clampWeight(yIn);
    int holding[4];
    int count = 0;
    for (int i = 0; i < 4; ++i)
        if (s[i]->isChannelUsed(0))
            holding[count++] = i;

    Channel0 result;
    if (count == 0)
    {
        *out->getPosQuatChannelQuat(0) = Quat::identity();
        out->getPosQuatChannelPos(0)->setToZero();
        out->setChannelUnused(0);
        return;
    }
    if (count == 1)
    {
        // The whole position, fourth float included.
        *out->getPosQuatChannelQuat(0) = *s[holding[0]]->getPosQuatChannelQuat(0);
        *out->getPosQuatChannelPos(0) = *s[holding[0]]->getPosQuatChannelPos(0);
        return;
    }
    if (count == 2)
    {
        const int i = holding[0];
        const int j = holding[1];
        float w;
        if ((i == 0 && j == 1) || (i == 2 && j == 3))
            w = x;
        else if ((i == 0 && j == 2) || (i == 1 && j == 3))
            w = y;
        else if (i == 0 && j == 3)
            w = (x + y) * 0.5f;
        else
            w = ((1.0f - x) + y) * 0.5f;
        result = interpolate(channel0Of(s[i]), channel0Of(s[j]), w);
    }
    else
    {
        // At most one lacks it: its pair partner stands in.
        Channel0 c[4];
        for (int i = 0; i < 4; ++i)
            c[i] = channel0Of(s[i]->isChannelUsed(0) ? s[i] : s[i ^ 1]);
        result = interpolate(interpolate(c[0], c[1], x), interpolate(c[2], c[3], x), y);
    }
    *out->getPosQuatChannelQuat(0) = result.attitude;
    Vector3* position = out->getPosQuatChannelPos(0);
    position->x = result.position.x;
    position->y = result.position.y;
    position->z = result.position.z;
}

enum class Traj2x2
{
    AsBlended,
    Rule,
};

template <Traj2x2 T>
void blend2x2Task(Dispatcher::TaskParameters* p)
{
    const DataBuffer* s[4] = {bufferOf(p, 1), bufferOf(p, 2), bufferOf(p, 3), bufferOf(p, 4)};
    const float x = weightOf(p, 5);
    const float y = weightOf(p, 6);
    const uint32_t channels = s[0]->getLength();
    for (const DataBuffer* source : s)
        QMP_ASSERT(source->getLength() >= channels, "a Blend2x2 source has fewer channels than the first");
    // With every source full the blend writes every channel, so the
    // output's arrays need no clearing first.
    const bool allFull = s[0]->isFull() && s[1]->isFull() && s[2]->isFull() && s[3]->isFull();
    DataBuffer* out = createOutput(p, 0, channels, allFull ? ChannelFill::Unwritten : ChannelFill::Cleared);
    BlendOpsBase::blend2x2InterpAttInterpPos(out, s, x, y);
    if constexpr (T == Traj2x2::Rule)
    {
        if (channels > 0)
            blend2x2Channel0(out, s, x, y);
    }
}

// The byte copy of a whole buffer, re-pointed; a channel-wise copy when the
// destination block is too small for the source's recorded size.
void copyWhole(DataBuffer* out, const DataBuffer* from)
{
    if (from->m_size <= out->m_size && from->getElementCount() == out->getElementCount())
    {
        std::memmove(static_cast<void*>(out), from, from->m_size);
        out->relocate();
        return;
    }
    const uint32_t channels = std::min(out->getLength(), from->getLength());
    for (uint32_t c = 0; c < channels; ++c)
    {
        *out->getPosQuatChannelPos(c) = *from->getPosQuatChannelPos(c);
        *out->getPosQuatChannelQuat(c) = *from->getPosQuatChannelQuat(c);
        if (from->isChannelUsed(c))
            out->setChannelUsed(c);
        else
            out->setChannelUnused(c);
    }
    out->calculateFullFlag();
}

// The share of the next source in the running blend: 1 - total / (total + w).
// A zero sum (only negative weights make one) would divide by zero, and a
// weight that is not finite would make the fraction NaN: the running result
// then stays as it is.
float foldFraction(float total, float w)
{
    const float sum = total + w;
    const float ratio = sum != 0.0f ? 1.0f - total / sum : 0.0f;
    return std::isfinite(ratio) ? ratio : 0.0f;
}

// Channel 0's position for the slerped trajectory: the vector slerp at each
// step's unclamped fraction, from the running result's (the first source's
// fourth float included, +0 after each step) to the source's.
void slerpTrajectoryPosition(Dispatcher::TaskParameters* p, uint32_t k, const float* weights, DataBuffer* out)
{
    Vector3 at = *bufferOf(p, 1)->getPosQuatChannelPos(0);
    float total = weights[0];
    for (uint32_t j = 2; j <= k; ++j)
    {
        const float f = foldFraction(total, weights[j - 1]);
        total += weights[j - 1];
        Vector3 to;
        Vector3::slerp(to, at, *bufferOf(p, j)->getPosQuatChannelPos(0), f);
        at = {to.x, to.y, to.z, 0.0f};
    }
    Vector3* position = out->getPosQuatChannelPos(0);
    position->x = at.x;
    position->y = at.y;
    position->z = at.z;
}

// BlendAll's one pass when every source is full (kCount, when not 0, the
// source count known when compiled: a small rig pays for little besides its
// blend); false, with nothing made, when a source lacks channels.
template <uint32_t kCount>
bool blendAllFull(Dispatcher::TaskParameters* p, uint32_t kIn, const float* weights, uint32_t channels,
                  bool slerpTrajectory)
{
    const uint32_t k = kCount != 0 ? kCount : kIn;
    const DataBuffer* sources[BlendOpsBase::kMaxWeightedSources];
    float fractions[BlendOpsBase::kMaxWeightedSources];
    bool allFull = true;
    float total = weights[0];
    fractions[0] = 0.0f;
    for (uint32_t j = 1; j <= k; ++j)
    {
        const DataBuffer* source = bufferOf(p, j);
        QMP_ASSERT(source->getLength() >= channels, "a BlendAll source has fewer channels than the first");
        allFull = allFull && source->isFull();
        sources[j - 1] = source;
        if (j >= 2)
        {
            fractions[j - 1] = foldFraction(total, weights[j - 1]);
            total += weights[j - 1];
        }
    }
    if (!allFull)
        return false;
    float sourceWeights[BlendOpsBase::kMaxWeightedSources];
    BlendOpsBase::foldWeights(fractions, k, sourceWeights);
    DataBuffer* out = createOutput(p, 0, channels, ChannelFill::Unwritten);
    BlendOpsBase::blendWeightedInterpAttInterpPosFull(out, sources, sourceWeights, k);
    if (slerpTrajectory && channels > 0)
        slerpTrajectoryPosition(p, k, weights, out);
    return true;
}

void blendAllTask(Dispatcher::TaskParameters* p, bool slerpTrajectory)
{
    QMP_ASSERT(p->m_numParameters >= 3, "a BlendAll task needs a source and its weights");
    const uint32_t k = p->m_numParameters - 2;
    const auto* weightsAttrib = inputAttrib<AttribDataFloatArray>(p, k + 1);
    QMP_ASSERT(weightsAttrib && weightsAttrib->m_numValues >= k, "a BlendAll task lacks source weights");
    const float* weights = weightsAttrib->values<float>();
    const DataBuffer* first = bufferOf(p, 1);
    const uint32_t channels = first->getLength();
    if (k == 1)
    {
        copyWhole(createOutput(p, 0, channels), first);
        return;
    }

    // The running blend's fractions, 1 - total / (total + w) at each step,
    // weigh the sources as one sum: one pass over memory when every source
    // is full, its weights worked out first.
    switch (k)
    {
    case 2:
        if (blendAllFull<2>(p, k, weights, channels, slerpTrajectory))
            return;
        break;
    case 3:
        if (blendAllFull<3>(p, k, weights, channels, slerpTrajectory))
            return;
        break;
    case 4:
        if (blendAllFull<4>(p, k, weights, channels, slerpTrajectory))
            return;
        break;
    default:
        if (k <= BlendOpsBase::kMaxWeightedSources && blendAllFull<0>(p, k, weights, channels, slerpTrajectory))
            return;
        break;
    }

    // Otherwise a source at a time into the output.
    DataBuffer* out = createOutput(p, 0, channels);
    uint32_t* words = out->m_usedFlags->words();
    std::fill(words, words + out->m_usedFlags->wordCount, 0u);
    FrameAttitudes firsts(p, channels);
    float total = weights[0];
    BlendOpsBase::accumulateWeighted(out, firsts.data(), first, 1.0f);
    for (uint32_t j = 2; j <= k; ++j)
    {
        const DataBuffer* source = bufferOf(p, j);
        QMP_ASSERT(source->getLength() >= channels, "a BlendAll source has fewer channels than the first");
        const float f = foldFraction(total, weights[j - 1]);
        total += weights[j - 1];
        BlendOpsBase::accumulateWeighted(out, firsts.data(), source, f);
    }
    BlendOpsBase::finishWeighted(out, firsts.data());
    if (slerpTrajectory && channels > 0)
        slerpTrajectoryPosition(p, k, weights, out);
}

} // namespace

void TaskBlend2x2TransformBuffsInterpAttInterpPos(Dispatcher::TaskParameters* p)
{
    blend2x2Task<Traj2x2::AsBlended>(p);
}
void TaskBlend2x2TrajectoryDeltaAndTransformsInterpTraj(Dispatcher::TaskParameters* p)
{
    blend2x2Task<Traj2x2::AsBlended>(p);
}
void TaskBlend2x2TrajectoryDeltaAndTransformsSlerpTraj(Dispatcher::TaskParameters* p)
{
    blend2x2Task<Traj2x2::Rule>(p);
}

void TaskBlendAllTransformBuffsInterpAttInterpPos(Dispatcher::TaskParameters* p)
{
    blendAllTask(p, false);
}
void TaskBlendAllTrajectoryDeltaAndTransformsSlerpTraj(Dispatcher::TaskParameters* p)
{
    blendAllTask(p, true);
}
void TaskBlendAllTrajectoryDeltaAndTransformsInterpTraj(Dispatcher::TaskParameters* p)
{
    blendAllTask(p, false);
}

} // namespace KR
