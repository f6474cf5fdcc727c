#include "ClipFixture.h"
#include "KR/AnimSourceNSA.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace cliptest;

constexpr uint32_t kNsaPlaybackCacheChannels = 23;
constexpr uint32_t kNsaPlaybackCacheClipFrames = 14;
constexpr float kNsaPlaybackCacheRate = 10.0f;

// 23 channels in groups of 10 (partial groups of four at each group's end),
// three time sections, keys up to 3.7 rad apart (the shorter-arc flip), every
// channel animated. `phase` makes a second, different clip.
std::vector<uint8_t> writeNsa(float phase)
{
    KinetraTools::ClipDesc desc;
    desc.sampleFrequency = kNsaPlaybackCacheRate;
    desc.numFrames = kNsaPlaybackCacheClipFrames;
    desc.sectionStarts = {0, 5, 9};
    desc.channelsPerGroup = 10;
    desc.channels.resize(kNsaPlaybackCacheChannels);
    for (uint32_t c = 0; c < kNsaPlaybackCacheChannels; ++c)
        for (uint32_t f = 0; f < kNsaPlaybackCacheClipFrames; ++f)
        {
            const float step = 0.1f + 0.16f * float(c);
            const float axisLength = std::sqrt(1.0f + 0.01f * float(c * c) + 0.25f);
            desc.channels[c].attitudes.push_back(axisAngle(1.0f / axisLength, 0.1f * float(c) / axisLength,
                                                           0.5f / axisLength,
                                                           step * float(f) + 0.05f * float(c) + phase));
            desc.channels[c].positions.push_back({0.1f * float(c) + 0.01f * float(f * f) + phase, -0.3f * float(f),
                                                  0.02f * float(c * f), 0.0f});
        }
    std::string error;
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(KinetraTools::writeClipNSA(desc, bytes, error)) << error;
    return bytes;
}

std::vector<uint8_t> writeTableMap()
{
    std::vector<uint16_t> table;
    for (uint16_t c = 0; c < kNsaPlaybackCacheChannels; ++c)
        table.push_back(static_cast<uint16_t>(c + 1));
    return KinetraTools::writeRigToAnimMapTable(kNsaPlaybackCacheChannels + 1, table);
}

struct NsaClip
{
    explicit NsaClip(float phase) : clip(writeNsa(phase))
    {
        EXPECT_TRUE(KR::locateAnimSourceNSA(source(), clip.size));
    }
    KR::AnimSourceBase* source() const { return reinterpret_cast<KR::AnimSourceBase*>(clip.data); }
    Block clip;
};

struct TableMap
{
    TableMap() : map(writeTableMap()) { EXPECT_TRUE(rigMap()->locate(map.size)); }
    KR::RigToAnimMap* rigMap() const { return reinterpret_cast<KR::RigToAnimMap*>(map.data); }
    Block map;
};

struct NsaPlaybackCacheCacheDeleter
{
    QMP::MemoryAllocator* allocator;
    void operator()(KR::PlaybackCacheNSA* cache) const { KR::destroyPlaybackCacheNSA(allocator, cache); }
};
using NsaPlaybackCacheCachePtr = std::unique_ptr<KR::PlaybackCacheNSA, NsaPlaybackCacheCacheDeleter>;

// Every rig channel's position and attitude and the used flags, byte for byte.
void expectSameBytesNsaPlaybackCache(const Pose& cached, const Pose& uncached, const char* what, float time)
{
    const uint32_t length = kNsaPlaybackCacheChannels + 1;
    for (uint32_t c = 0; c < length; ++c)
    {
        EXPECT_EQ(std::memcmp(&cached.pos(c), &uncached.pos(c), sizeof(QMP::Vector3)), 0)
            << what << " t=" << time << " channel " << c;
        EXPECT_EQ(std::memcmp(&cached.att(c), &uncached.att(c), sizeof(QMP::Quat)), 0)
            << what << " t=" << time << " channel " << c;
        EXPECT_EQ(cached.buffer->isChannelUsed(c), uncached.buffer->isChannelUsed(c)) << what << " " << c;
    }
}

struct NsaPlaybackCachePlaybackCase
{
    const char* name;
    std::vector<float> times;
};

