/*
 * Locates, samples and dislocates "asa" clips, whose keyframes are cut into sections, each holding
 * groups of channel pairs. Locating walks the sections in order with one cursor and fills in
 * pointers that are stored as 0; dislocating writes those zeros back. Sampling turns a time into a
 * section, a key inside it and a fraction, then uses the map's entries to find the output slot and
 * the channel set's default. Sampling all channels goes through planASA with or without a cache,
 * while listed channels and single transforms are sampled directly. Sampling follows the derived
 * pointers, so the clip must be located first.
 */
#include "KR/AnimSourceASA.h"

#include "KR/internal/ClipCommon.h"
#include "KR/internal/KeyframePlayback.h"
#include "KR/RigToAnimMap.h"
#include "QMP/DataBuffer.h"
#include "QMP/IDMappedStringTable.h"

#include <algorithm>
#include <cmath>

namespace KR {

namespace {

const AnimSourceASA* asASA(const AnimSourceBase* source)
{
    return static_cast<const AnimSourceASA*>(source);
}

// Lays out one section: a 16-byte header, one 4-byte slot per group, then the groups, each on a
// 16-byte boundary. With the section at 64 and 3 groups, the slots fill 80 to 92 and the first
// group starts at 96. The caller has already checked that the section header fits, so the group
// count can be read.
bool locateSection(ClipLocator& locator, AnimSectionASA* section, uint32_t sectionEnd)
{
    const uint32_t sectionAt = locator.offsetOf(section);
    const uint32_t groupCount = section->m_numGroups;
    const uint32_t slotsAt = sectionAt + 16u;
    // The first test bounds the count by the section's size, which keeps 4u * groupCount in the
    // last test from wrapping.
    if (groupCount > (sectionEnd - sectionAt) / 4u || !locator.inside(slotsAt, 4ull * groupCount) ||
        slotsAt + 4u * groupCount > sectionEnd)
        return false;
    auto* slots = reinterpret_cast<QMP::OffsetPtr<AnimChannelGroupASA>*>(locator.base() + slotsAt);
    // Pointers the layout derives are stored 0 (dislocate writes 0 back).
    if (section->m_groups.raw() != 0 || !locator.claim(sectionAt, slotsAt + 4ull * groupCount - sectionAt))
        return false;
    // Each slot must be 0 as stored, since dislocating puts back 0 and not some earlier value.
    for (uint32_t g = 0; g < groupCount; ++g)
        if (slots[g].raw() != 0)
            return false;
    section->m_groups.set(slots);
    uint32_t cursor = align16(slotsAt + 4u * groupCount);
    for (uint32_t g = 0; g < groupCount; ++g)
    {
        cursor = align16(cursor);
        // The order matters: aligning may push the cursor past sectionEnd, and the unsigned
        // subtraction would then wrap to a huge number.
        if (cursor > sectionEnd || sectionEnd - cursor < sizeof(AnimChannelGroupASA))
            return false;
        auto* group = reinterpret_cast<AnimChannelGroupASA*>(locator.base() + cursor);
        // This sum is not yet checked; it is used only after the next test has shown that the
        // group fits in the section.
        const uint32_t groupEnd = cursor + group->m_size;
        if (group->m_size < sizeof(AnimChannelGroupASA) || group->m_size > sectionEnd - cursor)
            return false;
        const uint32_t channelCount = group->m_numChannels;
        // The pairs must fit behind the group's 32-byte header, and the group's channel numbers
        // must stay within 16 bits. A first channel of 65530 therefore leaves room for at most 6
        // channels.
        if (channelCount > (group->m_size - 32u) / sizeof(ChannelPair) || group->m_firstChannel > 0xFFFFu ||
            channelCount > 0x10000u - group->m_firstChannel)
            return false;
        if (group->m_channels.raw() != 0 || !locator.claim(cursor, 32ull + channelCount * sizeof(ChannelPair)))
            return false;
        slots[g].set(group);
        auto* pairs = reinterpret_cast<ChannelPair*>(locator.base() + cursor + 32u);
        group->m_channels.set(pairs);
        // Keys follow the pairs. A group at 96 with 3 channels has its pairs at 128 to 176, so its
        // keys begin at 176.
        uint32_t keys = cursor + 32u + channelCount * static_cast<uint32_t>(sizeof(ChannelPair));
        // Key positions are not stored, so they depend on this walk: channel by channel, attitude
        // keys before position keys. If the first attitude has 2 keys at 176, the first position's
        // keys start at 208. Swapping the two calls would point channels at each other's keys.
        for (uint32_t c = 0; c < channelCount; ++c)
            if (!locator.placeKeys(pairs[c].m_attitude, keys, groupEnd) ||
                !locator.placeKeys(pairs[c].m_position, keys, groupEnd))
                return false;
        // The next group starts from this group's declared end, not from its last key, so spare
        // bytes at the end of a group are allowed.
        cursor = groupEnd;
    }
    return true;
}

// `channel` counts from the group's first channel, and `key` from the section's first key. Each
// half of the pair falls back to its own default when it has no keys, so a joint may have a moving
// attitude and a constant position.
void sampleGroupChannel(const AnimChannelGroupASA* group, uint32_t channel, uint32_t key, float fraction,
                        const ChannelSetDefault& defaults, QMP::Vector3& outPosition, QMP::Quat& outAttitude)
{
    const ChannelPair& pair = group->m_channels[channel];
    sampleAttitudeChannel(pair.m_attitude, key, fraction, defaults.m_attitude, outAttitude);
    samplePositionChannel(pair.m_position, key, fraction, defaults.m_position, outPosition);
}

// Used by sampleSingleTransformASA when the animation channel is not among the clip's channel
// sets.
const ChannelSetDefault kIdentityDefault{};

} // namespace

// Initialised by position, so the order must match the fields of AnimFunctionTable.
const AnimFunctionTable kAnimFunctionTableASA = {
    sampleTransformsASA,
    sampleSingleTransformASA,
    AnimSourceASA::getDuration,
    AnimSourceASA::getNumChannelSets,
    AnimSourceASA::getTrajectorySourceData,
    AnimSourceASA::getChannelNameTable,
};

float AnimSourceASA::getDuration(const AnimSourceBase* source)
{
    return source->m_duration;
}
uint32_t AnimSourceASA::getNumChannelSets(const AnimSourceBase* source)
{
    return asASA(source)->m_numChannelSets;
}
// Null when the clip carries no trajectory.
const TrajectorySourceBase* AnimSourceASA::getTrajectorySourceData(const AnimSourceBase* source)
{
    return asASA(source)->m_trajectory.get();
}
const QMP::IDMappedStringTable* AnimSourceASA::getChannelNameTable(const AnimSourceBase* source)
{
    return asASA(source)->m_channelNames.get();
}

// Places a trajectory's keys right after its header and fills its sampler slot. Only the keys are
// claimed here; the caller claims the header. ioCursor moves past the keys on success and is left
// alone on failure.
bool locateTrajectorySourceASA(ClipLocator& locator, TrajectorySourceASA* trajectory, uint8_t formatID,
                               uint32_t& ioCursor)
{
    const uint32_t at = locator.offsetOf(trajectory);
    // The slot must be 0 as stored, because dislocating resets it to 0.
    if (!locator.inside(at, sizeof(TrajectorySourceASA)) || !isFiniteNonNegative(trajectory->m_sampleFrequency) ||
        trajectory->m_samplerSlot != 0)
        return false;
    uint32_t cursor = at + static_cast<uint32_t>(sizeof(TrajectorySourceASA));
    // The keys may run up to the end of the clip, as no section bounds them.
    if (!locator.placeKeys(trajectory->m_attitude, cursor, locator.size()) ||
        !locator.placeKeys(trajectory->m_position, cursor, locator.size()))
        return false;
    trajectory->m_samplerSlot = static_cast<uint32_t>(formatID) + 1u;
    ioCursor = cursor;
    return true;
}

void dislocateTrajectorySourceASA(TrajectorySourceASA* trajectory)
{
    // Clearing the slot makes getSampleFn return null again. The key counts stay, because locating
    // needs them to place the keys afresh.
    trajectory->m_samplerSlot = 0;
    trajectory->m_attitude.m_keys.setRaw(0);
    trajectory->m_position.m_keys.setRaw(0);
}

void sampleTrajectoryASA(const TrajectorySourceBase* base, float time, QMP::Quat* outAttitude,
                         QMP::Vector3* outPosition)
{
    const auto* trajectory = static_cast<const TrajectorySourceASA*>(base);
    uint32_t key;
    float fraction;
    // A trajectory is not split into sections, so the key counts from the start of the clip. Both
    // channels share this key and fraction, and each one clamps to its own last key.
    getKeyAndFraction(time, trajectory->m_sampleFrequency, key, fraction);
    sampleAttitudeChannel(trajectory->m_attitude, key, fraction, trajectory->m_defaultAttitude, *outAttitude);
    samplePositionChannel(trajectory->m_position, key, fraction, trajectory->m_defaultPosition, *outPosition);
}

// Follows the stored layout from front to back: header, section tables, sections, then trajectory
// and names. The order cannot change, since each step starts from the cursor the step before it
// left.
bool locateAnimSourceASA(AnimSourceBase* base, uint32_t size)
{
    ClipLocator locator(base, size, "asa");
    if (!locator.ready())
        return false;
    auto* source = static_cast<AnimSourceASA*>(base);
    if (!checkClipHeader(locator, base, sizeof(AnimSourceASA), 16u, ANIM_FORMAT_ASA, &source->m_sampleFrequency))
        return false;
    uint32_t cursor;
    if (!locateSectionTables(locator, source, cursor))
        return false;
    const uint32_t n = source->m_numSections;
    const AnimSectionInfoASA* info = source->m_sectionInfo.get();
    for (uint32_t i = 0; i < n; ++i)
    {
        // First frames must rise strictly, so two sections cannot start on the same frame.
        if (i && info[i].m_startFrame <= info[i - 1].m_startFrame)
            return locator.refuse("section first frames do not rise");
        cursor = align16(cursor);
        // The cursor is compared with the size before the subtraction, which would wrap otherwise.
        // The minimum size guarantees that locateSection can read the section's header.
        if (cursor > size || info[i].m_sectionSize < sizeof(AnimSectionASA) ||
            info[i].m_sectionSize > size - cursor)
            return locator.refuse("a section lies outside the clip");
        auto* section = reinterpret_cast<AnimSectionASA*>(locator.base() + cursor);
        source->m_sections[i].set(section);
        if (!locateSection(locator, section, cursor + info[i].m_sectionSize))
            return locator.refuse("a section's groups, channels or keys run past its size");
        cursor += info[i].m_sectionSize;
    }

    // The cursor now stands at the end of the last section, where the trajectory is expected after
    // alignment. A failure has already been refused with its own reason.
    if (!locateKeyframeClipTail(locator, base, source->m_trajectory, source->m_channelNames, cursor))
        return false;
    locator.accept();
    return true;
}

// Undoes the locating from the inside out: keys, channels, groups, sections, then the tables. A
// pointer is cleared only when nothing more has to be reached through it. The counts are kept
// because these loops and a later locate read them. The clip must be located, as the pointers are
// followed without a null test.
void dislocateAnimSourceASA(AnimSourceBase* base)
{
    auto* source = static_cast<AnimSourceASA*>(base);
    dislocateKeyframeClipTail(base, source->m_trajectory, source->m_channelNames);
    for (uint32_t i = 0; i < source->m_numSections; ++i)
    {
        AnimSectionASA* section = source->m_sections[i].get();
        for (uint32_t g = 0; g < section->m_numGroups; ++g)
        {
            AnimChannelGroupASA* group = section->m_groups[g].get();
            for (uint32_t c = 0; c < group->m_numChannels; ++c)
            {
                group->m_channels[c].m_attitude.m_keys.setRaw(0);
                group->m_channels[c].m_position.m_keys.setRaw(0);
            }
            group->m_channels.setRaw(0);
            section->m_groups[g].setRaw(0);
        }
        section->m_groups.setRaw(0);
        source->m_sections[i].setRaw(0);
    }
    source->m_sections.setRaw(0);
    source->m_sectionInfo.setRaw(0);
    source->m_channelSetDefaults.setRaw(0);
    base->markDislocated();
}

namespace {

// The steps that sample every channel the map's entries name at key
// `localKey` of `section`, in sampling order: four channels per step while
// all four interpolate between two keys into distinct outputs (only when
// `fourLanes`, a fraction other than 0), the rest one by one. A channel whose
// map entry, channel set or output slot is missing is skipped: the clip and
// the map were checked apart and may not match.
template <typename Next, typename Filled>
void planASA(const AnimSourceASA* source, const AnimSectionASA* section, uint32_t localKey, bool fourLanes,
             const RigToAnimEntryMap* entryMap, uint32_t length, Next&& next, Filled&& filled)
{
    const RigToAnimEntry* entries = entryMap->m_entries.get();
    const uint32_t numEntries = entryMap->m_numEntries;
    const ChannelSetDefault* defaults = source->m_channelSetDefaults.get();
    // Handles a single channel. The step is requested only after the checks, so a skipped channel
    // does not use one up.
    auto one = [&](const AnimChannelGroupASA* group, uint32_t channel, uint32_t entryIndex) {
        if (entryIndex >= numEntries)
            return;
        const RigToAnimEntry& entry = entries[entryIndex];
        // The rig channel indexes the output buffer and the animation channel indexes the
        // defaults, so each is held to its own limit.
        if (entry.m_rigChannel >= length || entry.m_animChannel >= source->m_numChannelSets)
            return;
        keyframe::Step& step = next();
        keyframe::fillOne(step, &group->m_channels[channel], &defaults[entry.m_animChannel], entry.m_rigChannel);
        filled(step);
    };

    for (uint32_t g = 0; g < section->m_numGroups; ++g)
    {
        const AnimChannelGroupASA* group = fetchSection(section->m_groups[g]);
        uint32_t c = 0;
        if (fourLanes)
        {
            // A group of 10 channels is tried as 0 to 3 and 4 to 7, and the loop after this block
            // takes 8 and 9.
            for (; c + 4 <= group->m_numChannels; c += 4)
            {
                const QMP::Quat* from[4];
                const QMP::Quat* to[4];
                const PositionChannel* positions[4];
                const QMP::Vector3* positionDefaults[4];
                uint16_t rig[4];
                bool four = true;
                for (uint32_t lane = 0; lane < 4 && four; ++lane)
                {
                    const uint32_t entryIndex = group->m_firstChannel + c + lane;
                    if (entryIndex >= numEntries)
                    {
                        four = false;
                        break;
                    }
                    const RigToAnimEntry& entry = entries[entryIndex];
                    const AttitudeChannel& attitude = group->m_channels[c + lane].m_attitude;
                    // Key localKey + 1 must exist as well. With 5 keys, local keys 0 to 3 pass and
                    // 4 does not. Testing for more than one key first keeps the subtraction from
                    // wrapping on a channel with none. Only attitudes are tested; positions are
                    // handed on with their defaults.
                    four = entry.m_rigChannel < length && entry.m_animChannel < source->m_numChannelSets &&
                           attitude.m_numKeys > 1 && localKey < attitude.m_numKeys - 1;
                    // Two lanes aimed at the same rig channel would write one output slot in a
                    // single step. Taken one by one, they keep their order.
                    for (uint32_t other = 0; other < lane && four; ++other)
                        four = rig[other] != entry.m_rigChannel;
                    if (!four)
                        break; // a channel without this key pair may have no keys at all
                    rig[lane] = entry.m_rigChannel;
                    from[lane] = attitude.m_keys.get() + localKey;
                    to[lane] = from[lane] + 1;
                    positions[lane] = &group->m_channels[c + lane].m_position;
                    positionDefaults[lane] = &defaults[entry.m_animChannel].m_position;
                }
                if (!four)
                {
                    // One unsuitable lane sends all four channels down the single path, where each
                    // is checked again by itself. The loop then moves on to the next four.
                    for (uint32_t lane = 0; lane < 4; ++lane)
                        one(group, c + lane, group->m_firstChannel + c + lane);
                    continue;
                }
                keyframe::Step& step = next();
                keyframe::fillFour(step, from, to, positions, positionDefaults, localKey, rig);
                filled(step);
            }
        }
        // Takes the one to three channels left over, or the whole group when fourLanes is false,
        // since c is then still 0.
        for (; c < group->m_numChannels; ++c)
            one(group, c, group->m_firstChannel + c);
    }
}

// Every mapped channel at `time`, through `cache` when one is given.
void sampleAllASA(const AnimSourceBase* base, float time, const RigToAnimMap* map, QMP::DataBuffer* outBuffer,
                  PlaybackCacheKeyframe* cache)
{
    const AnimSourceASA* source = asASA(base);
    uint32_t localKey;
    float fraction;
    const AnimSectionASA* section = sectionAtTime(source, time, localKey, fraction);
    uint32_t bound = 0;
    // A step covers at least one channel, so the section's channel total is an upper limit on the
    // steps planned. Without a cache the limit stays 0.
    if (cache)
        for (uint32_t g = 0; g < section->m_numGroups; ++g)
            bound += fetchSection(section->m_groups[g])->m_numChannels;
    const RigToAnimEntryMap* entryMap = map->getEntryMap();
    const uint32_t length = outBuffer->getLength();
    keyframe::sampleThroughCache(base, map, outBuffer, cache, {section, localKey, fraction}, bound,
                                 [&](auto&& next, auto&& filled) {
                                     // With a fraction of 0 there is nothing to blend, so the plan
                                     // uses single steps only.
                                     planASA(source, section, localKey, fraction != 0.0f, entryMap, length, next,
                                             filled);
                                 });
}

} // namespace

void sampleTransformsASA(const AnimSourceBase* base, float time, const AnimRigDef*, const RigToAnimMap* map,
                         uint32_t outputCount, const uint16_t* outputList, QMP::DataBuffer* outBuffer,
                         QMP::MemoryAllocator*)
{
    // An empty list means all channels, which go through the shared plan without a cache.
    if (outputCount == 0)
    {
        sampleAllASA(base, time, map, outBuffer, nullptr);
        return;
    }
    const AnimSourceASA* source = asASA(base);
    uint32_t localKey;
    float fraction;
    const AnimSectionASA* section = sectionAtTime(source, time, localKey, fraction);

    // Flags from an earlier sample are cleared first, so that only channels written by this call,
    // and channel 0, end up marked as used.
    outBuffer->setAllChannelsUnused();
    auto* positions = static_cast<QMP::Vector3*>(outBuffer->getElementData(0));
    auto* attitudes = static_cast<QMP::Quat*>(outBuffer->getElementData(1));
    const RigToAnimEntryMap* entryMap = map->getEntryMap();
    const RigToAnimEntry* entries = entryMap->m_entries.get();
    const uint32_t numEntries = entryMap->m_numEntries;
    const uint32_t length = outBuffer->getLength();
    const ChannelSetDefault* defaults = source->m_channelSetDefaults.get();

    // A channel whose map entry, channel set or output slot is missing is
    // skipped: the clip and the map were checked apart and may not match.
    auto sampleEntry = [&](const AnimChannelGroupASA* group, uint32_t channel, uint32_t entryIndex) {
        if (entryIndex >= numEntries)
            return;
        const RigToAnimEntry& entry = entries[entryIndex];
        if (entry.m_rigChannel >= length || entry.m_animChannel >= source->m_numChannelSets)
            return;
        sampleGroupChannel(group, channel, localKey, fraction, defaults[entry.m_animChannel],
                           positions[entry.m_rigChannel], attitudes[entry.m_rigChannel]);
        outBuffer->setChannelUsed(entry.m_rigChannel);
    };

    for (uint32_t g = 0; g < section->m_numGroups; ++g)
    {
        const AnimChannelGroupASA* group = fetchSection(section->m_groups[g]);
        // Each listed rig channel is looked up in the map and sampled only in a group that covers
        // its entry. Channels the map does not know are passed over and stay unused.
        for (uint32_t r = 0; r < outputCount; ++r)
        {
            uint32_t entryIndex;
            if (!findMapEntryForKey(entryMap, outputList[r], &entryIndex))
                continue;
            // The first comparison keeps the subtraction from wrapping. For a group with first
            // channel 32 and 16 channels, entry 40 is its channel 8 and entry 48 belongs
            // elsewhere.
            if (entryIndex >= group->m_firstChannel && entryIndex - group->m_firstChannel < group->m_numChannels)
                sampleEntry(group, entryIndex - group->m_firstChannel, entryIndex);
        }
    }
    // Comes last because it replaces channel 0, even when the list asked for it.
    completeSampledBuffer(outBuffer);
}

// Gives the cache to the same path that sampleTransformsASA uses for all channels; a null cache is
// accepted.
void sampleTransformsCachedASA(const AnimSourceBase* source, float time, const RigToAnimMap* map,
                               QMP::DataBuffer* outBuffer, PlaybackCacheKeyframe* cache)
{
    sampleAllASA(source, time, map, outBuffer, cache);
}

// Finds the largest channel total of any one section, counted the same way as the limit in
// sampleAllASA. It is a maximum and not a sum, because a sample reads a single section: totals of
// 40, 64 and 52 give 64.
uint32_t getPlaybackCacheStepsASA(const AnimSourceBase* base)
{
    const AnimSourceASA* source = asASA(base);
    uint32_t most = 0;
    for (uint32_t i = 0; i < source->m_numSections; ++i)
    {
        const AnimSectionASA* section = fetchSection(source->m_sections[i]);
        uint32_t channels = 0;
        for (uint32_t g = 0; g < section->m_numGroups; ++g)
            channels += fetchSection(section->m_groups[g])->m_numChannels;
        most = std::max(most, channels);
    }
    return most;
}

// Samples one rig channel without a buffer or used flags. Rig channel 0 is not replaced by an
// identity here, unlike in sampleTransformsASA.
void sampleSingleTransformASA(const AnimSourceBase* base, float time, uint16_t rigChannel, const AnimRigDef*,
                              const RigToAnimMap* map, QMP::Vector3* outPosition, QMP::Quat* outAttitude,
                              QMP::MemoryAllocator*)
{
    const AnimSourceASA* source = asASA(base);
    const RigToAnimEntryMap* entryMap = map->getEntryMap();
    uint32_t entryIndex;
    // A rig channel the map does not know falls back to animation channel 0.
    const uint32_t animChannel =
        findMapEntryForKey(entryMap, rigChannel, &entryIndex) ? entryMap->m_entries[entryIndex].m_animChannel : 0;
    uint32_t localKey;
    float fraction;
    const AnimSectionASA* section = sectionAtTime(source, time, localKey, fraction);
    const ChannelSetDefault& defaults =
        animChannel < source->m_numChannelSets ? source->m_channelSetDefaults[animChannel] : kIdentityDefault;
    *outPosition = defaults.m_position;
    *outAttitude = defaults.m_attitude;
    // The outputs already hold the defaults, so returning here leaves a complete transform. It
    // also keeps the read of group 0 below within the array.
    if (section->m_numGroups == 0)
        return;
    const AnimChannelGroupASA* group = fetchSection(section->m_groups[0]);
    for (uint32_t g = 0; g < section->m_numGroups; ++g)
    {
        const AnimChannelGroupASA* candidate = fetchSection(section->m_groups[g]);
        if (candidate->m_firstChannel + candidate->m_numChannels > animChannel)
        {
            group = candidate;
            break;
        }
    }
    if (animChannel < group->m_firstChannel || animChannel - group->m_firstChannel >= group->m_numChannels)
        return;
    sampleGroupChannel(group, animChannel - group->m_firstChannel, localKey, fraction, defaults, *outPosition,
                       *outAttitude);
}

} // namespace KR
