// Sampling a 60-joint, 2-second clip at 30 keys per second in each keyframe
// format, per sample, against a plain per-joint slerp loop over the same keys.

#include "ClipBenchCommon.h"
#include "KR/AnimSourceASA.h"
#include "KR/AnimSourceMBA.h"
#include "KR/AnimSourceNSA.h"
#include "KR/PlaybackCacheKeyframe.h"

#include <string>
#include <utility>
#include <vector>

namespace {

using namespace clipbench;

// The clip written in `format` and a map for it.
void writeClip(uint8_t format, std::vector<uint8_t>& bytes, std::vector<uint8_t>& map)
{
    // Every format starts from the same description, so the benchmarks differ in encoding and not
    // in the motion sampled.
    const KinetraTools::ClipDesc desc = makeClip();
    if (format == KR::ANIM_FORMAT_NSA)
    {
        std::string error;
        KinetraTools::writeClipNSA(desc, bytes, error);
        // For NSA the map is a plain table indexed by clip joint: entry 0 holds 1 and entry 59
        // holds 60. Number 0 is left unmapped.
        std::vector<uint16_t> table;
        for (uint16_t j = 0; j < kJoints; ++j)
            table.push_back(static_cast<uint16_t>(j + 1));
        map = KinetraTools::writeRigToAnimMapTable(kJoints + 1, table);
    }
    else
    {
        // Whatever is neither NSA nor ASA is written as MBA.
        bytes = format == KR::ANIM_FORMAT_ASA ? KinetraTools::writeClipASA(desc) : KinetraTools::writeClipMBA(desc);
        // The other two formats take explicit pairs that express the same mapping, (1, 0) up to
        // (60, 59), so all formats fill the same output channels.
        std::vector<std::pair<uint16_t, uint16_t>> entries;
        for (uint16_t j = 0; j < kJoints; ++j)
            entries.push_back({static_cast<uint16_t>(j + 1), j});
        map = KinetraTools::writeRigToAnimMapEntries(kJoints + 1, entries);
    }
}

void sampleFormat(benchmark::State& state, uint8_t format)
{
    std::vector<uint8_t> bytes;
    std::vector<uint8_t> map;
    writeClip(format, bytes, map);
    // The locate function has to match the format that was written. The fallback here is NSA while
    // the one in writeClip is MBA, so another format needs its own case in both places.
    LocatedClip fixture(bytes, map,
                        format == KR::ANIM_FORMAT_ASA   ? KR::locateAnimSourceASA
                        : format == KR::ANIM_FORMAT_MBA ? KR::locateAnimSourceMBA
                                                        : KR::locateAnimSourceNSA);
    sampleLoop(state, fixture, nullptr);
}

void BM_SampleASA(benchmark::State& state) { sampleFormat(state, KR::ANIM_FORMAT_ASA); }
void BM_SampleMBA(benchmark::State& state) { sampleFormat(state, KR::ANIM_FORMAT_MBA); }
void BM_SampleNSA(benchmark::State& state) { sampleFormat(state, KR::ANIM_FORMAT_NSA); }

// Forward playback as the game runs it: 60 Hz frames on the 30 keys/s clip,
// through the sampler a node's instance uses (with its playback cache, or
// without one when `cached` is false).
void sampleNSAPlayback(benchmark::State& state, bool cached)
{
    std::vector<uint8_t> bytes;
    std::vector<uint8_t> map;
    writeClip(KR::ANIM_FORMAT_NSA, bytes, map);
    LocatedClip fixture(bytes, map, KR::locateAnimSourceNSA);
    // Checked here, and not left to the loop, because creating the cache below already reads the
    // located clip.
    if (!fixture.ok)
    {
        state.SkipWithError("clip refused");
        return;
    }
    const auto* source = reinterpret_cast<const KR::AnimSourceBase*>(fixture.clip);
    const auto* rigMap = reinterpret_cast<const KR::RigToAnimMap*>(fixture.mapBlock);
    // Created before the timed loop, so its allocation is not measured. Without caching it stays
    // null, and that null goes to both the sampler and the destroy call.
    KR::PlaybackCacheNSA* cache = cached ? KR::createPlaybackCacheNSA(&fixture.allocator, source) : nullptr;
    float time = 0.0f;
    for (auto _ : state)
    {
        KR::sampleTransformsCachedNSA(source, time, rigMap, fixture.buffer, cache);
        benchmark::DoNotOptimize(fixture.buffer->getPosQuatChannelQuat(5)->w);
        // Half a key interval, so about two samples in a row fall between the same pair of keys.
        // After some 120 steps the time wraps, and the cached sampler then has to follow a jump
        // back to the start.
        time += 1.0f / 60.0f;
        if (time > 2.0f)
            time -= 2.0f;
    }
    // The cache's memory belongs to the fixture's allocator, so it has to go before the fixture
    // does.
    KR::destroyPlaybackCacheNSA(&fixture.allocator, cache);
}

void BM_PlaybackNSA(benchmark::State& state) { sampleNSAPlayback(state, false); }
void BM_PlaybackNSACached(benchmark::State& state) { sampleNSAPlayback(state, true); }

// The same forward playback of the keyframe formats, with and without the
// playback cache a node's instance keeps.
void sampleKeyframePlayback(benchmark::State& state, uint8_t format, bool cached)
{
    std::vector<uint8_t> bytes;
    std::vector<uint8_t> map;
    writeClip(format, bytes, map);
    // Only ASA and MBA belong here: any format other than ASA is located as MBA.
    LocatedClip fixture(bytes, map, format == KR::ANIM_FORMAT_ASA ? KR::locateAnimSourceASA : KR::locateAnimSourceMBA);
    if (!fixture.ok)
    {
        state.SkipWithError("clip refused");
        return;
    }
    const auto* source = reinterpret_cast<const KR::AnimSourceBase*>(fixture.clip);
    const auto* rigMap = reinterpret_cast<const KR::RigToAnimMap*>(fixture.mapBlock);
    // The cache is sized from the clip and the map together, so both have to be located by now.
    KR::PlaybackCacheKeyframe* cache =
        cached ? KR::createPlaybackCacheKeyframe(&fixture.allocator, KR::getPlaybackCacheStepsKeyframe(source, rigMap))
               : nullptr;
    float time = 0.0f;
    for (auto _ : state)
    {
        KR::sampleTransformsCachedKeyframe(source, time, rigMap, fixture.buffer, cache);
        benchmark::DoNotOptimize(fixture.buffer->getPosQuatChannelQuat(5)->w);
        time += 1.0f / 60.0f;
        if (time > 2.0f)
            time -= 2.0f;
    }
    // As with the NSA cache, this has to happen while the fixture and its allocator are still
    // alive.
    KR::destroyPlaybackCacheKeyframe(&fixture.allocator, cache);
}

void BM_PlaybackASA(benchmark::State& state) { sampleKeyframePlayback(state, KR::ANIM_FORMAT_ASA, false); }
void BM_PlaybackASACached(benchmark::State& state) { sampleKeyframePlayback(state, KR::ANIM_FORMAT_ASA, true); }
void BM_PlaybackMBA(benchmark::State& state) { sampleKeyframePlayback(state, KR::ANIM_FORMAT_MBA, false); }
void BM_PlaybackMBACached(benchmark::State& state) { sampleKeyframePlayback(state, KR::ANIM_FORMAT_MBA, true); }

// The two baselines use the steps of the loops they are compared with: 0.0123 s as in sampleLoop,
// 1/60 s as in the playback loops. Changing a step on one side only would make the ratio
// meaningless.
void BM_PlainSlerpLoop(benchmark::State& state) { plainSlerpLoop(state, 0.0123f); }
void BM_PlainSlerpLoop60Hz(benchmark::State& state) { plainSlerpLoop(state, 1.0f / 60.0f); }

BENCHMARK(BM_SampleASA);
BENCHMARK(BM_SampleMBA);
BENCHMARK(BM_SampleNSA);
BENCHMARK(BM_PlainSlerpLoop);
BENCHMARK(BM_PlaybackNSA);
BENCHMARK(BM_PlaybackNSACached);
BENCHMARK(BM_PlaybackASA);
BENCHMARK(BM_PlaybackASACached);
BENCHMARK(BM_PlaybackMBA);
BENCHMARK(BM_PlaybackMBACached);
BENCHMARK(BM_PlainSlerpLoop60Hz);

} // namespace

// Supplies main, which runs the benchmarks that the BENCHMARK lines registered during static
// initialisation.
BENCHMARK_MAIN();
