#include "ClipFixture.h"
#include "KR/AnimSourceASA.h"
#include "KR/AnimSourceMBA.h"
#include "KR/PlaybackCacheKeyframe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace cliptest;

constexpr uint32_t kChannels = 14;
constexpr uint32_t kClipFrames = 14;
constexpr float kRate = 10.0f;

// 14 channels in groups of 5 ("asa"; partial groups of four), three time
// sections. Channel 6 has no attitude keys, channel 7 no keys at all,
// channel 11 no position keys (its default position's w is set, which only a
// whole-vector copy keeps, and it shares a step of four with keyed channels). `phase` makes a second, different clip.
KinetraTools::ClipDesc keyframeDesc(float phase)
{
    KinetraTools::ClipDesc desc;
    desc.sampleFrequency = kRate;
    desc.numFrames = kClipFrames;
    desc.sectionStarts = {0, 5, 9};
    desc.channelsPerGroup = 5;
    desc.channels.resize(kChannels);
    for (uint32_t c = 0; c < kChannels; ++c)
    {
        KinetraTools::ClipChannelDesc& channel = desc.channels[c];
        channel.defaultPosition = {0.5f * float(c), -1.0f, 2.0f, 0.25f};
        channel.defaultAttitude = axisAngle(0.0f, 0.6f, 0.8f, 0.3f * float(c));
        for (uint32_t f = 0; f < kClipFrames; ++f)
        {
            if (c != 6 && c != 7)
                channel.attitudes.push_back(
                    axisAngle(0.48f, 0.6f, 0.64f, (0.1f + 0.05f * float(c)) * float(f) + 0.2f * float(c) + phase));
            if (c != 7 && c != 11)
                channel.positions.push_back({0.1f * float(c) + 0.01f * float(f * f) + phase, -0.3f * float(f),
                                             0.02f * float(c * f), 0.0f});
        }
    }
    return desc;
}

std::vector<uint8_t> writeEntryMap()
{
    std::vector<std::pair<uint16_t, uint16_t>> entries;
    for (uint16_t c = 0; c < kChannels; ++c)
        entries.push_back({static_cast<uint16_t>(c + 1), c});
    return KinetraTools::writeRigToAnimMapEntries(kChannels + 1, entries);
}

bool locate(uint8_t format, KR::AnimSourceBase* source, uint32_t size)
{
    return format == KR::ANIM_FORMAT_ASA ? KR::locateAnimSourceASA(source, size)
                                         : KR::locateAnimSourceMBA(source, size);
}

struct KeyframeClip
{
    KeyframeClip(uint8_t format, float phase) : clip(writeClip(format, keyframeDesc(phase)))
    {
        EXPECT_TRUE(locate(format, source(), clip.size));
    }
    KR::AnimSourceBase* source() const { return reinterpret_cast<KR::AnimSourceBase*>(clip.data); }
    Block clip;
};

struct EntryMap
{
    EntryMap() : map(writeEntryMap()) { EXPECT_TRUE(rigMap()->locate(map.size)); }
    KR::RigToAnimMap* rigMap() const { return reinterpret_cast<KR::RigToAnimMap*>(map.data); }
    Block map;
};

struct CacheDeleter
{
    QMP::MemoryAllocator* allocator;
    void operator()(KR::PlaybackCacheKeyframe* cache) const { KR::destroyPlaybackCacheKeyframe(allocator, cache); }
};
using CachePtr = std::unique_ptr<KR::PlaybackCacheKeyframe, CacheDeleter>;

CachePtr makeCache(QMP::HeapAllocator& allocator, const KR::AnimSourceBase* source, const KR::RigToAnimMap* map)
{
    return CachePtr(
        KR::createPlaybackCacheKeyframe(&allocator, KR::getPlaybackCacheStepsKeyframe(source, map)), {&allocator});
}

// Every rig channel's position and attitude (all four floats) and the used
// flags, byte for byte.
void expectSameBytes(const Pose& cached, const Pose& uncached, const std::string& what, float time)
{
    for (uint32_t c = 0; c < kChannels + 1; ++c)
    {
        EXPECT_EQ(std::memcmp(&cached.pos(c), &uncached.pos(c), sizeof(QMP::Vector3)), 0)
            << what << " t=" << time << " channel " << c;
        EXPECT_EQ(std::memcmp(&cached.att(c), &uncached.att(c), sizeof(QMP::Quat)), 0)
            << what << " t=" << time << " channel " << c;
        EXPECT_EQ(cached.buffer->isChannelUsed(c), uncached.buffer->isChannelUsed(c)) << what << " " << c;
    }
}

struct PlaybackCase
{
    const char* name;
    std::vector<float> times;
};

