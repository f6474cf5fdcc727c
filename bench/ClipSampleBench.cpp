// Sampling a 60-joint, 2-second clip at 30 keys per second in each keyframe
// format, per sample, against a plain per-joint slerp loop over the same keys.

#include "ClipWriter.h"
#include "KR/AnimSource.h"
#include "KR/AnimSourceASA.h"
#include "KR/AnimSourceMBA.h"
#include "KR/AnimSourceNSA.h"
#include "KR/RigToAnimMap.h"
#include "QMP/DataBuffer.h"
#include "QMP/HeapAllocator.h"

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

struct Fixture
{
    explicit Fixture(uint8_t format)
    {
        const KinetraTools::ClipDesc desc = makeClip();
        std::vector<uint8_t> bytes;
        std::vector<uint8_t> map;
        if (format == KR::ANIM_FORMAT_NSA)
        {
            std::string error;
            KinetraTools::writeClipNSA(desc, bytes, error);
            std::vector<uint16_t> table;
            for (uint16_t j = 0; j < kJoints; ++j)
                table.push_back(static_cast<uint16_t>(j + 1));
            map = KinetraTools::writeRigToAnimMapTable(kJoints + 1, table);
        }
        else
        {
            bytes = format == KR::ANIM_FORMAT_ASA ? KinetraTools::writeClipASA(desc) : KinetraTools::writeClipMBA(desc);
            std::vector<std::pair<uint16_t, uint16_t>> entries;
            for (uint16_t j = 0; j < kJoints; ++j)
                entries.push_back({static_cast<uint16_t>(j + 1), j});
            map = KinetraTools::writeRigToAnimMapEntries(kJoints + 1, entries);
        }
        clip = copy(bytes, clipSize);
        mapBlock = copy(map, mapSize);
        auto* source = reinterpret_cast<KR::AnimSourceBase*>(clip);
        ok = (format == KR::ANIM_FORMAT_ASA   ? KR::locateAnimSourceASA(source, clipSize)
              : format == KR::ANIM_FORMAT_MBA ? KR::locateAnimSourceMBA(source, clipSize)
                                              : KR::locateAnimSourceNSA(source, clipSize)) &&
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

void sampleFormat(benchmark::State& state, uint8_t format)
{
    Fixture fixture(format);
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
        source->sampleTransforms(time, nullptr, map, 0, nullptr, fixture.buffer, nullptr);
        benchmark::DoNotOptimize(fixture.buffer->getPosQuatChannelQuat(5)->w);
        time += 0.0123f;
        if (time > 2.0f)
            time -= 2.0f;
    }
}

void BM_SampleASA(benchmark::State& state) { sampleFormat(state, KR::ANIM_FORMAT_ASA); }
void BM_SampleMBA(benchmark::State& state) { sampleFormat(state, KR::ANIM_FORMAT_MBA); }
void BM_SampleNSA(benchmark::State& state) { sampleFormat(state, KR::ANIM_FORMAT_NSA); }

// The baseline: the same keys as plain arrays, a slerp and a lerp per joint.
void BM_PlainSlerpLoop(benchmark::State& state)
{
    const KinetraTools::ClipDesc desc = makeClip();
    std::vector<QMP::Quat> attitudes;
    std::vector<QMP::Vector3> positions;
    for (uint32_t f = 0; f < kFrames; ++f)
        for (uint32_t j = 0; j < kJoints; ++j)
        {
            const auto& q = desc.channels[j].attitudes[f];
            const auto& p = desc.channels[j].positions[f];
            attitudes.push_back({q[0], q[1], q[2], q[3]});
            positions.push_back({p[0], p[1], p[2], 0.0f});
        }
    std::vector<QMP::Quat> outQ(kJoints);
    std::vector<QMP::Vector3> outP(kJoints);
    float time = 0.0f;
    for (auto _ : state)
    {
        const float frame = time * kRate;
        uint32_t key = static_cast<uint32_t>(frame);
        if (key >= kFrames - 1)
            key = kFrames - 2;
        const float t = frame - static_cast<float>(key);
        for (uint32_t j = 0; j < kJoints; ++j)
        {
            outQ[j].slerp(attitudes[key * kJoints + j], attitudes[(key + 1) * kJoints + j], t);
            const QMP::Vector3& a = positions[key * kJoints + j];
            const QMP::Vector3& b = positions[(key + 1) * kJoints + j];
            outP[j] = a + (b - a) * t;
        }
        benchmark::DoNotOptimize(outQ[5].w);
        time += 0.0123f;
        if (time > 2.0f)
            time -= 2.0f;
    }
}

BENCHMARK(BM_SampleASA);
BENCHMARK(BM_SampleMBA);
BENCHMARK(BM_SampleNSA);
BENCHMARK(BM_PlainSlerpLoop);

} // namespace

BENCHMARK_MAIN();
