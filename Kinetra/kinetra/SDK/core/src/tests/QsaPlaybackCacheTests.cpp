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

// A quantisation number a decoder reads: its byte offset from the clip's
// start and the end of the limit it may take (the low end for a minimum).
struct QsaPlaybackCacheNumber
{
    uint32_t offset;
    float extreme;
};

// Every quantisation number of a clip: the constant block's reference
// rotation and ranges, and each section's mean ranges and range tables.
std::vector<QsaPlaybackCacheNumber> quantisationNumbersQsaPlaybackCache(const std::vector<uint8_t>& bytes)
{
    Block block(bytes);
    auto* source = reinterpret_cast<KR::AnimSourceQSA*>(block.data);
    std::vector<QsaPlaybackCacheNumber> numbers;
    if (!KR::locateAnimSourceQSA(source, block.size))
        return numbers;
    auto add = [&](const float* values, uint32_t count, float extreme) {
        for (uint32_t i = 0; i < count; ++i)
            numbers.push_back({static_cast<uint32_t>(reinterpret_cast<const uint8_t*>(values + i) - block.data),
                               extreme});
    };
    const float limit = KR::kQSAMaxMagnitude;
    const KR::QSAConstantBlock* constants = source->m_constantBlock.get();
    add(constants->m_referenceRotation, 4, limit);
    add(constants->m_positionMin, 3, -limit);
    add(constants->m_positionMax, 3, limit);
    add(constants->m_rotationMin, 3, -limit);
    add(constants->m_rotationMax, 3, limit);
    for (uint32_t i = 0; i < source->m_numSections; ++i)
    {
        const KR::QSASection* section = source->m_sections[i].get();
        add(section->m_posMeanMin, 3, -limit);
        add(section->m_posMeanMax, 3, limit);
        add(section->m_tangentMeanMin, 3, -limit);
        add(section->m_tangentMeanMax, 3, limit);
        const std::pair<const KR::QSAQuantRange*, uint32_t> tables[] = {
            {section->m_sampledPositionRanges.get(), section->m_numSampledPositionRanges},
            {section->m_sampledRotationRanges.get(), section->m_numSampledRotationRanges},
            {section->m_splinePositionRanges.get(), section->m_numSplinePositionRanges},
            {section->m_splineRotationKeyRanges.get(), section->m_numSplineRotationKeyRanges},
            {section->m_splineRotationTangentRanges.get(), section->m_numSplineRotationTangentRanges}};
        for (const auto& [ranges, count] : tables)
            for (uint32_t r = 0; ranges && r < count; ++r)
            {
                add(ranges[r].m_min, 3, -limit);
                add(ranges[r].m_max, 3, limit);
            }
    }
    KR::dislocateAnimSourceQSA(source);
    return numbers;
}

// A clip whose every quantisation number is at its limit, every range as
// wide as the limits allow, is taken, and walked as a player's clip is (on at
// twice its key rate, then back in longer steps) every pose is finite and the
// cached one is the plain one to the bit. Past the limits, and not finite, a
// number makes the clip refused with its bytes as they were: a NaN would
// reach the pose, and the bits of a NaN (its sign, which one of two NaNs an
// operation passes on) are the compiler's choice in each path, not the
// clip's.
TEST_P(QsaPlaybackCache, NumbersAtTheirLimitsSampleFiniteAndAlikeAndBeyondThemAreRefused)
{
    QsaPlaybackCacheQsaClip clip(0.0f, GetParam());
    const std::vector<QsaPlaybackCacheNumber> numbers = quantisationNumbersQsaPlaybackCache(clip.bytes);
    ASSERT_GT(numbers.size(), 16u);
    std::vector<uint8_t> widest = clip.bytes;
    for (const QsaPlaybackCacheNumber& n : numbers)
        std::memcpy(widest.data() + n.offset, &n.extreme, sizeof(float));
    Block block(widest);
    auto* source = reinterpret_cast<KR::AnimSourceBase*>(block.data);
    ASSERT_TRUE(KR::locateAnimSourceQSA(source, block.size));

    QsaPlaybackCacheTableMap map;
    QMP::HeapAllocator allocator;
    Context cachedContext, plainContext;
    QsaPlaybackCacheCachePtr cache(KR::createPlaybackCacheQSA(&allocator, source), {&allocator});
    ASSERT_NE(cache, nullptr);
    Pose cached(kLength), plain(kLength);
    const float step = 0.5f / kQsaPlaybackCacheRate;
    for (int i = 0; i < 96; ++i)
    {
        const float time = i < 80 ? step * float(i) : step * float(95 - i) * 3.0f;
        KR::sampleTransformsCachedQSA(source, time, nullptr, map.rigMap(), cached.buffer, cachedContext.context,
                                      cache.get());
        KR::AnimSourceQSA::sampleTransformsInContext(source, time, nullptr, map.rigMap(), plain.buffer,
                                                     plainContext.context);
        expectSameBytesQsaPlaybackCache(cached, plain, "at the limits", time);
        for (uint32_t c = 0; c < kLength; ++c)
        {
            const QMP::Vector3& p = plain.pos(c);
            const QMP::Quat& q = plain.att(c);
            EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) << "t=" << time << " " << c;
            EXPECT_TRUE(std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w))
                << "t=" << time << " " << c;
        }
    }

    // A NaN with its sign bit set, as a stray 0xFFFF over a float's high
    // half makes one.
    const uint32_t negativeNaNBits = 0xFFFF8100u;
    float negativeNaN;
    std::memcpy(&negativeNaN, &negativeNaNBits, sizeof(float));
    std::string accepted, changed;
    for (const QsaPlaybackCacheNumber& n : numbers)
        for (float bad : {std::nextafter(n.extreme, 2.0f * n.extreme), std::nanf(""), negativeNaN, INFINITY,
                          -INFINITY, 3e38f})
        {
            std::vector<uint8_t> bytes = clip.bytes;
            std::memcpy(bytes.data() + n.offset, &bad, sizeof(float));
            Block refused(bytes);
            const std::string what = " " + std::to_string(bad) + " at " + std::to_string(n.offset);
            if (KR::locateAnimSourceQSA(reinterpret_cast<KR::AnimSourceBase*>(refused.data), refused.size))
                accepted += what;
            else if (std::memcmp(refused.data, bytes.data(), bytes.size()) != 0)
                changed += what;
        }
    EXPECT_EQ(accepted, "") << "accepted";
    EXPECT_EQ(changed, "") << "refused with changed bytes";
}

INSTANTIATE_TEST_SUITE_P(Modes, QsaPlaybackCache, ::testing::Values(0u, 1u, 4u),
                         [](const ::testing::TestParamInfo<uint32_t>& info) {
                             return info.param == 0 ? std::string("sampled")
                                                    : "splineEvery" + std::to_string(info.param) + "Frames";
                         });

} // namespace
