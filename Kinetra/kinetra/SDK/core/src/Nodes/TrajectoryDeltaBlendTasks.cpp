#include "Nodes/TrajectoryDeltaBlendTasks.h"

#include "KR/AnimRigDef.h"
#include "KR/AttribDataTypes.h"
#include "KR/Manager.h"
#include "Nodes/BlendOps.h"
#include "Nodes/TaskParameterAccess.h"
#include "QMP/Assert.h"

#include <cstring>

namespace KR {

namespace {

using ScalarOp = void (*)(QMP::Quat*, const QMP::Quat*, const QMP::Quat*, float);
using Delta = AttribDataTrajectoryDeltaTransform;

enum class Pos
{
    Add,
    Interp,
    Slerp,
    Subtract,
};

float clampWeight(float w)
{
    return w > 0.0f ? (w < 1.0f ? w : 1.0f) : 0.0f;
}

const Delta* deltaInput(Dispatcher::TaskParameters* p, uint32_t index)
{
    const auto* attrib = inputAttrib<Delta>(p, index);
    QMP_ASSERT(attrib, "a trajectory blend task has no trajectory delta in parameter %u", index);
    return attrib;
}

float floatInput(Dispatcher::TaskParameters* p, uint32_t index)
{
    const auto* attrib = inputAttrib<AttribDataFloat>(p, index);
    QMP_ASSERT(attrib, "a trajectory blend task has no weight in parameter %u", index);
    return attrib->m_value;
}

Delta* newDelta(Dispatcher::TaskParameters* p)
{
    return newFixedOutput<Delta>(p, 0, ATTRIB_TYPE_TRAJECTORY_DELTA_TRANSFORM);
}

void setFilteredOut(Delta* out)
{
    out->m_deltaAtt = QMP::Quat::identity();
    out->m_deltaPos.setToZero();
    out->m_filteredOut = 1;
}

void copyDelta(Delta* out, const Delta* from)
{
    out->m_deltaAtt = from->m_deltaAtt;
    out->m_deltaPos = from->m_deltaPos;
    out->m_filteredOut = 0;
}

template <Pos P>
QMP::Vector3 blendPosition(const QMP::Vector3& p0, const QMP::Vector3& p1, float w)
{
    if constexpr (P == Pos::Add)
        return p0 + p1 * w;
    else if constexpr (P == Pos::Interp)
        return p0 + (p1 - p0) * w;
    else if constexpr (P == Pos::Subtract)
        return (p0 - p1) * w;
    else
    {
        QMP::Vector3 out;
        QMP::Vector3::slerp(out, p0, p1, w);
        return out;
    }
}

// The bone weight of the rig's trajectory bone, 1 when there is none.
float trajectoryBoneWeight(Dispatcher::TaskParameters* p)
{
    const auto* weights = inputAttrib<AttribDataFloatArray>(p, 4);
    const AttribData* rigAttrib = inputAttrib<AttribData>(p, 5);
    if (!weights || !rigAttrib)
        return 1.0f;
    uint32_t rigID;
    std::memcpy(&rigID, rigAttrib->bytes() + 16, sizeof(rigID));
    const auto* rig = static_cast<const AnimRigDef*>(Manager::findObjectByID(rigID, kAssetTypeAnimRig));
    if (!rig || rig->m_trajectoryBoneIndex >= weights->m_numValues)
        return 1.0f;
    return weights->values<float>()[rig->m_trajectoryBoneIndex];
}

template <ScalarOp Att, Pos P, bool Feather>
void blend2Delta(Dispatcher::TaskParameters* p)
{
    const Delta* s0 = deltaInput(p, 1);
    const Delta* s1 = deltaInput(p, 2);
    const float blendWeight = floatInput(p, 3);
    Delta* out = newDelta(p);
    if (s0->m_filteredOut && s1->m_filteredOut)
        return setFilteredOut(out);
    if (s0->m_filteredOut || s1->m_filteredOut)
        return copyDelta(out, s0->m_filteredOut ? s1 : s0);
    const float w = clampWeight(Feather ? blendWeight * trajectoryBoneWeight(p) : blendWeight);
    out->m_filteredOut = 0;
    Att(&out->m_deltaAtt, &s0->m_deltaAtt, &s1->m_deltaAtt, w);
    out->m_deltaPos = blendPosition<P>(s0->m_deltaPos, s1->m_deltaPos, w);
}

// Interpolates a and b into out by w (attitudes, then positions linearly or
// by slerp).
template <bool Slerp>
void interpolate(Delta* out, const Delta* a, const Delta* b, float w)
{
    BlendOpsBase::interpBlendQuats(&out->m_deltaAtt, &a->m_deltaAtt, &b->m_deltaAtt, w);
    out->m_deltaPos = blendPosition<Slerp ? Pos::Slerp : Pos::Interp>(a->m_deltaPos, b->m_deltaPos, w);
}

template <bool Slerp>
void blend2x2Delta(Dispatcher::TaskParameters* p)
{
    const Delta* s[4] = {deltaInput(p, 1), deltaInput(p, 2), deltaInput(p, 3), deltaInput(p, 4)};
    const float x = clampWeight(floatInput(p, 5));
    const float y = clampWeight(floatInput(p, 6));
    Delta* out = newDelta(p);
    out->m_filteredOut = 0;
    int remaining[4];
    int count = 0;
    for (int i = 0; i < 4; ++i)
        if (!s[i]->m_filteredOut)
            remaining[count++] = i;
    if (count == 0)
        return setFilteredOut(out);
    if (count == 1)
        return copyDelta(out, s[remaining[0]]);
    if (count == 2)
    {
        const int i = remaining[0];
        const int j = remaining[1];
        float w;
        if ((i == 0 && j == 1) || (i == 2 && j == 3))
            w = x;
        else if ((i == 0 && j == 2) || (i == 1 && j == 3))
            w = y;
        else if (i == 0 && j == 3)
            w = (x + y) * 0.5f;
        else
            w = ((1.0f - x) + y) * 0.5f;
        return interpolate<Slerp>(out, s[i], s[j], w);
    }
    // One filtered-out source (at most) stands in for by its pair partner.
    const Delta* use[4] = {s[0], s[1], s[2], s[3]};
    for (int i = 0; i < 4; ++i)
        if (s[i]->m_filteredOut)
            use[i] = s[i ^ 1];
    Delta a, b;
    interpolate<Slerp>(&a, use[0], use[1], x);
    interpolate<Slerp>(&b, use[2], use[3], x);
    interpolate<Slerp>(out, &a, &b, y);
    out->m_filteredOut = 0;
}

template <bool Slerp>
void blendAllDelta(Dispatcher::TaskParameters* p)
{
    QMP_ASSERT(p->m_numParameters >= 3, "a blend-all task needs a source and its weights");
    const uint32_t numSources = p->m_numParameters - 2;
    const auto* weightsAttrib = inputAttrib<AttribDataFloatArray>(p, numSources + 1);
    QMP_ASSERT(weightsAttrib && weightsAttrib->m_numValues >= numSources, "a blend-all task lacks child weights");
    const float* weights = weightsAttrib->values<float>();
    Delta* out = newDelta(p);

    uint32_t live = 0;
    uint32_t first = 0;
    for (uint32_t k = numSources; k-- > 0;)
        if (!deltaInput(p, 1 + k)->m_filteredOut)
            ++live, first = k;
    if (live == 0)
        return setFilteredOut(out);
    copyDelta(out, deltaInput(p, 1 + first));
    if (live == 1)
        return;
    float total = weights[first];
    for (uint32_t j = first + 1; j < numSources; ++j)
    {
        const Delta* source = deltaInput(p, 1 + j);
        if (source->m_filteredOut)
            continue;
        const float sum = total + weights[j];
        // A zero sum (only negative weights make one) leaves the running
        // result: no infinity or NaN reaches the interpolation.
        const float f = sum != 0.0f ? 1.0f - total / sum : 0.0f;
        const Delta accumulated = *out;
        interpolate<Slerp>(out, &accumulated, source, f);
        total = sum;
    }
    out->m_filteredOut = 0;
}

using B = BlendOpsBase;

} // namespace

void TaskBlend2TrajectoryDeltaTransformsAddAttAddPos(Dispatcher::TaskParameters* p)
{
    blend2Delta<B::additiveBlendQuats, Pos::Add, false>(p);
}
void TaskBlend2TrajectoryDeltaTransformsAddAttInterpPos(Dispatcher::TaskParameters* p)
{
    blend2Delta<B::additiveBlendQuats, Pos::Interp, false>(p);
}
void TaskBlend2TrajectoryDeltaTransformsAddAttSlerpPos(Dispatcher::TaskParameters* p)
{
    blend2Delta<B::additiveBlendQuats, Pos::Slerp, false>(p);
}
void TaskBlend2TrajectoryDeltaTransformsInterpAttAddPos(Dispatcher::TaskParameters* p)
{
    blend2Delta<B::interpBlendQuats, Pos::Add, false>(p);
}
void TaskBlend2TrajectoryDeltaTransformsInterpAttInterpPos(Dispatcher::TaskParameters* p)
{
    blend2Delta<B::interpBlendQuats, Pos::Interp, false>(p);
}
void TaskBlend2TrajectoryDeltaTransformsInterpAttSlerpPos(Dispatcher::TaskParameters* p)
{
    blend2Delta<B::interpBlendQuats, Pos::Slerp, false>(p);
}
void TaskBlend2TrajectoryDeltaTransformsSubtractAttSubtractPos(Dispatcher::TaskParameters* p)
{
    blend2Delta<B::subtractiveBlendQuats, Pos::Subtract, false>(p);
}
void TaskBlend2TrajectoryDeltaTransformsSubtractAttSlerpPos(Dispatcher::TaskParameters* p)
{
    blend2Delta<B::subtractiveBlendQuats, Pos::Slerp, false>(p);
}

void TaskFeatherBlend2TrajectoryDeltaTransformsAddAttAddPos(Dispatcher::TaskParameters* p)
{
    blend2Delta<B::additiveBlendQuats, Pos::Add, true>(p);
}
void TaskFeatherBlend2TrajectoryDeltaTransformsAddAttInterpPos(Dispatcher::TaskParameters* p)
{
    blend2Delta<B::additiveBlendQuats, Pos::Interp, true>(p);
}
void TaskFeatherBlend2TrajectoryDeltaTransformsAddAttSlerpPos(Dispatcher::TaskParameters* p)
{
    blend2Delta<B::additiveBlendQuats, Pos::Slerp, true>(p);
}
void TaskFeatherBlend2TrajectoryDeltaTransformsInterpAttAddPos(Dispatcher::TaskParameters* p)
{
    blend2Delta<B::interpBlendQuats, Pos::Add, true>(p);
}
void TaskFeatherBlend2TrajectoryDeltaTransformsInterpAttInterpPos(Dispatcher::TaskParameters* p)
{
    blend2Delta<B::interpBlendQuats, Pos::Interp, true>(p);
}
void TaskFeatherBlend2TrajectoryDeltaTransformsInterpAttSlerpPos(Dispatcher::TaskParameters* p)
{
    blend2Delta<B::interpBlendQuats, Pos::Slerp, true>(p);
}

void TaskBlend2x2TrajectoryDeltaTransformsInterpAttInterpPos(Dispatcher::TaskParameters* p)
{
    blend2x2Delta<false>(p);
}
void TaskBlend2x2TrajectoryDeltaTransformsInterpAttSlerpPos(Dispatcher::TaskParameters* p)
{
    blend2x2Delta<true>(p);
}

void TaskBlendAllTrajectoryDeltaTransformsInterpAttInterpPos(Dispatcher::TaskParameters* p)
{
    blendAllDelta<false>(p);
}
void TaskBlendAllTrajectoryDeltaTransformsInterpAttSlerpPos(Dispatcher::TaskParameters* p)
{
    blendAllDelta<true>(p);
}

} // namespace KR
