// A priority junction of four LimbControl edges, as the network combines one
// limb's requests every step, against the same blend written out by hand
// over the raw floats in the same run.

#include "QMBipedBehaviours/Network/Blocks.h"
#include "QMBipedBehaviours/Limbs/LimbControl.h"
#include "SR/Junction.h"

#include <benchmark/benchmark.h>

#include <cstring>

namespace {

constexpr uint32_t kEdges = 4;

struct Sources
{
    QMBipedBehaviours::LimbControl values[kEdges];
    float importances[kEdges] = {0.4f, 0.6f, 0.3f, 0.5f};
    alignas(16) uint8_t memory[256];
    SR::Junction* junction = nullptr;

    Sources()
    {
        for (uint32_t e = 0; e < kEdges; ++e)
        {
            std::memset(static_cast<void*>(&values[e]), 0, sizeof(values[e]));
            values[e].reinit(1.0f + float(e), 1.0f, float(e) * 0.5f);
            values[e].setRootTargetPosition(QMP::Vector3(float(e), 1, 2), 0.5f, {});
        }
        QMP::Memory::Resource resource{memory, sizeof(memory)};
        junction = SR::Junction::init(resource, kEdges);
        for (uint32_t e = 0; e < kEdges; ++e)
            junction->setEdge(e, &values[e], &importances[e]);
    }
};

void JunctionPriority(benchmark::State& state)
{
    Sources s;
    QMBipedBehaviours::LimbControl out;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(s.junction->combinePriority(&out));
        benchmark::ClobberMemory();
    }
}

// The baseline: the same weighted blend over the record's 58 words as plain
// floats (no quaternion alignment, no fourth-component rules).
void RawFloatBlend(benchmark::State& state)
{
    Sources s;
    constexpr int kWords = 60;
    float out[kWords];
    for (auto _ : state)
    {
        const float* v0 = reinterpret_cast<const float*>(&s.values[0]);
        float total = s.importances[0];
        for (int k = 0; k < kWords; ++k)
            out[k] = v0[k] * total;
        for (uint32_t e = 1; e < kEdges; ++e)
        {
            const float w = s.importances[e];
            const float* v = reinterpret_cast<const float*>(&s.values[e]);
            for (int k = 0; k < kWords; ++k)
                out[k] = out[k] * (1.0f - w) + v[k] * w;
            total = 1.0f - (1.0f - total) * (1.0f - w);
        }
        const float inv = 1.0f / total;
        for (int k = 0; k < kWords; ++k)
            out[k] *= inv;
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
    }
}

BENCHMARK(JunctionPriority);
BENCHMARK(RawFloatBlend);

} // namespace
