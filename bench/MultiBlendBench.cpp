// Blending four poses of 16, 60 and 128 joints: the Blend2x2 task (the four
// summed by the grid's bilinear weights and normalised, in one pass, output
// made by the dispatcher) and the BlendAll task over the same four by its
// weights, against a plain per-joint loop of three slerps and lerps and a
// plain four-way weighted normalised-lerp loop (what the tasks' times are
// measured against), in one run.

#include "KR/AttribDataTypes.h"
#include "KR/Dispatcher.h"
#include "KR/Task.h"
#include "Nodes/MultiBlendTasks.h"
#include "QMP/DataBuffer.h"
#include "QMP/FastHeapAllocator.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <initializer_list>
#include <random>
#include <vector>

namespace {

struct Setup
{
    explicit Setup(const benchmark::State& state) : joints(static_cast<uint32_t>(state.range(0)))
    {
        heap = QMP::FastHeapAllocator::create(1024 * 1024);
        dispatcher = KR::DispatcherBasic::create();
        dispatcher->setTempMemoryAllocator(heap);
        dispatcher->setPersistentMemoryAllocator(heap);
        std::mt19937 rng(5);
        std::uniform_real_distribution<float> d(-1.0f, 1.0f);
        QMP::Memory::Requirements bufferReqs;
        KR::AttribDataTransformBuffer::getMemoryRequirements(joints, bufferReqs);
        for (KR::AttribDataHandle& h : sources)
        {
            KR::AttribDataTransformBuffer::create(h, *heap, bufferReqs, joints);
            QMP::DataBuffer* b = static_cast<KR::AttribDataTransformBuffer*>(h.m_attribData)->m_transformBuffer.get();
            for (uint32_t c = 0; c < joints; ++c)
            {
                QMP::Quat q{d(rng), d(rng), d(rng), d(rng)};
                q.normalise();
                *b->getPosQuatChannelQuat(c) = q;
                *b->getPosQuatChannelPos(c) = {d(rng), d(rng), d(rng), 0.0f};
                b->setChannelUsed(c);
            }
            b->calculateFullFlag();
        }
        KR::AttribDataFloat::create(x, *heap, 0.3f);
        KR::AttribDataFloat::create(y, *heap, 0.6f);
        KR::AttribDataArray::create(weights, *heap, KR::ATTRIB_TYPE_FLOAT_ARRAY, 4);
        for (uint32_t i = 0; i < 4; ++i)
            static_cast<KR::AttribDataArray*>(weights.m_attribData)->values<float>()[i] = 1.0f + float(i);
        mark = heap->getCurrent();
    }
    ~Setup()
    {
        dispatcher->destroy();
        QMP::FastHeapAllocator::destroy(heap);
    }
    QMP::DataBuffer* source(int i) const
    {
        return static_cast<KR::AttribDataTransformBuffer*>(sources[i].m_attribData)->m_transformBuffer.get();
    }
    // One run of a task whose frame-local output is given back afterwards.
    // The inputs come as a list on the stack and the parameters reuse their
    // storage, so the bench allocates nothing a run (the plain loops do not).
    void run(KR::Dispatcher::TaskFn fn, std::initializer_list<KR::AttribDataHandle> inputs)
    {
        params.assign(inputs.size() + 1, KR::TaskParameter{});
        params[0].m_taskParamFlags = KR::TPARAM_FLAG_OUTPUT;
        size_t i = 1;
        for (const KR::AttribDataHandle& input : inputs)
            params[i++].m_attribDataHandle = input;
        KR::Dispatcher::TaskParameters p{params.data(), static_cast<uint32_t>(params.size()), dispatcher};
        fn(&p);
        benchmark::DoNotOptimize(params[0].m_attribDataHandle.m_attribData);
        heap->setCurrent(mark);
    }

