#include "ClipFixture.h"
#include "KR/AnimSourceQSA.h"
#include "KR/QSASection.h"
#include "QsaWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace cliptest;
using KinetraTools::ClipDesc;
using KinetraTools::QsaEncoding;

constexpr uint32_t kQsaPlaybackCacheJoints = 11;
constexpr uint32_t kQsaPlaybackCacheClipFrames = 40;
constexpr float kQsaPlaybackCacheRate = 32.0f;
constexpr uint32_t kLength = kQsaPlaybackCacheJoints + 1;

// 11 joints over three time sections: nine animated at their own rates
// (joint 4 fast enough for keys half a turn apart), joint 9 constant, joint 10
// with a moving position only. `phase` makes a second, different clip.
ClipDesc qsaDesc(float phase)
{
    ClipDesc desc;
    desc.sampleFrequency = kQsaPlaybackCacheRate;
    desc.numFrames = kQsaPlaybackCacheClipFrames;
    desc.sectionStarts = {0, 13, 27};
    desc.channels.resize(kQsaPlaybackCacheJoints);
    for (uint32_t j = 0; j < kQsaPlaybackCacheJoints; ++j)
        for (uint32_t f = 0; f < kQsaPlaybackCacheClipFrames; ++f)
        {
            const float rate = j == 4 ? 1.4f : 0.03f + 0.02f * float(j);
            const float angle = j == 9 ? 0.7f : rate * float(f) + 0.3f * float(j) + phase;
            const float axisLength = std::sqrt(1.0f + 0.04f * float(j * j) + 0.25f);
            desc.channels[j].attitudes.push_back(
                axisAngle(1.0f / axisLength, 0.2f * float(j) / axisLength, 0.5f / axisLength, j == 10 ? 0.2f : angle));
            const float moving = j == 9 ? 0.0f : 1.0f;
            desc.channels[j].positions.push_back({0.1f * float(j) + moving * 0.05f * std::sin(0.2f * float(f) + phase),
                                                  moving * 0.01f * float(f), 0.3f, 0.0f});
        }
    return desc;
}

struct QsaPlaybackCacheQsaClip
{
    QsaPlaybackCacheQsaClip(float phase, uint32_t knotSpacing)
    {
        QsaEncoding encoding;
        encoding.positionStep = 1e-3f;
        encoding.rotationStep = 5e-4f;
        encoding.splineKnotSpacing = knotSpacing;
        std::string error;
        EXPECT_TRUE(KinetraTools::writeClipQSA(qsaDesc(phase), encoding, bytes, error)) << error;
        clip = std::make_unique<Block>(bytes);
        EXPECT_TRUE(KR::locateAnimSourceQSA(source(), clip->size));
    }
    KR::AnimSourceBase* source() const { return reinterpret_cast<KR::AnimSourceBase*>(clip->data); }
    std::vector<uint8_t> bytes;
    std::unique_ptr<Block> clip;
};

struct QsaPlaybackCacheTableMap
{
    QsaPlaybackCacheTableMap()
    {
        std::vector<uint16_t> table;
        for (uint16_t j = 0; j < kQsaPlaybackCacheJoints; ++j)
            table.push_back(static_cast<uint16_t>(j + 1));
        map = std::make_unique<Block>(KinetraTools::writeRigToAnimMapTable(kLength, table));
        EXPECT_TRUE(rigMap()->locate(map->size));
    }
    KR::RigToAnimMap* rigMap() const { return reinterpret_cast<KR::RigToAnimMap*>(map->data); }
    std::unique_ptr<Block> map;
};

// A sampling context for the rig, as a network keeps one.
struct Context
{
    Context()
    {
        uint32_t alignment = 0;
        const uint32_t size = KR::QSASampleContext::getMemoryRequirements(kLength, alignment);
        EXPECT_LE(size, sizeof(block));
        context = KR::QSASampleContext::init(block, size, alignment, kLength);
    }
    alignas(16) uint8_t block[256];
    KR::QSASampleContext* context;
};

struct QsaPlaybackCacheCacheDeleter
{
    QMP::MemoryAllocator* allocator;
    void operator()(KR::PlaybackCacheQSA* cache) const { KR::destroyPlaybackCacheQSA(allocator, cache); }
};
using QsaPlaybackCacheCachePtr = std::unique_ptr<KR::PlaybackCacheQSA, QsaPlaybackCacheCacheDeleter>;

void expectSameBytesQsaPlaybackCache(const Pose& cached, const Pose& uncached, const std::string& what, float time)
{
    for (uint32_t c = 0; c < kLength; ++c)
    {
        EXPECT_EQ(std::memcmp(&cached.pos(c), &uncached.pos(c), sizeof(QMP::Vector3)), 0)
            << what << " t=" << time << " channel " << c;
        EXPECT_EQ(std::memcmp(&cached.att(c), &uncached.att(c), sizeof(QMP::Quat)), 0)
            << what << " t=" << time << " channel " << c;
        EXPECT_EQ(cached.buffer->isChannelUsed(c), uncached.buffer->isChannelUsed(c)) << what << " " << c;
    }
}