std::vector<PlaybackCase> playbackCases()
{
    std::vector<PlaybackCase> cases;
    PlaybackCase forward{"forward at 60 Hz through every section and past the end", {}};
    for (int f = 0; f <= 90; ++f)
        forward.times.push_back(float(f) / 60.0f);
    cases.push_back(forward);
    PlaybackCase backward{"backward at 60 Hz", {}};
    for (int f = 90; f >= -3; --f)
        backward.times.push_back(float(f) / 60.0f);
    cases.push_back(backward);
    // Jumps across sections, back into the cached key pair, onto keys (a
    // fraction of 0), section boundaries, the last frame, before the start
    // and NaN.
    cases.push_back({"jumping",
                     {0.31f, 0.32f, 1.21f, 0.05f, 0.33f, 0.5f, 0.9f, 0.45f, 1.3f, 1.29f, 10.0f, 0.0f, -1.0f,
                      std::nanf(""), 0.41f, 0.89f, 0.91f, 0.4f, 0.35f, 0.300001f}});
    return cases;
}

class KeyframePlaybackCache : public ::testing::TestWithParam<uint8_t>
{
};

// Sampling through a playback cache gives the uncached bits whatever order
// the times come in, keyless channels and partial groups included.
TEST_P(KeyframePlaybackCache, CachedSamplingEqualsUncachedBits)
{
    const uint8_t format = GetParam();
    KeyframeClip clip(format, 0.0f);
    EntryMap map;
    QMP::HeapAllocator allocator;
    for (const PlaybackCase& pc : playbackCases())
    {
        CachePtr cache = makeCache(allocator, clip.source(), map.rigMap());
        ASSERT_NE(cache, nullptr);
        Pose cached(kChannels + 1), uncached(kChannels + 1);
        for (float time : pc.times)
        {
            KR::sampleTransformsCachedKeyframe(clip.source(), time, map.rigMap(), cached.buffer, cache.get());
            clip.source()->sampleTransforms(time, nullptr, map.rigMap(), 0, nullptr, uncached.buffer, nullptr);
            expectSameBytes(cached, uncached, pc.name, time);
            // Both write what the one-channel sampler gives; a channel
            // without position keys gets its whole default or last key.
            const KR::AnimFunctionTable* table = clip.source()->getFunctionTable();
            for (uint16_t rig = 1; rig <= kChannels; ++rig)
            {
                QMP::Vector3 p;
                QMP::Quat q;
                table->sampleSingleTransform(clip.source(), time, rig, nullptr, map.rigMap(), &p, &q, nullptr);
                EXPECT_EQ(std::memcmp(&cached.att(rig), &q, sizeof(q)), 0) << pc.name << " t=" << time << " " << rig;
                EXPECT_EQ(std::memcmp(&cached.pos(rig), &p, rig == 8 || rig == 12 ? sizeof(p) : 12), 0)
                    << pc.name << " t=" << time << " " << rig;
            }
        }
    }
}

// A cache filled for one clip (or map) and then given another refills: it
// never answers with the first clip's keys. A cleared cache refills as well,
// and one too small for the clip is not used and keeps nothing.
TEST_P(KeyframePlaybackCache, AnotherSourceOrMapOrClearDropsTheCachedKeys)
{
    const uint8_t format = GetParam();
    KeyframeClip first(format, 0.0f), second(format, 0.7f);
    EntryMap map, otherMap;
    QMP::HeapAllocator allocator;
    CachePtr cache = makeCache(allocator, first.source(), map.rigMap());
    ASSERT_NE(cache, nullptr);
    Pose cached(kChannels + 1), uncached(kChannels + 1);
    const float time = 0.62f;

    KR::sampleTransformsCachedKeyframe(first.source(), time, map.rigMap(), cached.buffer, cache.get());
    ASSERT_GT(cache->m_numSteps, 0u);
    KR::sampleTransformsCachedKeyframe(second.source(), time, map.rigMap(), cached.buffer, cache.get());
    second.source()->sampleTransforms(time, nullptr, map.rigMap(), 0, nullptr, uncached.buffer, nullptr);
    expectSameBytes(cached, uncached, "changed source", time);
    EXPECT_EQ(cache->m_source, second.source());

    KR::sampleTransformsCachedKeyframe(second.source(), time, otherMap.rigMap(), cached.buffer, cache.get());
    EXPECT_EQ(cache->m_map, otherMap.rigMap());
    expectSameBytes(cached, uncached, "changed map", time);

    cache->clear();
    EXPECT_EQ(cache->m_source, nullptr);
    EXPECT_EQ(cache->m_numSteps, 0u);
    KR::sampleTransformsCachedKeyframe(first.source(), time, map.rigMap(), cached.buffer, cache.get());
    first.source()->sampleTransforms(time, nullptr, map.rigMap(), 0, nullptr, uncached.buffer, nullptr);
    expectSameBytes(cached, uncached, "after clear", time);

    CachePtr tooSmall(KR::createPlaybackCacheKeyframe(&allocator, 1), {&allocator});
    ASSERT_NE(tooSmall, nullptr);
    KR::sampleTransformsCachedKeyframe(second.source(), time, map.rigMap(), cached.buffer, tooSmall.get());
    second.source()->sampleTransforms(time, nullptr, map.rigMap(), 0, nullptr, uncached.buffer, nullptr);
    expectSameBytes(cached, uncached, "too small", time);
    EXPECT_EQ(tooSmall->m_source, nullptr);
    EXPECT_EQ(tooSmall->m_numSteps, 0u);
}

