#pragma once

// The playback cache of one sampling instance of a keyframe clip ("asa" or
// "mba"): for the key pair a time falls between, what every channel needs to
// be written at any fraction (attitudes with their interpolation
// coefficients, positions with their key difference), in the sampler's order,
// keyed by section and key; frames between the same two keys then only
// interpolate. It belongs to whoever samples (a node's instance), never to the
// shared located clip. A cache made for one clip and map refills itself for
// another; results are those of the uncached sampler bit for bit, and
// sampling any time in any order stays correct. A clip dislocated and located
// again, or another clip located at the same address, needs clear(): the
// cache knows its clip by address.

#include <cstdint>

namespace QMP {
class MemoryAllocator;
struct DataBuffer;
} // namespace QMP

namespace KR {

struct AnimSourceBase;
struct RigToAnimMap;

struct PlaybackCacheKeyframe
{
    const AnimSourceBase* m_source;
    const RigToAnimMap* m_map;
    const void* m_section; // section of the cached key pair, null when empty
    uint32_t m_length;     // output buffer length the slots were resolved for
    uint32_t m_key;        // first key of the pair inside the section
    uint32_t m_numSteps;   // filled steps
    uint32_t m_capacity;   // steps the storage holds
    void* m_steps;

    // Forgets the cached keys (the storage stays).
    void clear()
    {
        m_source = nullptr;
        m_map = nullptr;
        m_section = nullptr;
        m_numSteps = 0;
    }
};

// Steps a cache needs for `source` sampled through `map`: for "asa" the most
// channels any section holds, for "mba" the map's entries; 0 for other
// formats.
uint32_t getPlaybackCacheStepsKeyframe(const AnimSourceBase* source, const RigToAnimMap* map);
// A cache of `steps` steps from `allocator` (one block), or null when the
// allocator gives nothing. Empty until the first sample.
PlaybackCacheKeyframe* createPlaybackCacheKeyframe(QMP::MemoryAllocator* allocator, uint32_t steps);
void destroyPlaybackCacheKeyframe(QMP::MemoryAllocator* allocator, PlaybackCacheKeyframe* cache);
// The format's sampleTransforms of every mapped channel (no output list)
// through `cache` (null: uncached). A cache too small for the clip and map
// samples uncached and keeps what it held.
void sampleTransformsCachedKeyframe(const AnimSourceBase* source, float time, const RigToAnimMap* map,
                                    QMP::DataBuffer* outBuffer, PlaybackCacheKeyframe* cache);

} // namespace KR
