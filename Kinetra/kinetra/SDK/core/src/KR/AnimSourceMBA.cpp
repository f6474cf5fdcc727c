/*
 * Locates, dislocates and samples keyframe clips whose sections hold one flat list of channel
 * pairs. locateAnimSourceMBA must succeed first: it walks the parts in storage order with one
 * cursor, checks them and turns the zeroed pointer fields into usable ones, and
 * dislocateAnimSourceMBA zeroes them again. Sampling turns a time into a section, a local key and
 * a fraction, then follows the rig-to-animation entries to write positions and attitudes into rig
 * slots. Whole-map sampling goes through planned steps that a playback cache can keep, while a
 * list of requested outputs is sampled entry by entry.
 */
#include "KR/AnimSourceMBA.h"

#include "KR/internal/ClipCommon.h"
#include "KR/internal/KeyframePlayback.h"
#include "KR/RigToAnimMap.h"
#include "QMP/DataBuffer.h"
#include "QMP/IDMappedStringTable.h"

#include <cmath>

namespace KR {

namespace {

// The cast is unchecked, so the caller must already know that the clip is an mba one, as it does
// when the call comes through kAnimFunctionTableMBA.
const AnimSourceMBA* asMBA(const AnimSourceBase* source)
{
    return static_cast<const AnimSourceMBA*>(source);
}

// Used by sampleSingleTransformMBA when an animation channel has no entry in the clip's default
// array.
const ChannelSetDefault kIdentityDefault{};

} // namespace

// The initialisers are positional, so their order must follow the members of AnimFunctionTable.
// The duration getter is shared with the asa format; the other getters are separate because they
// read fields through AnimSourceMBA.
const AnimFunctionTable kAnimFunctionTableMBA = {
    sampleTransformsMBA,
    sampleSingleTransformMBA,
    AnimSourceASA::getDuration,
    AnimSourceMBA::getNumChannelSets,
    AnimSourceMBA::getTrajectorySourceData,
    AnimSourceMBA::getChannelNameTable,
};

uint32_t AnimSourceMBA::getNumChannelSets(const AnimSourceBase* source)
{
    return asMBA(source)->m_numChannelSets;
}
const TrajectorySourceBase* AnimSourceMBA::getTrajectorySourceData(const AnimSourceBase* source)
{
    // Usable after locateAnimSourceMBA, since the clip stores this field as an offset.
    return asMBA(source)->m_trajectory.get();
}
const QMP::IDMappedStringTable* AnimSourceMBA::getChannelNameTable(const AnimSourceBase* source)
{
    return asMBA(source)->m_channelNames.get();
}

// Checks and placement run in one pass: a part's bounds are tested before its fields are read, and
// the cursor then moves past it to find the next part. A refusal at any stage returns before
// accept is reached.
bool locateAnimSourceMBA(AnimSourceBase* base, uint32_t size)
{
    ClipLocator locator(base, size, "mba");
    if (!locator.ready())
        return false;
    auto* source = static_cast<AnimSourceMBA*>(base);
    if (!checkClipHeader(locator, base, sizeof(AnimSourceMBA), 16u, ANIM_FORMAT_MBA, &source->m_sampleFrequency))
        return false;
    uint32_t cursor;
    if (!locateSectionTables(locator, source, cursor))
        return false;
    const uint32_t n = source->m_numSections;
    const AnimSectionInfoMBA* info = source->m_sectionInfo.get();
    for (uint32_t i = 0; i < n; ++i)
    {
        // The first section has no predecessor to compare with. Equal first frames are refused
        // too, so 0, 30, 30 fails at the third section.
        if (i && info[i].m_startFrame <= info[i - 1].m_startFrame)
            return locator.refuse("section first frames do not rise");
        cursor = align16(cursor);
        if (!locator.inside(cursor, sizeof(AnimSectionMBA)))
            return locator.refuse("a section lies outside the clip");
        auto* section = reinterpret_cast<AnimSectionMBA*>(locator.base() + cursor);
        const uint32_t channelCount = section->m_numChannels;
        // Dividing the remaining space, instead of multiplying the count, keeps a huge count from
        // wrapping in 32 bits. The subtraction relies on the inside test above, which has
        // established that the 16-byte section header fits.
        if (channelCount > (size - cursor - 16u) / sizeof(ChannelPair))
            return locator.refuse("a section's channel count runs past the end");
        if (section->m_channels.raw() != 0)
            return locator.refuse("a section's channel pointer is not stored as 0");
        if (!locator.claim(cursor, 16ull + channelCount * sizeof(ChannelPair)))
            return locator.refuse("a section overlaps another part of the clip");
        // The slot is filled from the cursor, not from a stored offset: a section's place follows
        // from the sizes of the parts before it.
        source->m_sections[i].set(section);
        auto* pairs = reinterpret_cast<ChannelPair*>(locator.base() + cursor + 16u);
        // An empty section gets a null pair pointer, because no pairs follow its header.
        section->m_channels.set(channelCount ? pairs : nullptr);
        // Cannot wrap: the channel count was bounded by the space left in the clip.
        cursor += 16u + channelCount * static_cast<uint32_t>(sizeof(ChannelPair));
        // Keys are placed channel by channel, attitude before position, and each call takes over
        // the cursor where the previous one left it. Swapping the two calls would assign the wrong
        // key blocks.
        for (uint32_t c = 0; c < channelCount; ++c)
            if (!locator.placeKeys(pairs[c].m_attitude, cursor, size) ||
                !locator.placeKeys(pairs[c].m_position, cursor, size))
                return locator.refuse("a section's keys run past the end");
    }

    if (!locateKeyframeClipTail(locator, base, source->m_trajectory, source->m_channelNames, cursor))
        return false;
    locator.accept();
    return true;
}

// Works from the inside out. The key pointers are reached through the section, and the section
// through its slot, so an outer pointer may be zeroed only after everything behind it. Zero is
// what locateAnimSourceMBA demands of a section's stored channel pointer, so the clip can be
// located again.
void dislocateAnimSourceMBA(AnimSourceBase* base)
{
    auto* source = static_cast<AnimSourceMBA*>(base);
    dislocateKeyframeClipTail(base, source->m_trajectory, source->m_channelNames);
    for (uint32_t i = 0; i < source->m_numSections; ++i)
    {
        AnimSectionMBA* section = source->m_sections[i].get();
        for (uint32_t c = 0; c < section->m_numChannels; ++c)
        {
            section->m_channels[c].m_attitude.m_keys.setRaw(0);
            section->m_channels[c].m_position.m_keys.setRaw(0);
        }
        section->m_channels.setRaw(0);
        source->m_sections[i].setRaw(0);
    }
    // These tables go last because the loop above still reads section slots through m_sections.
    source->m_sections.setRaw(0);
    source->m_sectionInfo.setRaw(0);
    source->m_channelSetDefaults.setRaw(0);
    base->markDislocated();
}

namespace {

// The steps that sample every map entry at key `localKey` of `section`, in
// entry order: four entries per step while all four interpolate between two
// keys into distinct outputs (only when `fourLanes`, a fraction other than
// 0), the rest one by one. Entries naming a channel the clip does not hold
// are skipped.
template <typename Next, typename Filled>
void planMBA(const AnimSourceMBA* source, const AnimSectionMBA* section, uint32_t localKey, bool fourLanes,
             const RigToAnimEntryMap* entryMap, uint32_t length, Next&& next, Filled&& filled)
{
    const ChannelSetDefault* defaults = source->m_channelSetDefaults.get();
    // Plans a single entry. The range tests come before next(), so a skipped entry uses up no
    // step.
    auto one = [&](const RigToAnimEntry& entry) {
        const uint32_t a = entry.m_animChannel;
        const uint32_t r = entry.m_rigChannel;
        if (r >= length || a >= section->m_numChannels || a >= source->m_numChannelSets)
            return;
        keyframe::Step& step = next();
        keyframe::fillOne(step, &section->m_channels[a], &defaults[a], static_cast<uint16_t>(r));
        filled(step);
    };

    const RigToAnimEntry* entries = entryMap->m_entries.get();
    const uint32_t numEntries = entryMap->m_numEntries;
    uint32_t e = 0;
    if (fourLanes)
    {
        // With 10 entries this loop takes 0 to 3 and 4 to 7, and the single-entry loop below takes
        // 8 and 9.
        for (; e + 4 <= numEntries; e += 4)
        {
            const QMP::Quat* from[4];
            const QMP::Quat* to[4];
            const PositionChannel* positions[4];
            const QMP::Vector3* positionDefaults[4];
            uint16_t rig[4];
            bool four = true;
            for (uint32_t lane = 0; lane < 4 && four; ++lane)
            {
                const RigToAnimEntry& entry = entries[e + lane];
                const uint32_t a = entry.m_animChannel;
                four = entry.m_rigChannel < length && a < section->m_numChannels && a < source->m_numChannelSets;
                if (!four)
                    break;
                const AttitudeChannel& attitude = section->m_channels[a].m_attitude;
                // Both localKey and localKey + 1 must exist: with 5 keys, localKey 3 passes and 4
                // does not. Testing for more than one key first keeps m_numKeys - 1 from wrapping
                // when there are no keys.
                four = attitude.m_numKeys > 1 && localKey < attitude.m_numKeys - 1;
                // Two lanes with the same rig channel would share one output slot, so such a block
                // is planned one by one and keeps its entry order.
                for (uint32_t other = 0; other < lane && four; ++other)
                    four = entries[e + other].m_rigChannel != entry.m_rigChannel;
                if (!four)
                    break; // a channel without this key pair may have no keys at all
                rig[lane] = entry.m_rigChannel;
                from[lane] = attitude.m_keys.get() + localKey;
                to[lane] = from[lane] + 1;
                positions[lane] = &section->m_channels[a].m_position;
                positionDefaults[lane] = &defaults[a].m_position;
            }
            if (!four)
            {
                // One unsuitable lane sends the whole block down the single path; the lanes
                // gathered so far are simply dropped, since no step has been requested yet.
                for (uint32_t lane = 0; lane < 4; ++lane)
                    one(entries[e + lane]);
                continue;
            }
            keyframe::Step& step = next();
            keyframe::fillFour(step, from, to, positions, positionDefaults, localKey, rig);
            filled(step);
        }
    }
    for (; e < numEntries; ++e)
        one(entries[e]);
}

// Every map entry at `time`, through `cache` when one is given.
void sampleAllMBA(const AnimSourceBase* base, float time, const RigToAnimMap* map, QMP::DataBuffer* outBuffer,
                  PlaybackCacheKeyframe* cache)
{
    const AnimSourceMBA* source = asMBA(base);
    uint32_t localKey;
    float fraction;
    const AnimSectionMBA* section = sectionAtTime(source, time, localKey, fraction);
    const RigToAnimEntryMap* entryMap = map->getEntryMap();
    const uint32_t length = outBuffer->getLength();
    // Section, local key and fraction describe the moment to sample. The entry count bounds the
    // number of steps, as a step covers at least one entry.
    keyframe::sampleThroughCache(base, map, outBuffer, cache, {section, localKey, fraction}, entryMap->m_numEntries,
                                 [&](auto&& next, auto&& filled) {
                                     planMBA(source, section, localKey, fraction != 0.0f, entryMap, length, next,
                                             filled);
                                 });
}

} // namespace

void sampleTransformsMBA(const AnimSourceBase* base, float time, const AnimRigDef*, const RigToAnimMap* map,
                         uint32_t outputCount, const uint16_t* outputList, QMP::DataBuffer* outBuffer,
                         QMP::MemoryAllocator*)
{
    // An output count of 0 means every map entry, not none, and takes the planned path without a
    // cache.
    if (outputCount == 0)
    {
        sampleAllMBA(base, time, map, outBuffer, nullptr);
        return;
    }
    const AnimSourceMBA* source = asMBA(base);
    uint32_t localKey;
    float fraction;
    const AnimSectionMBA* section = sectionAtTime(source, time, localKey, fraction);

    // Flags are cleared first so that, after the loop, the ones set by sampleEntry mark what was
    // really sampled.
    outBuffer->setAllChannelsUnused();
    auto* positions = static_cast<QMP::Vector3*>(outBuffer->getElementData(0));
    auto* attitudes = static_cast<QMP::Quat*>(outBuffer->getElementData(1));
    const RigToAnimEntryMap* entryMap = map->getEntryMap();
    const uint32_t length = outBuffer->getLength();
    const ChannelSetDefault* defaults = source->m_channelSetDefaults.get();

    // Entries naming a channel the clip does not hold are skipped.
    auto sampleEntry = [&](const RigToAnimEntry& entry) {
        const uint32_t a = entry.m_animChannel;
        const uint32_t r = entry.m_rigChannel;
        if (r >= length || a >= section->m_numChannels || a >= source->m_numChannelSets)
            return;
        const ChannelPair& pair = section->m_channels[a];
        sampleAttitudeChannel(pair.m_attitude, localKey, fraction, defaults[a].m_attitude, attitudes[r]);
        samplePositionChannel(pair.m_position, localKey, fraction, defaults[a].m_position, positions[r]);
        outBuffer->setChannelUsed(r);
    };

    for (uint32_t r = 0; r < outputCount; ++r)
    {
        uint32_t entryIndex;
        // A requested output that the map does not know is passed over and gets no sample here.
        if (findMapEntryForKey(entryMap, outputList[r], &entryIndex))
            sampleEntry(entryMap->m_entries[entryIndex]);
    }
    completeSampledBuffer(outBuffer);
}

void sampleTransformsCachedMBA(const AnimSourceBase* source, float time, const RigToAnimMap* map,
                               QMP::DataBuffer* outBuffer, PlaybackCacheKeyframe* cache)
{
    sampleAllMBA(source, time, map, outBuffer, cache);
}

// Sized for the worst case, one step per entry. Ten entries may need just 4 steps when two blocks
// of four form, but at a fraction of 0 no blocks form and all 10 are needed.
uint32_t getPlaybackCacheStepsMBA(const RigToAnimMap* map)
{
    return map->getEntryMap()->m_numEntries;
}

void sampleSingleTransformMBA(const AnimSourceBase* base, float time, uint16_t rigChannel, const AnimRigDef*,
                              const RigToAnimMap* map, QMP::Vector3* outPosition, QMP::Quat* outAttitude,
                              QMP::MemoryAllocator*)
{
    const AnimSourceMBA* source = asMBA(base);
    const RigToAnimEntryMap* entryMap = map->getEntryMap();
    uint32_t entryIndex;
    // A rig channel missing from the map falls back to animation channel 0, so the result is then
    // that channel's transform.
    const uint32_t a =
        findMapEntryForKey(entryMap, rigChannel, &entryIndex) ? entryMap->m_entries[entryIndex].m_animChannel : 0;
    uint32_t localKey;
    float fraction;
    const AnimSectionMBA* section = sectionAtTime(source, time, localKey, fraction);
    const ChannelSetDefault& defaults = a < source->m_numChannelSets ? source->m_channelSetDefaults[a] : kIdentityDefault;
    *outPosition = defaults.m_position;
    *outAttitude = defaults.m_attitude;
    // The defaults are already in the outputs, so a channel that this section does not hold
    // returns its default pose.
    if (a >= section->m_numChannels)
        return;
    const ChannelPair& pair = section->m_channels[a];
    sampleAttitudeChannel(pair.m_attitude, localKey, fraction, defaults.m_attitude, *outAttitude);
    samplePositionChannel(pair.m_position, localKey, fraction, defaults.m_position, *outPosition);
}

} // namespace KR
