#pragma once

// KR::AnimSourceMBA: the "mba" clip format (format identifier 0), the basic
// keyframe format: full-precision keys per animated channel, split into time
// sections, one flat channel list per section.
//
// The header is the "asa" header field for field (AnimSourceASA.h). Section
// information entries are 8 bytes {first frame, size in bytes}; the size is
// handed to the section-access step only: sections are placed by walking
// their contents. Order of the parts, each at the next 16-byte boundary:
// section information, section pointer slots, channel set defaults, the
// sections, the trajectory (the "asa" trajectory layout).
// Section: 0 channel count c; 4 channel pair array (derived: section + 16); at
// 16 the c channel pairs, then per channel its attitude keys and its position
// keys, each at the next 16-byte boundary. Section channel j is animation
// channel j: a map entry (rig r, animation a) takes channel a with default a
// into output slot r.

#include "KR/AnimSourceASA.h"

namespace KR {

struct AnimSectionInfoMBA
{
    uint32_t m_startFrame;
    uint32_t m_sectionSize;
};
static_assert(sizeof(AnimSectionInfoMBA) == 8);

struct AnimSectionMBA
{
    uint32_t m_numChannels;
    QMP::OffsetPtr<ChannelPair> m_channels;
    uint32_t m_reserved8[2];
};
static_assert(sizeof(AnimSectionMBA) == 16);

struct AnimSourceMBA : AnimSourceBase
{
    float m_sampleFrequency;
    uint32_t m_numSections;
    QMP::OffsetPtr<QMP::OffsetPtr<AnimSectionMBA>> m_sections;
    QMP::OffsetPtr<AnimSectionInfoMBA> m_sectionInfo;
    uint32_t m_numChannelSets;
    QMP::OffsetPtr<ChannelSetDefault> m_channelSetDefaults;
    QMP::OffsetPtr<TrajectorySourceASA> m_trajectory;
    QMP::OffsetPtr<QMP::IDMappedStringTable> m_channelNames;

    static uint32_t getNumChannelSets(const AnimSourceBase* source);
    static const TrajectorySourceBase* getTrajectorySourceData(const AnimSourceBase* source);
    static const QMP::IDMappedStringTable* getChannelNameTable(const AnimSourceBase* source);
};
static_assert(sizeof(AnimSourceMBA) == 60);

extern const AnimFunctionTable kAnimFunctionTableMBA;

bool locateAnimSourceMBA(AnimSourceBase* source, uint32_t size);
void dislocateAnimSourceMBA(AnimSourceBase* source);

void sampleTransformsMBA(const AnimSourceBase* source, float time, const AnimRigDef* rig, const RigToAnimMap* map,
                         uint32_t outputCount, const uint16_t* outputList, QMP::DataBuffer* outBuffer,
                         QMP::MemoryAllocator* allocator);
void sampleSingleTransformMBA(const AnimSourceBase* source, float time, uint16_t rigChannel, const AnimRigDef* rig,
                              const RigToAnimMap* map, QMP::Vector3* outPosition, QMP::Quat* outAttitude,
                              QMP::MemoryAllocator* allocator);

// sampleTransformsMBA of every mapped channel through a playback cache (null:
// uncached); the steps the cache needs: the map's entries.
void sampleTransformsCachedMBA(const AnimSourceBase* source, float time, const RigToAnimMap* map,
                               QMP::DataBuffer* outBuffer, PlaybackCacheKeyframe* cache);
uint32_t getPlaybackCacheStepsMBA(const RigToAnimMap* map);

} // namespace KR
