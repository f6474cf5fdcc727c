#include "KR/PlaybackCacheKeyframe.h"

#include "KR/AnimSourceASA.h"
#include "KR/AnimSourceMBA.h"
#include "KR/internal/KeyframePlayback.h"
#include "QMP/MemoryAllocator.h"

namespace KR {

uint32_t getPlaybackCacheStepsKeyframe(const AnimSourceBase* source, const RigToAnimMap* map)
{
    if (source->m_formatID == ANIM_FORMAT_ASA)
        return getPlaybackCacheStepsASA(source);
    if (source->m_formatID == ANIM_FORMAT_MBA)
        return getPlaybackCacheStepsMBA(map);
    return 0;
}

PlaybackCacheKeyframe* createPlaybackCacheKeyframe(QMP::MemoryAllocator* allocator, uint32_t steps)
{
    constexpr size_t kAlign = alignof(keyframe::Step);
    const size_t bytes = sizeof(PlaybackCacheKeyframe) + kAlign - 1u + static_cast<size_t>(steps) * sizeof(keyframe::Step);
    void* block = allocator->allocate(bytes, kAlign);
    if (!block)
        return nullptr;
    auto* cache = static_cast<PlaybackCacheKeyframe*>(block);
    cache->clear();
    cache->m_length = 0;
    cache->m_key = 0;
    cache->m_capacity = steps;
    const uintptr_t after = reinterpret_cast<uintptr_t>(cache + 1);
    cache->m_steps = reinterpret_cast<void*>((after + kAlign - 1u) & ~uintptr_t(kAlign - 1u));
    return cache;
}

void destroyPlaybackCacheKeyframe(QMP::MemoryAllocator* allocator, PlaybackCacheKeyframe* cache)
{
    if (cache)
        allocator->free(cache);
}

void sampleTransformsCachedKeyframe(const AnimSourceBase* source, float time, const RigToAnimMap* map,
                                    QMP::DataBuffer* outBuffer, PlaybackCacheKeyframe* cache)
{
    if (source->m_formatID == ANIM_FORMAT_ASA)
        sampleTransformsCachedASA(source, time, map, outBuffer, cache);
    else if (source->m_formatID == ANIM_FORMAT_MBA)
        sampleTransformsCachedMBA(source, time, map, outBuffer, cache);
}

} // namespace KR
