// One clip format's locate on hostile bytes (the format is fixed per target by
// KINETRA_FUZZ_FORMAT). A refused clip must keep its bytes; an accepted one is
// sampled at the edges of its range and in between, its trajectory too, then
// played through a playback cache, and must dislocate
// back to the bytes that were read.

#include "FuzzAsset.h"
#include "FuzzSeeds.h"
#include "KR/AnimSource.h"
#include "KR/AnimSourceASA.h"
#include "KR/AnimSourceNSA.h"
#include "KR/AnimSourceQSA.h"
#include "KR/PlaybackCacheKeyframe.h"
#include "KR/RigToAnimMap.h"
#include "QMP/DataBuffer.h"
#include "QMP/HeapAllocator.h"
#include "QMP/Quat.h"
#include "QMP/Vector3.h"

#include <cstdlib>
#include <cstring>

using namespace kinetrafuzz;

namespace {

struct Sampling
{
    Sampling()
        : mapBytes(seeds::rigToAnimMapFor(KINETRA_FUZZ_FORMAT)),
          map(mapBytes.data(), mapBytes.size())
    {
        reinterpret_cast<KR::RigToAnimMap*>(map.data)->locate(map.size);
        const QMP::Memory::Requirements req = QMP::DataBuffer::getPosQuatMemoryRequirements(seeds::kRigChannels);
        buffer = QMP::DataBuffer::createPosQuat(allocator, req, seeds::kRigChannels);
        cachedBuffer = QMP::DataBuffer::createPosQuat(allocator, req, seeds::kRigChannels);
    }
    std::vector<uint8_t> mapBytes;
    ExactBlock map;
    QMP::HeapAllocator allocator;
    QMP::DataBuffer* buffer = nullptr;
    QMP::DataBuffer* cachedBuffer = nullptr;
};

// Both pose buffers hold the same bytes in every channel, used flags included.
void startAlike(Sampling& sampling)
{
    const uint32_t padded = (seeds::kRigChannels + 3u) & ~3u;
    for (QMP::DataBuffer* buffer : {sampling.buffer, sampling.cachedBuffer})
    {
        std::memset(buffer->getElementData(0), 0xA5, padded * sizeof(QMP::Vector3));
        std::memset(buffer->getElementData(1), 0x5A, padded * sizeof(QMP::Quat));
        buffer->setAllChannelsUnused();
    }
}

// Each format played forward at twice its key rate, then jumping back,
// through a playback cache: every pose must be the uncached one to the bit.
void checkPlaybackCache(const KR::AnimSourceBase* source, const KR::RigToAnimMap* map, Sampling& sampling)
{
    float frequency;
    if constexpr (KINETRA_FUZZ_FORMAT == KR::ANIM_FORMAT_NSA)
        frequency = static_cast<const KR::AnimSourceNSA*>(source)->m_sampleFrequency;
    else if constexpr (KINETRA_FUZZ_FORMAT == KR::ANIM_FORMAT_ASA || KINETRA_FUZZ_FORMAT == KR::ANIM_FORMAT_MBA)
        frequency = static_cast<const KR::AnimSourceASA*>(source)->m_sampleFrequency;
    else
        frequency = static_cast<const KR::AnimSourceQSA*>(source)->m_sampleFrequency;
    KR::PlaybackCacheNSA* nsaCache = nullptr;
    KR::PlaybackCacheKeyframe* keyframeCache = nullptr;
    KR::PlaybackCacheQSA* qsaCache = nullptr;
    if constexpr (KINETRA_FUZZ_FORMAT == KR::ANIM_FORMAT_NSA)
        nsaCache = KR::createPlaybackCacheNSA(&sampling.allocator, source);
    else if constexpr (KINETRA_FUZZ_FORMAT == KR::ANIM_FORMAT_QSA)
        qsaCache = KR::createPlaybackCacheQSA(&sampling.allocator, source);
    else
        keyframeCache = KR::createPlaybackCacheKeyframe(&sampling.allocator,
                                                        KR::getPlaybackCacheStepsKeyframe(source, map));
    if (!nsaCache && !keyframeCache && !qsaCache)
        return;
    // "qsa" samples in a context of its own per path, as a network keeps one.
    uint32_t alignment = 0;
    const uint32_t contextBytes = KR::QSASampleContext::getMemoryRequirements(seeds::kRigChannels, alignment);
    void* contextMemory[2] = {sampling.allocator.allocate(contextBytes, alignment),
                              sampling.allocator.allocate(contextBytes, alignment)};
    KR::QSASampleContext* contexts[2] = {
        KR::QSASampleContext::init(contextMemory[0], contextBytes, alignment, seeds::kRigChannels),
        KR::QSASampleContext::init(contextMemory[1], contextBytes, alignment, seeds::kRigChannels)};
    const float step = frequency > 0.0f ? 0.5f / frequency : 0.01f;
    for (int i = 0; i < 48; ++i)
    {
        const float time = i < 40 ? step * static_cast<float>(i) : step * static_cast<float>(47 - i) * 3.0f;
        // A sampler leaves the channels it does not use as they were (a clip
        // whose section lacks a mapped channel uses fewer), so both paths
        // start from the same bytes: any difference left is one a path wrote.
        startAlike(sampling);
        if (qsaCache)
        {
            KR::sampleTransformsCachedQSA(source, time, nullptr, map, sampling.cachedBuffer, contexts[0], qsaCache);
            KR::AnimSourceQSA::sampleTransformsInContext(source, time, nullptr, map, sampling.buffer, contexts[1]);
            if (std::memcmp(contexts[0]->m_rotationFlags, contexts[1]->m_rotationFlags, seeds::kRigChannels) != 0)
                std::abort();
        }
        else
        {
            if (nsaCache)
                KR::sampleTransformsCachedNSA(source, time, map, sampling.cachedBuffer, nsaCache);
            else
                KR::sampleTransformsCachedKeyframe(source, time, map, sampling.cachedBuffer, keyframeCache);
            source->sampleTransforms(time, nullptr, map, 0, nullptr, sampling.buffer, nullptr);
        }
        for (uint32_t c = 0; c < seeds::kRigChannels; ++c)
            if (std::memcmp(sampling.cachedBuffer->getPosQuatChannelPos(c), sampling.buffer->getPosQuatChannelPos(c),
                            sizeof(QMP::Vector3)) != 0 ||
                std::memcmp(sampling.cachedBuffer->getPosQuatChannelQuat(c),
                            sampling.buffer->getPosQuatChannelQuat(c), sizeof(QMP::Quat)) != 0 ||
                sampling.cachedBuffer->isChannelUsed(c) != sampling.buffer->isChannelUsed(c))
                std::abort();
    }
    KR::destroyPlaybackCacheNSA(&sampling.allocator, nsaCache);
    KR::destroyPlaybackCacheKeyframe(&sampling.allocator, keyframeCache);
    KR::destroyPlaybackCacheQSA(&sampling.allocator, qsaCache);
    sampling.allocator.free(contextMemory[0]);
    sampling.allocator.free(contextMemory[1]);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    startRuntime();
    static Sampling sampling;
    ExactBlock clip(data, size);
    KR::AnimSourceBase* source = reinterpret_cast<KR::AnimSourceBase*>(clip.data);
    const KR::Manager::AnimFormatEntry* format = KR::Manager::findAnimFormatByID(KINETRA_FUZZ_FORMAT);
    if (!format->locate(source, clip.size))
    {
        clip.expectUnchanged("refused clip");
        return 0;
    }
    const KR::RigToAnimMap* map = reinterpret_cast<const KR::RigToAnimMap*>(sampling.map.data);
    const float duration = source->m_duration;
    for (float time : {0.0f, 0.05f, duration * 0.5f, duration * 0.999f, duration, duration + 1.0f, -1.0f})
    {
        source->sampleTransforms(time, nullptr, map, 0, nullptr, sampling.buffer, &sampling.allocator);
        if (const KR::TrajectorySourceBase* trajectory = source->getTrajectorySource())
        {
            QMP::Quat attitude;
            QMP::Vector3 position;
            trajectory->sample(time, &attitude, &position);
        }
    }
    checkPlaybackCache(source, map, sampling);
    format->dislocate(source);
    clip.expectUnchanged("dislocated clip");
    return 0;
}