std::vector<NsaPlaybackCachePlaybackCase> playbackCasesNsaPlaybackCache()
{
    std::vector<NsaPlaybackCachePlaybackCase> cases;
    NsaPlaybackCachePlaybackCase forward{"forward at 60 Hz through every section and past the end", {}};
    for (int f = 0; f <= 90; ++f)
        forward.times.push_back(float(f) / 60.0f);
    cases.push_back(forward);
    NsaPlaybackCachePlaybackCase backward{"backward at 60 Hz", {}};
    for (int f = 90; f >= -3; --f)
        backward.times.push_back(float(f) / 60.0f);
    cases.push_back(backward);
    // Jumps across sections, back into the cached key pair, onto keys,
    // section boundaries, the last frame, before the start and NaN.
    cases.push_back({"jumping",
                     {0.31f, 0.32f, 1.21f, 0.05f, 0.33f, 0.5f, 0.9f, 0.45f, 1.3f, 1.29f, 10.0f, 0.0f, -1.0f,
                      std::nanf(""), 0.41f, 0.89f, 0.91f, 0.4f}});
    return cases;
}

// Sampling through a playback cache gives the uncached bits whatever order
// the times come in.
TEST(NsaPlaybackCache, CachedSamplingEqualsUncachedBits)
{
    NsaClip clip(0.0f);
    TableMap map;
    const auto* nsa = static_cast<const KR::AnimSourceNSA*>(clip.source());
    ASSERT_EQ(nsa->m_numSections, 3u);
    ASSERT_GT(nsa->m_numGroups, 1u);
    QMP::HeapAllocator allocator;
    for (const NsaPlaybackCachePlaybackCase& pc : playbackCasesNsaPlaybackCache())
    {
        NsaPlaybackCacheCachePtr cache(KR::createPlaybackCacheNSA(&allocator, clip.source()), {&allocator});
        ASSERT_NE(cache, nullptr);
        Pose cached(kNsaPlaybackCacheChannels + 1), uncached(kNsaPlaybackCacheChannels + 1);
        for (float time : pc.times)
        {
            KR::sampleTransformsCachedNSA(clip.source(), time, map.rigMap(), cached.buffer, cache.get());
            clip.source()->sampleTransforms(time, nullptr, map.rigMap(), 0, nullptr, uncached.buffer, nullptr);
            expectSameBytesNsaPlaybackCache(cached, uncached, pc.name, time);
        }
    }
}

// A cache filled for one clip (or map, or buffer length) and then given
// another refills: it never answers with the first clip's keys. A cleared
// cache refills as well, and one too small for the clip is not used.
TEST(NsaPlaybackCache, AnotherSourceOrMapOrClearDropsTheCachedKeys)
{
    NsaClip first(0.0f), second(0.7f);
    TableMap map, otherMap;
    QMP::HeapAllocator allocator;
    NsaPlaybackCacheCachePtr cache(KR::createPlaybackCacheNSA(&allocator, first.source()), {&allocator});
    ASSERT_NE(cache, nullptr);
    Pose cached(kNsaPlaybackCacheChannels + 1), uncached(kNsaPlaybackCacheChannels + 1);
    const float time = 0.62f;

    KR::sampleTransformsCachedNSA(first.source(), time, map.rigMap(), cached.buffer, cache.get());
    ASSERT_GT(cache->m_numSteps, 0u);
    // The same time on another clip: same section and frame, other keys.
    KR::sampleTransformsCachedNSA(second.source(), time, map.rigMap(), cached.buffer, cache.get());
    second.source()->sampleTransforms(time, nullptr, map.rigMap(), 0, nullptr, uncached.buffer, nullptr);
    expectSameBytesNsaPlaybackCache(cached, uncached, "changed source", time);
    EXPECT_EQ(cache->m_source, second.source());

    KR::sampleTransformsCachedNSA(second.source(), time, otherMap.rigMap(), cached.buffer, cache.get());
    EXPECT_EQ(cache->m_map, otherMap.rigMap());
    expectSameBytesNsaPlaybackCache(cached, uncached, "changed map", time);

    cache->clear();
    EXPECT_EQ(cache->m_source, nullptr);
    EXPECT_EQ(cache->m_numSteps, 0u);
    KR::sampleTransformsCachedNSA(first.source(), time, map.rigMap(), cached.buffer, cache.get());
    first.source()->sampleTransforms(time, nullptr, map.rigMap(), 0, nullptr, uncached.buffer, nullptr);
    expectSameBytesNsaPlaybackCache(cached, uncached, "after clear", time);

    // Storage for no steps: sampling stays correct and the cache stays empty.
    KR::PlaybackCacheNSA tooSmall{};
    tooSmall.clear();
    KR::sampleTransformsCachedNSA(second.source(), time, map.rigMap(), cached.buffer, &tooSmall);
    second.source()->sampleTransforms(time, nullptr, map.rigMap(), 0, nullptr, uncached.buffer, nullptr);
    expectSameBytesNsaPlaybackCache(cached, uncached, "too small", time);
    EXPECT_EQ(tooSmall.m_source, nullptr);
}

} // namespace