// A channel a sample does not use keeps the bytes it held, through the cache
// or not: callers read used channels only, so neither path may write one it
// leaves unused (a map entry naming a channel the clip lacks, breaking a step
// of four, and a rig channel no entry names).
TEST_P(KeyframePlaybackCache, ChannelsLeftUnusedKeepTheirBytes)
{
    const uint8_t format = GetParam();
    KeyframeClip clip(format, 0.0f);
    constexpr uint16_t kMissingRig = 5;
    constexpr uint32_t kUnnamedRig = kChannels + 2;
    constexpr uint32_t kLength = kChannels + 3;
    std::vector<std::pair<uint16_t, uint16_t>> entries;
    for (uint16_t rig = 1, anim = 0; rig <= kChannels + 1; ++rig)
        entries.push_back({rig, rig == kMissingRig ? uint16_t(kChannels + 6) : anim++});
    Block mapBlock(KinetraTools::writeRigToAnimMapEntries(kLength, entries));
    auto* map = reinterpret_cast<KR::RigToAnimMap*>(mapBlock.data);
    ASSERT_TRUE(map->locate(mapBlock.size));
    QMP::HeapAllocator allocator;
    CachePtr cache = makeCache(allocator, clip.source(), map);
    ASSERT_NE(cache, nullptr);
    Pose cached(kLength), uncached(kLength);
    const uint32_t padded = (kLength + 3u) & ~3u;
    for (const Pose* pose : {&cached, &uncached})
    {
        std::memset(pose->buffer->getElementData(0), 0xA5, padded * sizeof(QMP::Vector3));
        std::memset(pose->buffer->getElementData(1), 0x5A, padded * sizeof(QMP::Quat));
    }
    uint8_t untouchedPos[sizeof(QMP::Vector3)], untouchedAtt[sizeof(QMP::Quat)];
    std::memset(untouchedPos, 0xA5, sizeof(untouchedPos));
    std::memset(untouchedAtt, 0x5A, sizeof(untouchedAtt));
    for (float time : {0.31f, 0.32f, 0.5f, 0.0f, 1.21f, 0.33f})
    {
        KR::sampleTransformsCachedKeyframe(clip.source(), time, map, cached.buffer, cache.get());
        clip.source()->sampleTransforms(time, nullptr, map, 0, nullptr, uncached.buffer, nullptr);
        for (const Pose* pose : {&cached, &uncached})
            for (uint32_t rig : {uint32_t(kMissingRig), kUnnamedRig})
            {
                EXPECT_FALSE(pose->buffer->isChannelUsed(rig)) << "t=" << time << " " << rig;
                EXPECT_EQ(std::memcmp(&pose->pos(rig), untouchedPos, sizeof(untouchedPos)), 0)
                    << "t=" << time << " " << rig;
                EXPECT_EQ(std::memcmp(&pose->att(rig), untouchedAtt, sizeof(untouchedAtt)), 0)
                    << "t=" << time << " " << rig;
            }
        for (uint32_t c = 0; c < kLength; ++c)
        {
            EXPECT_EQ(std::memcmp(&cached.pos(c), &uncached.pos(c), sizeof(QMP::Vector3)), 0) << time << " " << c;
            EXPECT_EQ(std::memcmp(&cached.att(c), &uncached.att(c), sizeof(QMP::Quat)), 0) << time << " " << c;
            EXPECT_EQ(cached.buffer->isChannelUsed(c), uncached.buffer->isChannelUsed(c)) << time << " " << c;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, KeyframePlaybackCache, ::testing::Values(KR::ANIM_FORMAT_ASA, KR::ANIM_FORMAT_MBA),
                         [](const ::testing::TestParamInfo<uint8_t>& info) {
                             return std::string(info.param == KR::ANIM_FORMAT_ASA ? "asa" : "mba");
                         });

} // namespace
