// Sampling the same 60-joint, 2-second clip at 30 frames per second stored as
// "qsa" (per-frame channels, and splines with a knot every 4 frames) and as
// "nsa", per sample. Each benchmark reports the clip's size in bytes. Then
// 60 Hz playback with and without the playback cache, against the plain
// per-joint slerp loop.

#include "ClipBenchCommon.h"
#include "KR/AnimSourceNSA.h"
#include "KR/AnimSourceQSA.h"
#include "QsaWriter.h"

#include <string>
#include <vector>

namespace {

using namespace clipbench;

enum class Kind
{
    Nsa,
    QsaSampled,
    QsaSpline,
};

// The clip written as `kind`.
std::vector<uint8_t> writeClip(Kind kind)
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
    return bytes;
}

void sample(benchmark::State& state, Kind kind)
{
    std::vector<uint16_t> table;
    for (uint16_t j = 0; j < kJoints; ++j)
        table.push_back(static_cast<uint16_t>(j + 1));
    LocatedClip fixture(writeClip(kind), KinetraTools::writeRigToAnimMapTable(kJoints + 1, table),
                        kind == Kind::Nsa ? KR::locateAnimSourceNSA : KR::locateAnimSourceQSA);
    if (sampleLoop(state, fixture, &fixture.allocator))
        state.counters["clipBytes"] = static_cast<double>(fixture.clipSize);
}

void BM_SampleNSA(benchmark::State& state) { sample(state, Kind::Nsa); }
void BM_SampleQSA(benchmark::State& state) { sample(state, Kind::QsaSampled); }
void BM_SampleQSASpline(benchmark::State& state) { sample(state, Kind::QsaSpline); }

// Forward playback as the game runs it (60 Hz frames on the 30 keys/s clip)
// through the sampler a node's instance uses, with its playback cache or
// without one, against the plain per-joint slerp loop at the same rate.
void playback(benchmark::State& state, Kind kind, bool cached)
{
    std::vector<uint16_t> table;
    for (uint16_t j = 0; j < kJoints; ++j)
        table.push_back(static_cast<uint16_t>(j + 1));
    LocatedClip fixture(writeClip(kind), KinetraTools::writeRigToAnimMapTable(kJoints + 1, table),
                        KR::locateAnimSourceQSA);
    if (!fixture.ok)
    {
        state.SkipWithError("clip refused");
        return;
    }
    const auto* source = reinterpret_cast<const KR::AnimSourceBase*>(fixture.clip);
    const auto* rigMap = reinterpret_cast<const KR::RigToAnimMap*>(fixture.mapBlock);
    uint32_t alignment = 0;
    const uint32_t bytes = KR::QSASampleContext::getMemoryRequirements(kJoints + 1, alignment);
    void* memory = fixture.allocator.allocate(bytes, alignment);
    KR::QSASampleContext* context = KR::QSASampleContext::init(memory, bytes, alignment, kJoints + 1);
    KR::PlaybackCacheQSA* cache = cached ? KR::createPlaybackCacheQSA(&fixture.allocator, source) : nullptr;
    float time = 0.0f;
    for (auto _ : state)
    {
        KR::sampleTransformsCachedQSA(source, time, nullptr, rigMap, fixture.buffer, context, cache);
        benchmark::DoNotOptimize(fixture.buffer->getPosQuatChannelQuat(5)->w);
        time += 1.0f / 60.0f;
        if (time > 2.0f)
            time -= 2.0f;
    }
    KR::destroyPlaybackCacheQSA(&fixture.allocator, cache);
    fixture.allocator.free(memory);
}

void BM_PlaybackQSA(benchmark::State& state) { playback(state, Kind::QsaSampled, false); }
void BM_PlaybackQSACached(benchmark::State& state) { playback(state, Kind::QsaSampled, true); }
void BM_PlaybackQSASpline(benchmark::State& state) { playback(state, Kind::QsaSpline, false); }
void BM_PlaybackQSASplineCached(benchmark::State& state) { playback(state, Kind::QsaSpline, true); }
void BM_PlainSlerpLoop60Hz(benchmark::State& state) { plainSlerpLoop(state, 1.0f / 60.0f); }

BENCHMARK(BM_SampleNSA);
BENCHMARK(BM_SampleQSA);
BENCHMARK(BM_SampleQSASpline);
BENCHMARK(BM_PlaybackQSA);
BENCHMARK(BM_PlaybackQSACached);
BENCHMARK(BM_PlaybackQSASpline);
BENCHMARK(BM_PlaybackQSASplineCached);
BENCHMARK(BM_PlainSlerpLoop60Hz);

} // namespace

BENCHMARK_MAIN();
