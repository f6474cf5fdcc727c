// Blending two poses of 16, 60 and 128 joints: the transform-buffer kernels
// (interpolating and additive, full buffers and buffers with absent
// channels) against a plain per-joint slerp and lerp loop and a plain
// weighted normalised-lerp loop over the same data, in one run.

#include "Nodes/BlendOps.h"
#include "QMP/DataBuffer.h"
#include "QMP/HeapAllocator.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

namespace {

struct Poses
{
    Poses(const benchmark::State& state, bool someAbsent) : joints(static_cast<uint32_t>(state.range(0)))
    {
        const QMP::Memory::Requirements req = QMP::DataBuffer::getPosQuatMemoryRequirements(joints);
        a = QMP::DataBuffer::createPosQuat(heap, req, joints);
        b = QMP::DataBuffer::createPosQuat(heap, req, joints);
        out = QMP::DataBuffer::createPosQuat(heap, req, joints);
        std::mt19937 rng(3);
        std::uniform_real_distribution<float> d(-1.0f, 1.0f);
        for (QMP::DataBuffer* pose : {a, b})
            for (uint32_t c = 0; c < joints; ++c)
            {
                QMP::Quat q{d(rng), d(rng), d(rng), d(rng)};
                q.normalise();
                *pose->getPosQuatChannelQuat(c) = q;
                *pose->getPosQuatChannelPos(c) = {d(rng), d(rng), d(rng), 0.0f};
                if (!someAbsent || c % 7 != 3)
                    pose->setChannelUsed(c);
            }
        a->calculateFullFlag();
        b->calculateFullFlag();
    }
    ~Poses()
    {
        heap.free(a);
        heap.free(b);
        heap.free(out);
    }
    uint32_t joints;
    QMP::HeapAllocator heap;
    QMP::DataBuffer* a = nullptr;
    QMP::DataBuffer* b = nullptr;
    QMP::DataBuffer* out = nullptr;
};

void PlainSlerpLoop(benchmark::State& state)
{
    Poses p(state, false);
    for (auto _ : state)
    {
        for (uint32_t c = 0; c < p.joints; ++c)
        {
            p.out->getPosQuatChannelQuat(c)->slerp(*p.a->getPosQuatChannelQuat(c), *p.b->getPosQuatChannelQuat(c),
                                                   0.3f);
            const QMP::Vector3& p0 = *p.a->getPosQuatChannelPos(c);
            const QMP::Vector3& p1 = *p.b->getPosQuatChannelPos(c);
            *p.out->getPosQuatChannelPos(c) = p0 + (p1 - p0) * 0.3f;
        }
        benchmark::DoNotOptimize(p.out);
    }
}

// The cheapest sound blend of two rotations: a weighted sum on the shorter
// arc, normalised; positions lerped.
void PlainNlerpLoop(benchmark::State& state)
{
    Poses p(state, false);
    const float t = 0.3f;
    // Plain arrays: the channel data taken once, outside the loop.
    const auto* qa = static_cast<const QMP::Quat*>(p.a->getElementData(1));
    const auto* qb = static_cast<const QMP::Quat*>(p.b->getElementData(1));
    const auto* pa = static_cast<const QMP::Vector3*>(p.a->getElementData(0));
    const auto* pb = static_cast<const QMP::Vector3*>(p.b->getElementData(0));
    auto* qo = static_cast<QMP::Quat*>(p.out->getElementData(1));
    auto* po = static_cast<QMP::Vector3*>(p.out->getElementData(0));
    for (auto _ : state)
    {
        for (uint32_t c = 0; c < p.joints; ++c)
        {
            const QMP::Quat& q0 = qa[c];
            const QMP::Quat& q1 = qb[c];
            const float w1 = q0.dot(q1) < 0.0f ? -t : t;
            const float w0 = 1.0f - t;
            const float x = w0 * q0.x + w1 * q1.x, y = w0 * q0.y + w1 * q1.y;
            const float z = w0 * q0.z + w1 * q1.z, w = w0 * q0.w + w1 * q1.w;
            const float inv = 1.0f / std::sqrt(x * x + y * y + z * z + w * w);
            qo[c] = {x * inv, y * inv, z * inv, w * inv};
            po[c] = pa[c] + (pb[c] - pa[c]) * t;
        }
        benchmark::DoNotOptimize(qo);
        benchmark::DoNotOptimize(po);
    }
}

void InterpKernelFull(benchmark::State& state)
{
    Poses p(state, false);
    for (auto _ : state)
    {
        KR::BlendOpsBase::blend2InterpAttInterpPos(p.out, p.a, p.b, 0.3f);
        benchmark::DoNotOptimize(p.out);
    }
}

void AdditiveKernelFull(benchmark::State& state)
{
    Poses p(state, false);
    for (auto _ : state)
    {
        KR::BlendOpsBase::blend2AddAttAddPos(p.out, p.a, p.b, 0.3f);
        benchmark::DoNotOptimize(p.out);
    }
}

void InterpKernelGather(benchmark::State& state)
{
    Poses p(state, true);
    for (auto _ : state)
    {
        KR::BlendOpsBase::blend2InterpAttInterpPos(p.out, p.a, p.b, 0.3f);
        benchmark::DoNotOptimize(p.out);
    }
}

BENCHMARK(PlainSlerpLoop)->Arg(16)->Arg(60)->Arg(128);
BENCHMARK(PlainNlerpLoop)->Arg(16)->Arg(60)->Arg(128);
BENCHMARK(InterpKernelFull)->Arg(16)->Arg(60)->Arg(128);
BENCHMARK(AdditiveKernelFull)->Arg(16)->Arg(60)->Arg(128);
BENCHMARK(InterpKernelGather)->Arg(16)->Arg(60)->Arg(128);

} // namespace
