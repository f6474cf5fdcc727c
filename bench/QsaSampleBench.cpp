// Sampling the same 60-joint, 2-second clip at 30 frames per second stored as
// "qsa" (per-frame channels, and splines with a knot every 4 frames) and as
// "nsa", per sample. Each benchmark reports the clip's size in bytes.

#include "ClipWriter.h"
#include "KR/AnimSource.h"
#include "KR/AnimSourceNSA.h"
#include "KR/AnimSourceQSA.h"
#include "KR/RigToAnimMap.h"
#include "QMP/DataBuffer.h"
#include "QMP/HeapAllocator.h"
#include "QsaWriter.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kJoints = 60;
constexpr uint32_t kFrames = 61;
constexpr float kRate = 30.0f;

KinetraTools::ClipDesc makeClip()
{
    KinetraTools::ClipDesc desc;
    desc.sampleFrequency = kRate;
    desc.numFrames = kFrames;
    desc.sectionStarts = {0, 30};
    desc.channelsPerGroup = 16;
    desc.channels.resize(kJoints);
    for (uint32_t j = 0; j < kJoints; ++j)
        for (uint32_t f = 0; f < kFrames; ++f)
        {
            const float a = 0.05f * f + 0.1f * j;
            const float n = std::sqrt(1.0f + 0.25f + 0.04f);
            desc.channels[j].attitudes.push_back({std::sin(a) / n, 0.5f * std::sin(a) / n, 0.2f * std::sin(a) / n,
                                                  std::cos(a)});
            desc.channels[j].positions.push_back({0.01f * f, 0.1f * j, std::sin(a) * 0.1f, 0.0f});
        }
    return desc;
}

enum class Kind
{
    Nsa,
    QsaSampled,
    QsaSpline,
};

struct Fixture
{
    explicit Fixture(Kind kind)
    {
        const KinetraTools::ClipDesc desc = makeClip();
        std::vector<uint8_t> bytes;
        std::string error;
        if (kind == Kind::Nsa)
        {
            KinetraTools::writeClipNSA(desc, bytes, error);
        }
        else
        {
            KinetraTools::QsaEncoding encoding;
            encoding.positionStep = 1e-3f;
            encoding.rotationStep = 5e-4f;
            encoding.splineKnotSpacing = kind == Kind::QsaSpline ? 4 : 0;
            KinetraTools::writeClipQSA(desc, encoding, bytes, error);
        }
        std::vector<uint16_t> table;
        for (uint16_t j = 0; j < kJoints; ++j)
            table.push_back(static_cast<uint16_t>(j + 1));
        const std::vector<uint8_t> map = KinetraTools::writeRigToAnimMapTable(kJoints + 1, table);
        clip = copy(bytes, clipSize);
        mapBlock = copy(map, mapSize);
        auto* source = reinterpret_cast<KR::AnimSourceBase*>(clip);
        ok = !bytes.empty() &&
             (kind == Kind::Nsa ? KR::locateAnimSourceNSA(source, clipSize) : KR::locateAnimSourceQSA(source, clipSize)) &&
             reinterpret_cast<KR::RigToAnimMap*>(mapBlock)->locate(mapSize);
        buffer = QMP::DataBuffer::createPosQuat(allocator, QMP::DataBuffer::getPosQuatMemoryRequirements(kJoints + 1),
                                                kJoints + 1);
    }
    ~Fixture()
    {
        allocator.free(buffer);
        std::free(clip);
        std::free(mapBlock);
    }
    static uint8_t* copy(const std::vector<uint8_t>& bytes, uint32_t& size)
    {
        size = static_cast<uint32_t>(bytes.size());
        auto* p = static_cast<uint8_t*>(std::aligned_alloc(16, (bytes.size() + 15) & ~size_t(15)));
        std::memcpy(p, bytes.data(), bytes.size());
        return p;
    }
    uint8_t* clip = nullptr;
    uint8_t* mapBlock = nullptr;
    uint32_t clipSize = 0, mapSize = 0;
    bool ok = false;
    QMP::HeapAllocator allocator;
    QMP::DataBuffer* buffer = nullptr;
};

void sample(benchmark::State& state, Kind kind)
{
    Fixture fixture(kind);
    if (!fixture.ok)
    {
        state.SkipWithError("clip refused");
        return;
    }
    const auto* source = reinterpret_cast<const KR::AnimSourceBase*>(fixture.clip);
    const auto* map = reinterpret_cast<const KR::RigToAnimMap*>(fixture.mapBlock);
    float time = 0.0f;
    for (auto _ : state)
    {
        source->sampleTransforms(time, nullptr, map, 0, nullptr, fixture.buffer, &fixture.allocator);
        benchmark::DoNotOptimize(fixture.buffer->getPosQuatChannelQuat(5)->w);
        time += 0.0123f;
        if (time > 2.0f)
            time -= 2.0f;
    }
    state.counters["clipBytes"] = static_cast<double>(fixture.clipSize);
}

void BM_SampleNSA(benchmark::State& state) { sample(state, Kind::Nsa); }
void BM_SampleQSA(benchmark::State& state) { sample(state, Kind::QsaSampled); }
void BM_SampleQSASpline(benchmark::State& state) { sample(state, Kind::QsaSpline); }

BENCHMARK(BM_SampleNSA);
BENCHMARK(BM_SampleQSA);
BENCHMARK(BM_SampleQSASpline);

} // namespace

BENCHMARK_MAIN();