std::vector<std::pair<std::string, std::vector<float>>> playbackCasesQsaPlaybackCache()
{
    std::vector<std::pair<std::string, std::vector<float>>> cases;
    std::vector<float> forward, backward;
    for (int f = 0; f <= 2 * int(kQsaPlaybackCacheClipFrames) + 6; ++f)
        forward.push_back(float(f) / (2.0f * kQsaPlaybackCacheRate));
    for (int f = 2 * int(kQsaPlaybackCacheClipFrames) + 6; f >= -3; --f)
        backward.push_back(float(f) / (2.0f * kQsaPlaybackCacheRate));
    cases.push_back({"forward at twice the key rate through every section and past the end", forward});
    cases.push_back({"backward at twice the key rate", backward});
    // Jumps across sections and knot intervals, back into the cached frame
    // pair, onto frames, section starts, the last frame, before the start and
    // NaN.
    cases.push_back({"jumping",
                     {0.31f, 0.32f, 1.21f, 0.05f, 0.33f, 0.5f, 0.9f, 0.45f, 1.3f, 1.29f, 10.0f, 0.0f, -1.0f,
                      std::nanf(""), 13.0f / kQsaPlaybackCacheRate, 12.5f / kQsaPlaybackCacheRate, 27.0f / kQsaPlaybackCacheRate, 26.9f / kQsaPlaybackCacheRate, 0.4f}});
    return cases;
}

class QsaPlaybackCache : public ::testing::TestWithParam<uint32_t>
{
};

// Sampling through a playback cache gives the uncached bits whatever order
// the times come in: constant, per-frame and spline channels alike.
TEST_P(QsaPlaybackCache, CachedSamplingEqualsUncachedBits)
{
    QsaPlaybackCacheQsaClip clip(0.0f, GetParam());
    const auto* qsa = static_cast<const KR::AnimSourceQSA*>(clip.source());
    ASSERT_EQ(qsa->m_numSections, 3u);
    ASSERT_GT((GetParam() ? qsa->m_splineRotList : qsa->m_sampledRotList)->m_numChannels, 4u);
    ASSERT_GT((GetParam() ? qsa->m_splinePosList : qsa->m_sampledPosList)->m_numChannels, 4u);
    QsaPlaybackCacheTableMap map;
    QMP::HeapAllocator allocator;
    Context cachedContext, uncachedContext;
    for (const auto& [name, times] : playbackCasesQsaPlaybackCache())
    {
        QsaPlaybackCacheCachePtr cache(KR::createPlaybackCacheQSA(&allocator, clip.source()), {&allocator});
        ASSERT_NE(cache, nullptr);
        Pose cached(kLength), uncached(kLength);
        for (float time : times)
        {
            KR::sampleTransformsCachedQSA(clip.source(), time, nullptr, map.rigMap(), cached.buffer,
                                          cachedContext.context, cache.get());
            KR::AnimSourceQSA::sampleTransformsInContext(clip.source(), time, nullptr, map.rigMap(), uncached.buffer,
                                                         uncachedContext.context);
            expectSameBytesQsaPlaybackCache(cached, uncached, name, time);
            EXPECT_EQ(std::memcmp(cachedContext.context->m_rotationFlags, uncachedContext.context->m_rotationFlags,
                                  kLength),
                      0)
                << name << " t=" << time;
        }
    }
}

// A cache filled for one clip (or map) and then given another refills: it
// never answers with the first clip's groups. A cleared cache refills as
// well, and one too small for the clip is not used and keeps nothing.
TEST_P(QsaPlaybackCache, AnotherSourceOrMapOrClearDropsTheCachedGroups)
{
    QsaPlaybackCacheQsaClip first(0.0f, GetParam()), second(0.6f, GetParam());
    QsaPlaybackCacheTableMap map, otherMap;
    QMP::HeapAllocator allocator;
    Context context;
    QsaPlaybackCacheCachePtr cache(KR::createPlaybackCacheQSA(&allocator, first.source()), {&allocator});
    ASSERT_NE(cache, nullptr);
    Pose cached(kLength), uncached(kLength);
    const float time = 0.52f;
    auto sampleBoth = [&](const KR::AnimSourceBase* source, const KR::RigToAnimMap* map,
                          KR::PlaybackCacheQSA* through) {
        KR::sampleTransformsCachedQSA(source, time, nullptr, map, cached.buffer, context.context, through);
        KR::AnimSourceQSA::sampleTransformsInContext(source, time, nullptr, map, uncached.buffer, context.context);
    };

    sampleBoth(first.source(), map.rigMap(), cache.get());
    ASSERT_NE(cache->m_section, nullptr);
    sampleBoth(second.source(), map.rigMap(), cache.get());
    expectSameBytesQsaPlaybackCache(cached, uncached, "changed source", time);
    EXPECT_EQ(cache->m_source, second.source());

    sampleBoth(second.source(), otherMap.rigMap(), cache.get());
    EXPECT_EQ(cache->m_map, otherMap.rigMap());
    expectSameBytesQsaPlaybackCache(cached, uncached, "changed map", time);

    cache->clear();
    EXPECT_EQ(cache->m_source, nullptr);
    EXPECT_EQ(cache->m_section, nullptr);
    sampleBoth(first.source(), map.rigMap(), cache.get());
    expectSameBytesQsaPlaybackCache(cached, uncached, "after clear", time);

    KR::PlaybackCacheQSA tooSmall{};
    tooSmall.clear();
    EXPECT_FALSE(KR::playbackCacheFitsQSA(&tooSmall, second.source()));
    sampleBoth(second.source(), map.rigMap(), &tooSmall);
    expectSameBytesQsaPlaybackCache(cached, uncached, "too small", time);
    EXPECT_EQ(tooSmall.m_source, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Modes, QsaPlaybackCache, ::testing::Values(0u, 1u, 4u),
                         [](const ::testing::TestParamInfo<uint32_t>& info) {
                             return info.param == 0 ? std::string("sampled")
                                                    : "splineEvery" + std::to_string(info.param) + "Frames";
                         });

} // namespace
