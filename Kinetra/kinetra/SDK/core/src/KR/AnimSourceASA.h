#pragma once

// KR::AnimSourceASA: the "asa" clip format (format identifier 1): keyframes at
// full precision, split into time sections, each section split into groups of
// consecutive channels. Channels that do not move store no keys and use their
// channel set's default.
//
// Layout (offsets from the clip's start; every part at the next 16-byte
// boundary after the previous one): the common header (AnimSource.h); 28
// sample frequency (f32); 32 section count n (at least 1); 36 section pointer
// array and 40 section information (derived by locate, stored 0); 44 channel
// set count m; 48 channel set defaults (derived, stored 0); 52 trajectory (0:
// none; stored as its offset); 56 channel name table offset (0: none); 60 end.
// Then: n section information entries {first frame, size in bytes, a word not
// read} with rising first frames, the first 0; n section pointer slots; m
// channel set defaults; the sections, section i + 1 at the next 16-byte
// boundary at or after section i's start plus its size; the trajectory.
//
// Section: 0 group count g; 4 a size handed to the section-access step; 8
// group pointer array (derived: section + 16); the groups, the first at the
// next 16-byte boundary after the g pointer slots, each following one at the
// next boundary at or after the previous start plus its size.
// Group: 0 size in bytes (start to end of its key data); 4 not read; 8 channel
// count c; 12 first channel (an index into the rig-to-animation map's entry
// list); 16 channel pair array (derived: group + 32); at 32 the c channel
// pairs, then for each channel its attitude keys and then its position keys,
// each at the next 16-byte boundary. A section's channels hold the keys of
// frames first frame .. next section's first frame (inclusive), the last
// section's up to the clip's last frame.
//
// Trajectory ("asa" and "mba"): the common trajectory header; 32 default
// position; 48 default attitude; 64 attitude channel; 72 position channel; at
// 80 the attitude keys then the position keys, each at the next 16-byte
// boundary, over the whole clip.

#include "KR/AnimSource.h"
#include "KR/PlaybackCacheKeyframe.h"

namespace KR {

struct AnimSectionInfoASA
{
    uint32_t m_startFrame;
    uint32_t m_sectionSize;
    uint32_t m_reserved;
};
static_assert(sizeof(AnimSectionInfoASA) == 12);

struct AnimChannelGroupASA
{
    uint32_t m_size;
    uint32_t m_reserved4;
    uint32_t m_numChannels;
    uint32_t m_firstChannel;
    QMP::OffsetPtr<ChannelPair> m_channels;
    uint32_t m_reserved20[3];
};
static_assert(sizeof(AnimChannelGroupASA) == 32);

struct AnimSectionASA
{
    uint32_t m_numGroups;
    uint32_t m_accessSize;
    QMP::OffsetPtr<QMP::OffsetPtr<AnimChannelGroupASA>> m_groups;
};
static_assert(sizeof(AnimSectionASA) == 12);

struct TrajectorySourceASA : TrajectorySourceBase
{
    uint32_t m_reserved20[3];
    QMP::Vector3 m_defaultPosition;
    QMP::Quat m_defaultAttitude;
    AttitudeChannel m_attitude;
    PositionChannel m_position;
};
static_assert(sizeof(TrajectorySourceASA) == 80);

struct AnimSourceASA : AnimSourceBase
{
    float m_sampleFrequency;
    uint32_t m_numSections;
    QMP::OffsetPtr<QMP::OffsetPtr<AnimSectionASA>> m_sections;
    QMP::OffsetPtr<AnimSectionInfoASA> m_sectionInfo;
    uint32_t m_numChannelSets;
    QMP::OffsetPtr<ChannelSetDefault> m_channelSetDefaults;
    QMP::OffsetPtr<TrajectorySourceASA> m_trajectory;
    QMP::OffsetPtr<QMP::IDMappedStringTable> m_channelNames;

    static float getDuration(const AnimSourceBase* source);
    static uint32_t getNumChannelSets(const AnimSourceBase* source);
    static const TrajectorySourceBase* getTrajectorySourceData(const AnimSourceBase* source);
    static const QMP::IDMappedStringTable* getChannelNameTable(const AnimSourceBase* source);
};
static_assert(sizeof(AnimSourceASA) == 60);

extern const AnimFunctionTable kAnimFunctionTableASA;

// Checks every count, size and offset against the clip's `size`, then locates
// in place. False (logged, bytes unchanged) on any fault.
bool locateAnimSourceASA(AnimSourceBase* source, uint32_t size);
void dislocateAnimSourceASA(AnimSourceBase* source);

void sampleTransformsASA(const AnimSourceBase* source, float time, const AnimRigDef* rig, const RigToAnimMap* map,
                         uint32_t outputCount, const uint16_t* outputList, QMP::DataBuffer* outBuffer,
                         QMP::MemoryAllocator* allocator);
void sampleSingleTransformASA(const AnimSourceBase* source, float time, uint16_t rigChannel, const AnimRigDef* rig,
                              const RigToAnimMap* map, QMP::Vector3* outPosition, QMP::Quat* outAttitude,
                              QMP::MemoryAllocator* allocator);

// sampleTransformsASA of every mapped channel through a playback cache (null:
// uncached); the steps the cache needs: the most channels any section holds.
void sampleTransformsCachedASA(const AnimSourceBase* source, float time, const RigToAnimMap* map,
                               QMP::DataBuffer* outBuffer, PlaybackCacheKeyframe* cache);
uint32_t getPlaybackCacheStepsASA(const AnimSourceBase* source);

// The "asa"/"mba" trajectory: locate walks its keys from offset 80 (within
// `limit`, an offset from the clip's start) and stores its sampler slot.
bool locateTrajectorySourceASA(ClipLocator& locator, TrajectorySourceASA* trajectory, uint8_t formatID,
                               uint32_t& ioCursor);
void dislocateTrajectorySourceASA(TrajectorySourceASA* trajectory);
void sampleTrajectoryASA(const TrajectorySourceBase* trajectory, float time, QMP::Quat* outAttitude,
                         QMP::Vector3* outPosition);

// The section holding key index `key` among `count` sections: the last whose
// first frame is at most the key (section 0 when none of 1 .. count - 1 is).
template <typename Info>
uint32_t findSectionForKey(const Info* info, uint32_t count, uint32_t key)
{
    for (uint32_t i = count - 1; i > 0; --i)
        if (info[i].m_startFrame <= key)
            return i;
    return 0;
}

} // namespace KR
