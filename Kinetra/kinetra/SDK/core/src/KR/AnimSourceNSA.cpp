/*
 * Locates, dislocates and samples clips whose keys are quantised and whose channels are split into
 * unchanging ones and groups of animated ones. locateAnimSourceNSA checks the stored offsets,
 * counts and record indices and turns offsets into pointers, which the samplers then follow
 * without further tests. Sampling writes the unchanging channels, finds the key pair around the
 * time, decodes it four channels at a time into steps and interpolates these into rig slots. A
 * playback cache keeps the steps, so a later sample in the same key pair just interpolates and the
 * following pair decodes one new key.
 */
#include "KR/AnimSourceNSA.h"

#include "KR/internal/ClipCommon.h"
#include "KR/internal/QuatLanes.h"
#include "KR/RigToAnimMap.h"
#include "QMP/DataBuffer.h"
#include "QMP/MemoryAllocator.h"
#include "QMP/IDMappedStringTable.h"
#include "QMP/Vpu.h"

#include <algorithm>
#include <cmath>

namespace KR {

namespace {

// An unchecked cast: the clip must already be known to be in the nsa format.
const AnimSourceNSA* asNSA(const AnimSourceBase* source)
{
    return static_cast<const AnimSourceNSA*>(source);
}

// Bytes a channel list of `count` channels needs: the leading field and the
// groups of four.
uint64_t listBytes(uint32_t count)
{
    // For 5 channels the list holds 8 entries of 2 bytes after the 2-byte leading field, 18 bytes
    // in all.
    return 2ull + 2ull * roundUp4(count);
}

// Splits a word into 11, 11 and 10 bits from the top down, so x and y range over 0 to 2047 and z
// over 0 to 1023. The word 6296583 (3 << 21 | 5 << 10 | 7) gives 3, 5 and 7. The values stay in
// quantised units; the caller applies scale and offset.
void unpackPosition(uint32_t word, float out[3])
{
    out[0] = static_cast<float>(word >> 21);
    out[1] = static_cast<float>((word >> 10) & 0x7FFu);
    out[2] = static_cast<float>(word & 0x3FFu);
}

using lanes::lanes_t;
using lanes::gather;
using lanes::multiply4;
using lanes::quatFromTanQuarterAngle4;

// Moves one pair of quaternions into vector form and back. The trajectory uses it, having a single
// attitude to blend; animated channels use the four-lane slerp instead.
QMP::Quat fastSlerpShorter(const QMP::Quat& a, const QMP::Quat& b, float t)
{
    const QMP::vpu::vector4_t r = QMP::vpu::fastSlerp2({{a.x, a.y, a.z, a.w}}, {{b.x, b.y, b.z, b.w}}, t);
    return {r[0], r[1], r[2], r[3]};
}

// Locates a stored offset from `owner` that needs `bytes` bytes; 0 stays 0
// only when `allowAbsent`.
template <typename T>
bool locateField(QMP::OffsetPtr<T>& field, const void* owner, uint32_t ownerSpace, uint64_t bytes, bool allowAbsent)
{
    // A zero offset means absent. It passes when absence is allowed or when no bytes are needed
    // anyway.
    if (field.raw() == 0)
        return allowAbsent || bytes == 0;
    // Sizes arrive in 64 bits, so one too large for the 32-bit argument below is refused instead
    // of being cut down to a small number.
    if (bytes > 0xFFFFFFFFull)
        return false;
    // A set offset with nothing behind it is located as if it needed one byte.
    return field.locate(owner, ownerSpace, static_cast<uint32_t>(bytes == 0 ? 1 : bytes));
}

} // namespace

// The input is the rotation axis times the tangent of a quarter of the angle, with s its squared
// length. Doubling gives sin = 2t / (1 + s) and cos = (1 - s) / (1 + s) of the half angle, so the
// result has unit length without a square root. (0, 0, 0) gives the identity, and (1, 0, 0) gives
// s = 1 and (1, 0, 0, 0), a half turn about x. The divisor is never below 1.
QMP::Quat quatFromTanQuarterAngle(float x, float y, float z)
{
    const float s = x * x + y * y + z * z;
    const float r = 1.0f / (1.0f + s);
    return {2.0f * x * r, 2.0f * y * r, 2.0f * z * r, (1.0f - s) * r};
}

// Positional initialisers: their order must follow AnimFunctionTable, the same as in the other
// formats.
const AnimFunctionTable kAnimFunctionTableNSA = {
    sampleTransformsNSA,
    sampleSingleTransformNSA,
    AnimSourceNSA::getDuration,
    AnimSourceNSA::getNumChannelSets,
    AnimSourceNSA::getTrajectoryChannelData,
    AnimSourceNSA::getChannelNameTable,
};

float AnimSourceNSA::getDuration(const AnimSourceBase* source)
{
    return source->m_duration;
}
uint32_t AnimSourceNSA::getNumChannelSets(const AnimSourceBase* source)
{
    return asNSA(source)->m_numChannelSets;
}
const TrajectorySourceBase* AnimSourceNSA::getTrajectoryChannelData(const AnimSourceBase* source)
{
    return asNSA(source)->m_trajectory.get();
}
const QMP::IDMappedStringTable* AnimSourceNSA::getChannelNameTable(const AnimSourceBase* source)
{
    return asNSA(source)->m_channelNames.get();
}

// Follows the stored offsets from the outside in: the header, the unchanging record, the tables,
// the sections, the channel lists and the trajectory. Counts are checked before they enter a size,
// and a block is placed before its contents are read, so the order of the checks matters.
bool locateAnimSourceNSA(AnimSourceBase* base, uint32_t size)
{
    ClipLocator locator(base, size, "nsa");
    if (!locator.ready())
        return false;
    auto* source = static_cast<AnimSourceNSA*>(base);
    if (!checkClipHeader(locator, base, sizeof(AnimSourceNSA), 4u, ANIM_FORMAT_NSA, &source->m_sampleFrequency))
        return false;
    const uint32_t n = source->m_numSections;
    const uint32_t g = source->m_numGroups;
    // The section table takes 4 bytes for each of its n * g slots, so n * g may not exceed size /
    // 4. Testing n against the quotient avoids a 32-bit overflow, and later index sums such as g *
    // i + j rely on this bound.
    if (n > size / 4u || g > size / 4u || (n && g && n > (size / 4u) / g) || source->m_numPositionRecords > 256u ||
        source->m_numAttitudeRecords > 256u)
        return locator.refuse("section, group or record count out of range");
    base->markLocated();

    // Every record, table and key block the clip reaches is claimed as it is
    // placed: none may share a byte with another or with the header.
    auto place = [&locator](auto& field, const void* owner, uint32_t, uint64_t bytes, bool allowAbsent) {
        if (field.raw() == 0)
            return allowAbsent || bytes == 0;
        return locator.locateClaimed(field, owner, bytes, false);
    };

    // The unchanging record and its lists.
    if (!place(source->m_unchanging, source, size, sizeof(UnchangingRecordNSA), false))
        return locator.refuse("unchanging record outside the clip");
    UnchangingRecordNSA* unchanging = source->m_unchanging.get();
    const uint32_t recordSpace = size - locator.offsetOf(unchanging);
    const uint32_t numUnchangingPos = unchanging->m_numPositions;
    const uint32_t numUnchangingAtt = unchanging->m_numAttitudes;
    // A channel takes three 16-bit values, 6 bytes, and storage is rounded up to whole groups of
    // four because the sampler reads whole groups. With 5 channels, 48 bytes of values and an
    // 18-byte list are required.
    if (numUnchangingPos > 0xFFFFu || numUnchangingAtt > 0xFFFFu ||
        !place(unchanging->m_positionValues, unchanging, recordSpace, 6ull * roundUp4(numUnchangingPos),
                     numUnchangingPos == 0) ||
        !place(unchanging->m_attitudeValues, unchanging, recordSpace, 6ull * roundUp4(numUnchangingAtt),
                     numUnchangingAtt == 0) ||
        !place(source->m_unchangingPositionList, source, size, listBytes(numUnchangingPos),
                     numUnchangingPos == 0) ||
        !place(source->m_unchangingAttitudeList, source, size, listBytes(numUnchangingAtt),
                     numUnchangingAtt == 0))
        return locator.refuse("unchanging channels outside the clip");

    if (n != 0 && g != 0)
    {
        // The sizes follow from the layout: 24 bytes per quantisation record, n + 1 section
        // boundaries, one slot per section and group, and one list offset per group for positions
        // and for attitudes.
        if (!place(source->m_positionRecords, source, size, 24ull * source->m_numPositionRecords, source->m_numPositionRecords == 0) ||
            !place(source->m_attitudeRecords, source, size, 24ull * source->m_numAttitudeRecords, source->m_numAttitudeRecords == 0) ||
            !place(source->m_frameTable, source, size, 4ull * (n + 1), false) ||
            !place(source->m_sections, source, size, 4ull * n * g, false) ||
            !place(source->m_animatedPositionLists, source, size, 4ull * g, false) ||
            !place(source->m_animatedAttitudeLists, source, size, 4ull * g, false) ||
            !locateField(source->m_reserved116, source, size, 1, true))  // not read: not claimed
            return locator.refuse("tables outside the clip");
        const uint32_t* frames = source->m_frameTable.get();
        // keyPairAt subtracts a section's first frame from the key. Starting at 0 keeps that
        // difference from wrapping for the earliest keys.
        if (frames[0] != 0)
            return locator.refuse("the first time section does not start at frame 0");
        // The table has n + 1 boundaries, the last being the end frame. Strict rises leave each
        // section at least one interval, which keyPairAt needs when it steps back from the end.
        for (uint32_t i = 0; i < n; ++i)
            if (frames[i + 1] <= frames[i])
                return locator.refuse("time section frames do not rise");

        for (uint32_t i = 0; i < n; ++i)
        {
            // In 64 bits: a section spanning the whole 32-bit frame range
            // needs 2^32 frames, which must not wrap to none.
            const uint64_t framesNeeded = uint64_t(frames[i + 1]) - frames[i] + 1u;
            // Sections form rows by time and columns by group: with g = 2, section 3 of group 1
            // sits in slot 7.
            for (uint32_t j = 0; j < g; ++j)
            {
                QMP::OffsetPtr<SectionNSA>& slot = source->m_sections[g * i + j];
                if (!place(slot, source, size, sizeof(SectionNSA), false))
                    return locator.refuse("a section lies outside the clip");
                SectionNSA* section = slot.get();
                const uint32_t space = size - locator.offsetOf(section);
                const uint64_t p = section->m_numPositionChannels;
                const uint64_t a = section->m_numAttitudeChannels;
                const uint64_t frameCount = section->m_numFrames;
                // Both boundary frames are counted, since the sampler reads a key and its
                // successor: boundaries 0 and 30 need 31 frames. The channel limits keep the
                // 64-bit size products below from overflowing.
                if (frameCount < framesNeeded || p > 0xFFFFu || a > 0xFFFFu)
                    return locator.refuse("a section holds fewer frames or more channels than it may");
                // Position keys take one word per channel and frame. An attitude key takes 6
                // bytes, and a frame's row of them is padded to a multiple of 4, so 3 channels use
                // 20 bytes per frame and not 18.
                if (!place(section->m_positionKeys, section, space, 4ull * p * frameCount, p == 0) ||
                    !place(section->m_positionInfo, section, space, 6ull * roundUp4(static_cast<uint32_t>(p)),
                                 p == 0) ||
                    !place(section->m_attitudeKeys, section, space,
                                 roundUp4(static_cast<uint32_t>(6 * a)) * frameCount, a == 0) ||
                    !place(section->m_attitudeInfo, section, space, 6ull * roundUp4(static_cast<uint32_t>(a)),
                                 a == 0))
                    return locator.refuse("a section's keys run past the end");
                // Every record index a channel names must exist.
                for (uint32_t k = 0; k < p; ++k)
                    for (int c = 0; c < 3; ++c)
                        if (section->m_positionInfo[k].m_record[c] >= source->m_numPositionRecords)
                            return locator.refuse("a position channel names a missing quantisation record");
                for (uint32_t k = 0; k < a; ++k)
                    for (int c = 0; c < 3; ++c)
                        if (section->m_attitudeInfo[k].m_record[c] >= source->m_numAttitudeRecords)
                            return locator.refuse("an attitude channel names a missing quantisation record");
            }
        }
        // One channel list serves a group in all time sections, so it must be long enough for the
        // largest section. Sections of 3 and 6 channels need a list for 6, which is 18 bytes. This
        // has to wait until the sections are placed, because their counts are read through the
        // slots.
        for (uint32_t j = 0; j < g; ++j)
        {
            uint32_t maxP = 0, maxA = 0;
            for (uint32_t i = 0; i < n; ++i)
            {
                maxP = std::max(maxP, source->m_sections[g * i + j]->m_numPositionChannels);
                maxA = std::max(maxA, source->m_sections[g * i + j]->m_numAttitudeChannels);
            }
            if (!place(source->m_animatedPositionLists[j], source, size, listBytes(maxP), maxP == 0) ||
                !place(source->m_animatedAttitudeLists[j], source, size, listBytes(maxA), maxA == 0))
                return locator.refuse("a group's channel list lies outside the clip");
        }
    }
    else if (source->m_numPositionRecords || source->m_numAttitudeRecords || source->m_sections.raw() ||
             source->m_frameTable.raw())
    {
        // With no sections or no groups, sampling skips the animated part and
        // dislocateAnimSourceNSA leaves these tables untouched, so they must not be present.
        return locator.refuse("animated tables given without sections");
    }

    if (source->m_trajectory.raw() != 0)
    {
        if (!place(source->m_trajectory, source, size, sizeof(TrajectorySourceNSA), false))
            return locator.refuse("trajectory outside the clip");
        TrajectorySourceNSA* trajectory = source->m_trajectory.get();
        const uint32_t space = size - locator.offsetOf(trajectory);
        const uint64_t k = trajectory->m_numKeys;
        const bool hasKeys = trajectory->m_positionKeys.raw() || trajectory->m_attitudeKeys.raw();
        // Position and attitude keys are each optional, but if either is there the key count may
        // not be 0: the sampler reads key 0 whenever a key pointer is set.
        if (!isFiniteNonNegative(trajectory->m_sampleFrequency) || (hasKeys && k == 0) ||
            !place(trajectory->m_positionKeys, trajectory, space, 4ull * k, true) ||
            !place(trajectory->m_attitudeKeys, trajectory, space, 6ull * k, true))
            return locator.refuse("trajectory keys run past the end");
        if (trajectory->m_samplerSlot != 0)
            return locator.refuse("the trajectory's sampler slot is not stored as 0");
        // One more than the format identifier, which leaves 0 to mean that no sampler has been
        // assigned.
        trajectory->m_samplerSlot = ANIM_FORMAT_NSA + 1u;
    }
    if (!locateChannelNames(locator, base, source->m_channelNames))
        return false;
    locator.accept();
    return true;
}

// Turns pointers back into offsets, innermost first, since an outer pointer is needed to reach the
// inner ones. The owner passed to dislocate has to be the one used when locating: the section for
// its keys and infos, the clip header for tables, slots and lists.
void dislocateAnimSourceNSA(AnimSourceBase* base)
{
    auto* source = static_cast<AnimSourceNSA*>(base);
    dislocateChannelNames(base, source->m_channelNames);
    if (TrajectorySourceNSA* trajectory = source->m_trajectory.get())
    {
        // Back to 0, the value locateAnimSourceNSA requires in a stored clip.
        trajectory->m_samplerSlot = 0;
        trajectory->m_positionKeys.dislocate(trajectory);
        trajectory->m_attitudeKeys.dislocate(trajectory);
        source->m_trajectory.dislocate(source);
    }
    const uint32_t n = source->m_numSections;
    const uint32_t g = source->m_numGroups;
    if (n != 0 && g != 0)
    {
        for (uint32_t j = 0; j < g; ++j)
        {
            source->m_animatedPositionLists[j].dislocate(source);
            source->m_animatedAttitudeLists[j].dislocate(source);
        }
        // The product cannot wrap, because locating bounded n * g by the clip size.
        for (uint32_t s = 0; s < n * g; ++s)
        {
            SectionNSA* section = source->m_sections[s].get();
            section->m_positionKeys.dislocate(section);
            section->m_positionInfo.dislocate(section);
            section->m_attitudeKeys.dislocate(section);
            section->m_attitudeInfo.dislocate(section);
            source->m_sections[s].dislocate(source);
        }
        // The tables follow after the loops, which still reached lists and sections through them.
        source->m_positionRecords.dislocate(source);
        source->m_attitudeRecords.dislocate(source);
        source->m_frameTable.dislocate(source);
        source->m_sections.dislocate(source);
        source->m_animatedPositionLists.dislocate(source);
        source->m_animatedAttitudeLists.dislocate(source);
        source->m_reserved116.dislocate(source);
    }
    // The record's own fields are converted before the clip's pointer to the record.
    UnchangingRecordNSA* unchanging = source->m_unchanging.get();
    unchanging->m_positionValues.dislocate(unchanging);
    unchanging->m_attitudeValues.dislocate(unchanging);
    source->m_unchanging.dislocate(source);
    source->m_unchangingPositionList.dislocate(source);
    source->m_unchangingAttitudeList.dislocate(source);
    base->markDislocated();
}

namespace {

// One four-channel step of a section's animated channels at a key pair: all
// that does not depend on the fraction between the keys, and the channels'
// constants (so the next key pair of the same section decodes one key).
struct PositionStepNSA
{
    lanes_t base[3];   // the channel's mean, dequantised
    // Scale and offset come from the record that each lane's channel names for this component, so
    // the four lanes may use different records.
    lanes_t scale[3];
    lanes_t offset[3];
    lanes_t q0[3];     // first key, quantised units
    lanes_t delta[3];  // second key minus the first
    lanes_t q1[3];     // second key
};

// Holds four attitude channels for one key pair. The mean, scale and offset stay valid across the
// section, while the second key and the prepared slerp change with the key pair.
struct AttitudeStepNSA
{
    lanes_t meanQuat[4];
    lanes_t scale[3];
    lanes_t offset[3];
    lanes_t to[4];     // second key, mean applied, not flipped
    lanes::SlerpPair4 pair;
};

// One unit of decoded work: four position channels or four attitude channels, never a mix.
// isAttitude tells which union member is live. The output slots are stored with it, so a step is
// tied to the map and buffer length it was decoded for.
struct alignas(16) StepNSA
{
    union
    {
        PositionStepNSA position;
        AttitudeStepNSA attitude;
    };
    int32_t slots[4]; // output slot per lane, -1 when not stored
    uint32_t isAttitude;
};
// The cache reserves a fixed number of bytes per step but indexes its storage as an array of
// StepNSA, so a larger struct would run past the allocation.
static_assert(sizeof(StepNSA) <= kPlaybackCacheStepBytesNSA);

// Where a time falls: the time section, the first key's frame inside it and
// the fraction toward the next key.
struct KeyPairNSA
{
    uint32_t section;
    uint32_t local;
    float fraction;
};

// With 30 frames per second and boundaries 0, 30 and 50, a time of 1.25 s is frame 37.5: key 37,
// section 1, local key 7, fraction 0.5. The result always has a following key in the same section.
KeyPairNSA keyPairAt(const AnimSourceNSA* source, float time)
{
    const uint32_t n = source->m_numSections;
    const uint32_t* frames = source->m_frameTable.get();
    const uint32_t end = frames[n];
    float frame = time * source->m_sampleFrequency;
    // Written as a negated comparison so that NaN, like a negative time, becomes frame 0.
    if (!(frame > 0.0f))
        frame = 0.0f;
    // The range is tested before the conversion, because converting a float too large for uint32_t
    // is undefined.
    uint32_t key = frame >= static_cast<float>(end) ? end : static_cast<uint32_t>(frame);
    float fraction = key == end ? 0.0f : frame - static_cast<float>(key);
    // The fallback for key == end, which no boundary exceeds. A key exactly on an inner boundary
    // goes to the later section: key 30 above is local key 0 of section 1.
    uint32_t i = n - 1;
    for (uint32_t s = 0; s < n; ++s)
        if (frames[s + 1] > key)
        {
            i = s;
            break;
        }
    uint32_t local = key - frames[i];
    // The end frame has no successor, so it is expressed as the last interval at fraction 1. In
    // the example, time 2.0 s clamps to key 50, local 20, and becomes local 19 with fraction 1.
    if (key == end)
    {
        fraction = 1.0f;
        local -= 1;
    }
    return {i, local, fraction};
}

// The output slot of a list entry, or -1 when the map does not resolve it.
struct SlotResolver
{
    uint32_t mapCount;
    const uint16_t* rigChannels;
    uint32_t length;
    int32_t operator()(uint16_t index) const
    {
        // Resolves in two stages: the list entry must lie within the map's table, and the rig
        // channel found there within the output buffer. Either failure gives -1, which the writers
        // test for.
        if (index >= mapCount)
            return -1;
        const uint16_t rig = rigChannels[index];
        return rig < length ? static_cast<int32_t>(rig) : -1;
    }
};

// Decodes the key pair (section row `i`, frame `local`) of every animated
// channel four at a time into steps: `next()` gives the step to fill,
// `filled()` takes it, in the order the channels are written. With
// `kAdvance` the steps hold the same section's pair at `local - 1`: their
// constants and second key stay, and only the key at `local + 1` is decoded.
template <bool kAdvance, typename Next, typename Filled>
void decodeKeyPairs(const AnimSourceNSA* source, uint32_t i, uint32_t local, const SlotResolver& slotOf,
                    Next&& next, Filled&& filled)
{
    const uint32_t g = source->m_numGroups;
    const uint32_t mapCount = slotOf.mapCount;
    const QuantisationRecordNSA& means = source->m_positionMeans;
    const QuantisationRecordNSA* posRecords = source->m_positionRecords.get();
    const QuantisationRecordNSA* attRecords = source->m_attitudeRecords.get();
    for (uint32_t j = 0; j < g; ++j)
    {
        const SectionNSA* section = source->m_sections[g * i + j].get();
        const uint32_t p = section->m_numPositionChannels;
        if (p)
        {
            // Skips the list's leading field; the channel indices start after it.
            const uint16_t* indices = source->m_animatedPositionLists[j].get() + 1;
            // Keys are stored frame by frame with p words per frame, so the second key of the same
            // channel lies p words on. With p = 6, local key 7 starts at word 42.
            const uint32_t* keys0 = section->m_positionKeys.get() + local * p;
            const uint32_t* keys1 = keys0 + p;
            const ChannelInfoNSA* infos = section->m_positionInfo.get();
            // Stops at the first group whose leading index lies beyond the map; later groups are
            // not visited, even if one of their indices would resolve.
            for (uint32_t groupStart = 0; groupStart < p && indices[groupStart] < mapCount; groupStart += 4)
            {
                StepNSA& step = next();
                PositionStepNSA& s = step.position;
                // Four channels per step, lane-wise in the one-channel order
                // of operations. Lanes past the count repeat the last channel
                // (its bytes lie inside the section) and are not stored.
                uint32_t ks[4];
                // With p = 6, the group starting at 4 reads channels 4, 5, 5, 5, and its last two
                // lanes get slot -1.
                for (int lane = 0; lane < 4; ++lane)
                    ks[lane] = std::min(groupStart + static_cast<uint32_t>(lane), p - 1u);
                auto unpack = [ks](const uint32_t* w, int c) {
                    return [w, c, ks](int lane) {
                        const uint32_t word = w[ks[lane]];
                        return static_cast<float>(c == 0   ? word >> 21
                                                  : c == 1 ? (word >> 10) & 0x7FFu
                                                           : word & 0x3FFu);
                    };
                };
                // Slots, base, scale and offset depend on the section and the map but not on the
                // key, so an advancing decode leaves them as they are.
                if constexpr (!kAdvance)
                {
                    step.isAttitude = 0;
                    for (int lane = 0; lane < 4; ++lane)
                        step.slots[lane] =
                            groupStart + static_cast<uint32_t>(lane) < p ? slotOf(indices[ks[lane]]) : -1;
                    for (int c = 0; c < 3; ++c)
                    {
                        auto record = [&](int lane) -> const QuantisationRecordNSA& {
                            return posRecords[infos[ks[lane]].m_record[c]];
                        };
                        const lanes_t mean =
                            gather([&](int lane) { return static_cast<float>(infos[ks[lane]].m_mean[c]); });
                        s.scale[c] = gather([&](int lane) { return record(lane).m_scale[c]; });
                        s.offset[c] = gather([&](int lane) { return record(lane).m_offset[c]; });
                        // Positions are quantised in two levels: the mean uses one record shared
                        // by the whole clip, and the keys use the records named per channel and
                        // component as an addition to that mean.
                        s.base[c] = mean * means.m_scale[c] + means.m_offset[c];
                        s.q0[c] = gather(unpack(keys0, c));
                    }
                }
                else
                {
                    // Must come before the loop below, which overwrites q1 with the new second
                    // key.
                    for (int c = 0; c < 3; ++c)
                        s.q0[c] = s.q1[c];
                }
                for (int c = 0; c < 3; ++c)
                {
                    s.q1[c] = gather(unpack(keys1, c));
                    s.delta[c] = s.q1[c] - s.q0[c];
                }
                filled(step);
            }
        }
        const uint32_t a = section->m_numAttitudeChannels;
        if (a)
        {
            const uint16_t* indices = source->m_animatedAttitudeLists[j].get() + 1;
            // Row length in 16-bit units, padding included: 3 channels take 18 bytes, padded to
            // 20, so the stride is 10.
            const uint32_t stride = roundUp4(6u * a) / 2u;
            const uint16_t* keys0 = section->m_attitudeKeys.get() + local * stride;
            const uint16_t* keys1 = keys0 + stride;
            const ChannelInfoNSA* infos = section->m_attitudeInfo.get();
            for (uint32_t groupStart = 0; groupStart < a && indices[groupStart] < mapCount; groupStart += 4)
            {
                StepNSA& step = next();
                AttitudeStepNSA& s = step.attitude;
                // Four channels per step: the mean quaternion once per
                // channel, the keys lane-wise.
                uint32_t ks[4];
                for (int lane = 0; lane < 4; ++lane)
                    ks[lane] = std::min(groupStart + static_cast<uint32_t>(lane), a - 1u);
                // Depends on the step's scale, offset and meanQuat, so it may run only once these
                // are filled or kept from an earlier decode.
                auto decodeKey = [&](const uint16_t* keys, lanes_t out[4]) {
                    lanes_t q[3];
                    for (int c = 0; c < 3; ++c)
                        q[c] = gather([&](int lane) { return static_cast<float>(keys[3 * ks[lane] + c]); });
                    lanes_t key[4];
                    quatFromTanQuarterAngle4(q[0] * s.scale[0] + s.offset[0], q[1] * s.scale[1] + s.offset[1],
                                             q[2] * s.scale[2] + s.offset[2], key);
                    // The mean is the left factor. Quaternion products do not commute, so swapping
                    // the factors would change the rotation.
                    multiply4(s.meanQuat, key, out);
                };
                lanes_t from[4];
                if constexpr (!kAdvance)
                {
                    step.isAttitude = 1;
                    for (int lane = 0; lane < 4; ++lane)
                        step.slots[lane] =
                            groupStart + static_cast<uint32_t>(lane) < a ? slotOf(indices[ks[lane]]) : -1;
                    lanes_t mean[3];
                    for (int c = 0; c < 3; ++c)
                    {
                        auto record = [&](int lane) -> const QuantisationRecordNSA& {
                            return attRecords[infos[ks[lane]].m_record[c]];
                        };
                        s.scale[c] = gather([&](int lane) { return record(lane).m_scale[c]; });
                        s.offset[c] = gather([&](int lane) { return record(lane).m_offset[c]; });
                        mean[c] = gather([&](int lane) { return static_cast<float>(infos[ks[lane]].m_mean[c]); });
                    }
                    // Maps a mean component of 0 to -1 and one of 255 to 1. Unlike position means,
                    // attitude means use this fixed range and no record.
                    constexpr float kMeanScale = 2.0f / 255.0f;
                    quatFromTanQuarterAngle4(mean[0] * kMeanScale - 1.0f, mean[1] * kMeanScale - 1.0f,
                                             mean[2] * kMeanScale - 1.0f, s.meanQuat);
                    decodeKey(keys0, from);
                }
                else
                {
                    // The old second key becomes the first one. It is copied before decodeKey
                    // replaces s.to.
                    for (int c = 0; c < 4; ++c)
                        from[c] = s.to[c];
                }
                decodeKey(keys1, s.to);
                // Does the part of the slerp that does not depend on the fraction, leaving
                // interpolateStep to apply the fraction. s.to itself must stay as decoded, because
                // the next advance reads it as its first key.
                lanes::prepareSlerpShorter4<false>(from, s.to, s.pair);
                filled(step);
            }
        }
    }
}

// Writes one step's four channels at `fraction` between its keys.
inline void interpolateStep(const StepNSA& step, float fraction, QMP::Vector3* positions, QMP::Quat* attitudes)
{
    // Selects the live union member; the position code below is not reached for an attitude step.
    if (step.isAttitude)
    {
        lanes_t result[4];
        lanes::applySlerpShorter4(step.attitude.pair, fraction, result);
        for (int lane = 0; lane < 4; ++lane)
            if (step.slots[lane] >= 0)
                attitudes[step.slots[lane]] =
                    QMP::Quat(result[0][lane], result[1][lane], result[2][lane], result[3][lane]);
        return;
    }
    const PositionStepNSA& s = step.position;
    lanes_t v[3];
    for (int c = 0; c < 3; ++c)
    {
        // Interpolates in quantised units and dequantises once. Scale and offset are linear, so
        // mathematically this equals blending two dequantised keys: q0 = 10 and q1 = 14 at
        // fraction 0.25 give 11.
        const lanes_t q = s.q0[c] + fraction * s.delta[c];
        v[c] = s.base[c] + (q * s.scale[c] + s.offset[c]);
    }
    // Lanes with slot -1 are padding or channels the map does not resolve, and are computed but
    // not stored.
    for (int lane = 0; lane < 4; ++lane)
        if (step.slots[lane] >= 0)
            positions[step.slots[lane]] = QMP::Vector3(v[0][lane], v[1][lane], v[2][lane], 0.0f);
}

void sampleNSA(const AnimSourceBase* base, float time, const RigToAnimMap* map, QMP::DataBuffer* outBuffer,
               PlaybackCacheNSA* cache)
{
    const AnimSourceNSA* source = asNSA(base);
    // This format reads the map as a table indexed by animation channel, not as the entry list
    // that the mba sampler searches.
    const RigToAnimTableMap* table = map->getTableMap();
    const uint32_t mapCount = table->m_numAnimChannels;
    const uint32_t length = outBuffer->getLength();
    const SlotResolver slotOf{mapCount, table->m_rigChannels.get(), length};
    auto* positions = static_cast<QMP::Vector3*>(outBuffer->getElementData(0));
    auto* attitudes = static_cast<QMP::Quat*>(outBuffer->getElementData(1));

    // Unchanging channels.
    const UnchangingRecordNSA* unchanging = source->m_unchanging.get();
    // Decodes the values that hold for the whole clip. Time plays no part here, and nothing from
    // this pass goes into the cache.
    auto decodeUnchanging = [&](const uint16_t* list, uint32_t count, const uint16_t* values, bool attitude) {
        if (count == 0)
            return;
        const uint16_t* indices = list + 1;
        const QuantisationRecordNSA& q =
            attitude ? unchanging->m_attitudeQuantisation : unchanging->m_positionQuantisation;
        for (uint32_t groupStart = 0; groupStart < count; groupStart += 4)
        {
            if (indices[groupStart] >= mapCount)
                break;
            // All four entries of the last group are handled, even past the count. A padding entry
            // therefore writes its slot too, unless the map fails to resolve its index.
            for (uint32_t k = groupStart; k < groupStart + 4; ++k)
            {
                const int32_t slot = slotOf(indices[k]);
                if (slot < 0)
                    continue;
                float v[3];
                for (int c = 0; c < 3; ++c)
                    v[c] = values[3 * k + c] * q.m_scale[c] + q.m_offset[c];
                if (attitude)
                    attitudes[slot] = quatFromTanQuarterAngle(v[0], v[1], v[2]);
                else
                    positions[slot] = QMP::Vector3(v[0], v[1], v[2], 0.0f);
            }
        }
    };
    decodeUnchanging(source->m_unchangingPositionList.get(), unchanging->m_numPositions,
                     unchanging->m_positionValues.get(), false);
    decodeUnchanging(source->m_unchangingAttitudeList.get(), unchanging->m_numAttitudes,
                     unchanging->m_attitudeValues.get(), true);

    // Runs after the unchanging channels, so if both lists resolve to one slot the animated value
    // remains.
    if (source->m_numSections != 0 && source->m_numGroups != 0)
    {
        const KeyPairNSA at = keyPairAt(source, time);
        // Without a cache, or with one too small for this clip, sampling still works through the
        // single-step path below. The step count is worked out only when the cache does not
        // already belong to the clip, since that walks all sections.
        if (cache && (cache->m_source == base || cache->m_capacity >= getPlaybackCacheStepsNSA(base)))
        {
            // A filled cache was sized for its clip; another clip is checked
            // once, when it takes the cache over.
            const bool sameChannels = cache->m_source == base && cache->m_map == map && cache->m_length == length;
            // Map and buffer length count as well as the clip, because output slots are stored in
            // the steps. If section and local key match too, decoding is skipped and just the new
            // fraction is applied. Clip and map are compared by address, not by content.
            if (!sameChannels || cache->m_section != at.section || cache->m_local != at.local)
            {
                auto* steps = static_cast<StepNSA*>(cache->m_steps);
                uint32_t count = 0;
                // next returns the slot at count and filled moves past it, so an advancing decode
                // meets the existing steps in the order in which they were first written.
                auto next = [&]() -> StepNSA& { return steps[count]; };
                auto filled = [&](StepNSA&) { ++count; };
                // Holds for a move such as local key 7 to 8 within one section. Entering another
                // section needs a full decode, since its channels have their own keys, means and
                // record choices. Jumps and backward play also decode both keys.
                if (sameChannels && cache->m_section == at.section && cache->m_local + 1u == at.local)
                {
                    // Playing forward onto the next key pair: its first key
                    // is the cached second one.
                    decodeKeyPairs<true>(source, at.section, at.local, slotOf, next, filled);
                }
                else
                {
                    cache->clear();
                    decodeKeyPairs<false>(source, at.section, at.local, slotOf, next, filled);
                }
                // The tags are written after decoding, so they describe what the steps now hold.
                cache->m_source = base;
                cache->m_map = map;
                cache->m_length = length;
                cache->m_section = at.section;
                cache->m_local = at.local;
                cache->m_numSteps = count;
            }
            const auto* steps = static_cast<const StepNSA*>(cache->m_steps);
            for (uint32_t s = 0; s < cache->m_numSteps; ++s)
                interpolateStep(steps[s], at.fraction, positions, attitudes);
        }
        else
        {
            // One step on the stack is enough: it is written to the output as soon as it is
            // filled, then reused for the next four channels.
            StepNSA step;
            decodeKeyPairs<false>(
                source, at.section, at.local, slotOf, [&]() -> StepNSA& { return step; },
                [&](const StepNSA& filled) { interpolateStep(filled, at.fraction, positions, attitudes); });
        }
    }

    completeSampledBuffer(outBuffer);
    // The used channels are the ones the map drives, whatever the clip stores.
    QMP::DataBuffer::BitArray* used = outBuffer->m_usedFlags.get();
    const UsedChannelBits* mapBits = map->m_usedChannels.get();
    // The two bit arrays may differ in length, so only the words they share are copied.
    const uint32_t words = std::min(used->wordCount, mapBits->m_wordCount);
    for (uint32_t w = 0; w < words; ++w)
        used->words()[w] = mapBits->words()[w];
    // Channel 0 counts as used even if the map does not drive it. The full flag is recomputed last
    // because the words were written directly.
    outBuffer->setChannelUsed(0);
    outBuffer->calculateFullFlag();
}

} // namespace

void sampleTransformsNSA(const AnimSourceBase* base, float time, const AnimRigDef*, const RigToAnimMap* map,
                         uint32_t, const uint16_t*, QMP::DataBuffer* outBuffer, QMP::MemoryAllocator*)
{
    // The output list is ignored: all channels the map drives are sampled, whichever outputs the
    // caller asked for.
    sampleNSA(base, time, map, outBuffer, nullptr);
}

void sampleTransformsCachedNSA(const AnimSourceBase* source, float time, const RigToAnimMap* map,
                               QMP::DataBuffer* outBuffer, PlaybackCacheNSA* cache)
{
    sampleNSA(source, time, map, outBuffer, cache);
}

// Finds the most steps any time section can need, adding position and attitude steps over its
// groups. A section whose one group has 6 position and 9 attitude channels needs 2 + 3 = 5.
// Decoding may use fewer when it stops early at the map's end, so this is an upper bound.
uint32_t getPlaybackCacheStepsNSA(const AnimSourceBase* base)
{
    const AnimSourceNSA* source = asNSA(base);
    const uint32_t n = source->m_numSections;
    const uint32_t g = source->m_numGroups;
    // A clip without animated channels needs no steps; a cache made for it has capacity 0.
    if (n == 0 || g == 0)
        return 0;
    uint32_t most = 0;
    for (uint32_t i = 0; i < n; ++i)
    {
        uint32_t steps = 0;
        for (uint32_t j = 0; j < g; ++j)
        {
            const SectionNSA* section = source->m_sections[g * i + j].get();
            steps += roundUp4(section->m_numPositionChannels) / 4u + roundUp4(section->m_numAttitudeChannels) / 4u;
        }
        most = std::max(most, steps);
    }
    return most;
}

PlaybackCacheNSA* createPlaybackCacheNSA(QMP::MemoryAllocator* allocator, const AnimSourceBase* source)
{
    const uint32_t steps = getPlaybackCacheStepsNSA(source);
    // Header and steps share one block. The 15 spare bytes leave room for moving the step array up
    // to a 16-byte boundary.
    const size_t bytes = sizeof(PlaybackCacheNSA) + 15u + static_cast<size_t>(steps) * kPlaybackCacheStepBytesNSA;
    void* block = allocator->allocate(bytes, 16);
    if (!block)
        return nullptr;
    auto* cache = static_cast<PlaybackCacheNSA*>(block);
    cache->clear();
    cache->m_length = 0;
    cache->m_local = 0;
    // sampleNSA compares this with a clip's need before it lets another clip take over the cache.
    cache->m_capacity = steps;
    cache->m_reserved = 0;
    const uintptr_t after = reinterpret_cast<uintptr_t>(cache + 1);
    // Rounds up to the next multiple of 16, the alignment StepNSA requires: an address of 1000
    // becomes 1008, and 1008 stays.
    cache->m_steps = reinterpret_cast<void*>((after + 15u) & ~uintptr_t(15));
    return cache;
}

void destroyPlaybackCacheNSA(QMP::MemoryAllocator* allocator, PlaybackCacheNSA* cache)
{
    // Null is accepted. The steps lie inside the same block and need no release of their own, and
    // the allocator must be the one that created the cache.
    if (cache)
        allocator->free(cache);
}

void sampleSingleTransformNSA(const AnimSourceBase*, float, uint16_t, const AnimRigDef*, const RigToAnimMap*,
                              QMP::Vector3*, QMP::Quat*, QMP::MemoryAllocator*)
{
}

// Picks a key pair as the channel sampler does, but over one key block for the whole trajectory,
// and then treats position and attitude separately, since either may be constant.
void sampleTrajectoryNSA(const TrajectorySourceBase* base, float time, QMP::Quat* outAttitude,
                         QMP::Vector3* outPosition)
{
    const auto* trajectory = static_cast<const TrajectorySourceNSA*>(base);
    const uint32_t k = trajectory->m_numKeys;
    float frame = time * trajectory->m_sampleFrequency;
    // Negative times and NaN both start at frame 0.
    if (!(frame > 0.0f))
        frame = 0.0f;
    uint32_t key0 = 0, key1 = 0;
    float fraction = 0.0f;
    // With fewer than two keys both indices stay 0 and the fraction 0, so a single key is blended
    // with itself.
    if (k >= 2)
    {
        // At or beyond the last key the final pair is used at fraction 1: with 5 keys, frame 4 or
        // later reads keys 3 and 4. This also keeps the conversion below within range.
        if (frame >= static_cast<float>(k - 1))
        {
            key0 = k - 2;
            fraction = 1.0f;
        }
        else
        {
            key0 = static_cast<uint32_t>(frame);
            fraction = frame - static_cast<float>(key0);
        }
        key1 = key0 + 1;
    }

    // m_position has two meanings. With keys, its first three values are offsets and the next
    // three scales; without keys, its first four values are the constant position itself.
    if (const uint32_t* words = trajectory->m_positionKeys.get())
    {
        float q0[3], q1[3];
        unpackPosition(words[key0], q0);
        unpackPosition(words[key1], q1);
        float v[3];
        for (int c = 0; c < 3; ++c)
        {
            const float a = trajectory->m_position[c] + trajectory->m_position[3 + c] * q0[c];
            const float b = trajectory->m_position[c] + trajectory->m_position[3 + c] * q1[c];
            v[c] = a + fraction * (b - a);
        }
        *outPosition = QMP::Vector3(v[0], v[1], v[2], 0.0f);
    }
    else
    {
        *outPosition = QMP::Vector3(trajectory->m_position[0], trajectory->m_position[1], trajectory->m_position[2],
                                    trajectory->m_position[3]);
    }

    // m_attitude is read in the same two ways: offsets and scales for the keys, or a complete
    // quaternion when there are none.
    if (const uint16_t* keys = trajectory->m_attitudeKeys.get())
    {
        auto decode = [&](uint32_t key) {
            float v[3];
            // Three 16-bit values per key, packed without padding between keys, so key 2 starts at
            // index 6.
            for (int c = 0; c < 3; ++c)
                v[c] = trajectory->m_attitude[c] + trajectory->m_attitude[3 + c] * keys[3 * key + c];
            return quatFromTanQuarterAngle(v[0], v[1], v[2]);
        };
        *outAttitude = fastSlerpShorter(decode(key0), decode(key1), fraction);
    }
    else
    {
        *outAttitude = QMP::Quat(trajectory->m_attitude[0], trajectory->m_attitude[1], trajectory->m_attitude[2],
                                 trajectory->m_attitude[3]);
    }
}

} // namespace KR