    uint32_t joints;
    QMP::FastHeapAllocator* heap = nullptr;
    KR::DispatcherBasic* dispatcher = nullptr;
    KR::AttribDataHandle sources[4], x, y, weights;
    uint8_t* mark = nullptr;
    std::vector<KR::TaskParameter> params;
};

void PlainThreeSlerpLoop(benchmark::State& state)
{
    Setup s(state);
    std::vector<QMP::Quat> out(s.joints);
    std::vector<QMP::Vector3> outPos(s.joints);
    for (auto _ : state)
    {
        for (uint32_t c = 0; c < s.joints; ++c)
        {
            QMP::Quat a, b;
            a.slerp(*s.source(0)->getPosQuatChannelQuat(c), *s.source(1)->getPosQuatChannelQuat(c), 0.3f);
            b.slerp(*s.source(2)->getPosQuatChannelQuat(c), *s.source(3)->getPosQuatChannelQuat(c), 0.3f);
            out[c].slerp(a, b, 0.6f);
            const QMP::Vector3& p0 = *s.source(0)->getPosQuatChannelPos(c);
            const QMP::Vector3& p1 = *s.source(1)->getPosQuatChannelPos(c);
            const QMP::Vector3& p2 = *s.source(2)->getPosQuatChannelPos(c);
            const QMP::Vector3& p3 = *s.source(3)->getPosQuatChannelPos(c);
            const QMP::Vector3 pa = p0 + (p1 - p0) * 0.3f;
            const QMP::Vector3 pb = p2 + (p3 - p2) * 0.3f;
            outPos[c] = pa + (pb - pa) * 0.6f;
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::DoNotOptimize(outPos.data());
    }
}

// The cheapest sound blend of four rotations: the bilinear weights of the
// 2x2 grid, each rotation brought onto the first one's side, summed and
// normalised; positions weighted the same.
void PlainFourNlerpLoop(benchmark::State& state)
{
    Setup s(state);
    std::vector<QMP::Quat> out(s.joints);
    std::vector<QMP::Vector3> outPos(s.joints);
    const float x = 0.3f, y = 0.6f;
    const float weights[4] = {(1.0f - x) * (1.0f - y), x * (1.0f - y), (1.0f - x) * y, x * y};
    // Plain arrays: the channel data taken once, outside the loop.
    const QMP::Quat* srcQ[4];
    const QMP::Vector3* srcP[4];
    for (int i = 0; i < 4; ++i)
    {
        srcQ[i] = static_cast<const QMP::Quat*>(s.source(i)->getElementData(1));
        srcP[i] = static_cast<const QMP::Vector3*>(s.source(i)->getElementData(0));
    }
    for (auto _ : state)
    {
        for (uint32_t c = 0; c < s.joints; ++c)
        {
            const QMP::Quat& q0 = srcQ[0][c];
            float qx = 0.0f, qy = 0.0f, qz = 0.0f, qw = 0.0f;
            QMP::Vector3 pos(0.0f, 0.0f, 0.0f, 0.0f);
            for (int i = 0; i < 4; ++i)
            {
                const QMP::Quat& q = srcQ[i][c];
                const float w = q0.dot(q) < 0.0f ? -weights[i] : weights[i];
                qx += w * q.x;
                qy += w * q.y;
                qz += w * q.z;
                qw += w * q.w;
                pos = pos + srcP[i][c] * weights[i];
            }
            const float inv = 1.0f / std::sqrt(qx * qx + qy * qy + qz * qz + qw * qw);
            out[c] = {qx * inv, qy * inv, qz * inv, qw * inv};
            outPos[c] = pos;
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::DoNotOptimize(outPos.data());
    }
}

void Blend2x2Task(benchmark::State& state)
{
    Setup s(state);
    for (auto _ : state)
        s.run(KR::TaskBlend2x2TransformBuffsInterpAttInterpPos,
              {s.sources[0], s.sources[1], s.sources[2], s.sources[3], s.x, s.y});
}

void BlendAllTaskFourSources(benchmark::State& state)
{
    Setup s(state);
    for (auto _ : state)
        s.run(KR::TaskBlendAllTransformBuffsInterpAttInterpPos,
              {s.sources[0], s.sources[1], s.sources[2], s.sources[3], s.weights});
}

BENCHMARK(PlainThreeSlerpLoop)->Arg(16)->Arg(60)->Arg(128);
BENCHMARK(PlainFourNlerpLoop)->Arg(16)->Arg(60)->Arg(128);
BENCHMARK(Blend2x2Task)->Arg(16)->Arg(60)->Arg(128);
BENCHMARK(BlendAllTaskFourSources)->Arg(16)->Arg(60)->Arg(128);

} // namespace
