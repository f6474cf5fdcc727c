#pragma once

// Private to KinetraCore: its own sources, tests and testing target only.
#ifndef TAV_INTERNALS_KinetraCore
#error "an internal header of KinetraCore: include its public headers instead"
#endif

// The sampling steps the keyframe formats ("asa", "mba") share between their
// uncached sampler and their playback cache: a step is what one key pair
// needs to write its channels at any fraction, so the uncached sampler fills
// a step and writes it at once, and the cache keeps the steps of one key pair
// and only writes them while frames fall between the same keys. Both run the
// same operations, so both give the same bits.

#include "KR/AnimSource.h"
#include "KR/PlaybackCacheKeyframe.h"
#include "KR/internal/QuatLanes.h"
#include "QMP/DataBuffer.h"

namespace KR::keyframe {

using lanes::lanes_t;

struct Step
{
    // Four channels interpolating between the same two keys.
    lanes::SlerpPair4 attitude;
    lanes_t positionFrom[4]; // x, y, z, w: the first key, or the whole value of a lane that does not blend
    lanes_t positionDelta[3];
    // One channel sampled on its own (`four` 0).
    const ChannelPair* pair;
    const ChannelSetDefault* defaults;
    uint16_t slots[4];
    uint8_t positionBlends[4]; // per lane: blends (x, y, z written) or is settled (the whole vector written)
    uint32_t four;
};

// A four-channel step: attitudes from[lane] .. to[lane], positions from each
// lane's channel at `key` (a fraction other than 0 follows).
inline void fillFour(Step& step, const QMP::Quat* const from[4], const QMP::Quat* const to[4],
                     const PositionChannel* const positions[4], const QMP::Vector3* const defaults[4], uint32_t key,
                     const uint16_t slots[4])
{
    step.four = 1;
    lanes_t keys[4], a[4], b[4];
    for (int lane = 0; lane < 4; ++lane)
        keys[lane] = lanes::load16(from[lane]);
    lanes::transpose4(keys, a);
    for (int lane = 0; lane < 4; ++lane)
        keys[lane] = lanes::load16(to[lane]);
    lanes::transpose4(keys, b);
    lanes::prepareInterpolateNoFlip4(a, b, step.attitude);
    for (int lane = 0; lane < 4; ++lane)
    {
        step.slots[lane] = slots[lane];
        const PositionChannel& channel = *positions[lane];
        const uint32_t count = channel.m_numKeys;
        // samplePositionChannel's cases: no keys, the last key, or a blend.
        const QMP::Vector3* settled = count == 0 ? defaults[lane]
                                      : key >= count - 1 ? channel.m_keys.get() + (count - 1)
                                                         : nullptr;
        step.positionBlends[lane] = settled == nullptr;
        if (settled)
        {
            step.positionFrom[0][lane] = settled->x;
            step.positionFrom[1][lane] = settled->y;
            step.positionFrom[2][lane] = settled->z;
            step.positionFrom[3][lane] = settled->w;
            step.positionDelta[0][lane] = step.positionDelta[1][lane] = step.positionDelta[2][lane] = 0.0f;
            continue;
        }
        const QMP::Vector3& p0 = channel.m_keys.get()[key];
        const QMP::Vector3& p1 = channel.m_keys.get()[key + 1];
        step.positionFrom[0][lane] = p0.x;
        step.positionFrom[1][lane] = p0.y;
        step.positionFrom[2][lane] = p0.z;
        step.positionFrom[3][lane] = 0.0f;
        step.positionDelta[0][lane] = p1.x - p0.x;
        step.positionDelta[1][lane] = p1.y - p0.y;
        step.positionDelta[2][lane] = p1.z - p0.z;
    }
}

inline void fillOne(Step& step, const ChannelPair* pair, const ChannelSetDefault* defaults, uint16_t slot)
{
    step.four = 0;
    step.pair = pair;
    step.defaults = defaults;
    step.slots[0] = slot;
}

// Writes one step's channels at `fraction` between keys `key` and `key + 1`
// and marks them used.
inline void writeStep(const Step& step, uint32_t key, float fraction, QMP::Vector3* positions, QMP::Quat* attitudes,
                      QMP::DataBuffer* buffer)
{
    if (!step.four)
    {
        const uint16_t slot = step.slots[0];
        sampleAttitudeChannel(step.pair->m_attitude, key, fraction, step.defaults->m_attitude, attitudes[slot]);
        samplePositionChannel(step.pair->m_position, key, fraction, step.defaults->m_position, positions[slot]);
        buffer->setChannelUsed(slot);
        return;
    }
    lanes_t q[4], quats[4];
    lanes::applySlerpShorter4(step.attitude, fraction, q);
    lanes::transpose4(q, quats);
    lanes_t v[3];
    for (int c = 0; c < 3; ++c)
        v[c] = step.positionFrom[c] + fraction * step.positionDelta[c];
    uint32_t* used = buffer->m_usedFlags->words();
    for (int lane = 0; lane < 4; ++lane)
    {
        const uint16_t slot = step.slots[lane];
        lanes::store16(&attitudes[slot], quats[lane]);
        QMP::Vector3& p = positions[slot];
        if (step.positionBlends[lane])
        {
            p.x = v[0][lane];
            p.y = v[1][lane];
            p.z = v[2][lane];
        }
        else
        {
            p = QMP::Vector3(step.positionFrom[0][lane], step.positionFrom[1][lane], step.positionFrom[2][lane],
                             step.positionFrom[3][lane]);
        }
        used[slot / 32u] |= 1u << (31u - slot % 32u); // DataBuffer::setChannelUsed
    }
}

// Where a keyframe clip's sampling stands at one time.
struct KeyAt
{
    const void* section;
    uint32_t key;
    float fraction;
};

// Samples every channel the map's entries name (no output list) through
// `cache`: `plan(next, filled)` emits the steps of the key pair `at` in
// order, `bound` is the most steps it can emit. A fraction of 0 (a key
// exactly) and a cache too small sample without the cache.
template <typename Plan>
void sampleThroughCache(const AnimSourceBase* source, const RigToAnimMap* map, QMP::DataBuffer* outBuffer,
                        PlaybackCacheKeyframe* cache, const KeyAt& at, uint32_t bound, Plan&& plan)
{
    outBuffer->setAllChannelsUnused();
    auto* positions = static_cast<QMP::Vector3*>(outBuffer->getElementData(0));
    auto* attitudes = static_cast<QMP::Quat*>(outBuffer->getElementData(1));
    const uint32_t length = outBuffer->getLength();
    if (!cache || at.fraction == 0.0f || bound > cache->m_capacity)
    {
        Step step;
        plan([&]() -> Step& { return step; },
             [&](const Step& filled) { writeStep(filled, at.key, at.fraction, positions, attitudes, outBuffer); });
    }
    else
    {
        auto* steps = static_cast<Step*>(cache->m_steps);
        if (cache->m_source != source || cache->m_map != map || cache->m_length != length ||
            cache->m_section != at.section || cache->m_key != at.key)
        {
            cache->clear();
            uint32_t count = 0;
            plan([&]() -> Step& { return steps[count]; }, [&](const Step&) { ++count; });
            cache->m_source = source;
            cache->m_map = map;
            cache->m_length = length;
            cache->m_section = at.section;
            cache->m_key = at.key;
            cache->m_numSteps = count;
        }
        for (uint32_t s = 0; s < cache->m_numSteps; ++s)
            writeStep(steps[s], at.key, at.fraction, positions, attitudes, outBuffer);
    }
    completeSampledBuffer(outBuffer);
}

} // namespace KR::keyframe
