#pragma once

// KR::AnimSourceQSA: the "qsa" clip format (format identifier 3), the most
// compact of the four. Every channel is put in one of six categories and
// stored in the cheapest form that fits: constant positions and rotations
// (16 bits a component, in the constant block), per-frame ("sampled")
// positions and rotations, and cubic-spline positions and rotations over
// knots, both bit-packed with per-channel widths. The clip is cut into time
// sections that each carry their own quantisation data (KR/QSASection.h).
//
// Header (92 bytes; offsets from the clip's start; "offset" fields count from
// the clip's start while stored):
//   0-27 common header (duration at 24); 28 frames per second (f32);
//   32 channel set count; 36 section count; 40 fill-defaults flag (bit 0);
//   41 character-space rotations flag (bit 0: animated rotations are stored
//   accumulated down the hierarchy); 42 identity-defaults flag (bit 0: the
//   defaults are identities, else the rig's bind pose); 43-47 not read;
//   48-68 offsets of the six channel lists (constant positions, constant
//   rotations, sampled positions, sampled rotations, spline positions, spline
//   rotations); 72 offset of the section infos; 76 offset of the constant
//   block; 80 offset of the table of section offsets; 84 trajectory offset
//   (0 none); 88 channel name table offset (0 none).
//
// A channel list's leading word is its channel count; constant lists must
// match the constant block's counts and the others every section's counts.

#include "KR/AnimSource.h"
#include "KR/QSASection.h"

namespace KR {

struct TrajectorySourceQSA;
struct QSASampleContext;

struct AnimSourceQSA : AnimSourceBase
{
    float m_sampleFrequency;
    uint32_t m_numChannelSets;
    uint32_t m_numSections;
    uint8_t m_fillDefaults;
    uint8_t m_characterSpaceRotations;
    uint8_t m_identityDefaults;
    uint8_t m_reserved43[5];
    QMP::OffsetPtr<QSAChannelList> m_constantPosList;
    QMP::OffsetPtr<QSAChannelList> m_constantRotList;
    QMP::OffsetPtr<QSAChannelList> m_sampledPosList;
    QMP::OffsetPtr<QSAChannelList> m_sampledRotList;
    QMP::OffsetPtr<QSAChannelList> m_splinePosList;
    QMP::OffsetPtr<QSAChannelList> m_splineRotList;
    QMP::OffsetPtr<QSASectionInfo> m_sectionInfos;
    QMP::OffsetPtr<QSAConstantBlock> m_constantBlock;
    QMP::OffsetPtr<QMP::OffsetPtr<QSASection>> m_sections;
    QMP::OffsetPtr<TrajectorySourceQSA> m_trajectorySource;
    QMP::OffsetPtr<QMP::IDMappedStringTable> m_channelNameTable;

    // The operation table's entries.
    static void sampleTransforms(const AnimSourceBase* source, float time, const AnimRigDef* rig,
                                 const RigToAnimMap* map, uint32_t outputCount, const uint16_t* outputList,
                                 QMP::DataBuffer* outBuffer, QMP::MemoryAllocator* allocator);
    // The same with a sampling context the caller made for at least the map's
    // rig channels (QSASampleContext::init), so sampling allocates nothing.
    static void sampleTransformsInContext(const AnimSourceBase* source, float time, const AnimRigDef* rig,
                                          const RigToAnimMap* map, QMP::DataBuffer* outBuffer,
                                          QSASampleContext* context);
    // Writes nothing: a "qsa" clip decodes whole poses only.
    static void sampleSingleTransform(const AnimSourceBase* source, float time, uint16_t rigChannel,
                                      const AnimRigDef* rig, const RigToAnimMap* map, QMP::Vector3* outPosition,
                                      QMP::Quat* outAttitude, QMP::MemoryAllocator* allocator);
    static float getDuration(const AnimSourceBase* source);
    static uint32_t getNumChannelSets(const AnimSourceBase* source);
    static const TrajectorySourceBase* getTrajectoryChannelData(const AnimSourceBase* source);
    static const QMP::IDMappedStringTable* getChannelNameTable(const AnimSourceBase* source);

    // Turns the character-space rotations of `output` back into parent-relative
    // ones (the animated channels, those whose context flag is 0, above the
    // reference channel).
    static void convertToLocalRotations(const AnimSourceQSA* source, const AnimRigDef* rig,
                                        const QSASampleContext* context, QMP::DataBuffer* output);
};
static_assert(sizeof(AnimSourceQSA) == 92);

// The playback cache of one sampling instance of a "qsa" clip: every animated
// group's decoded values of one section (the sampled channels' frame pair,
// the spline channels' knots and tangents of one knot interval), keyed by
// section, frame pair and knot interval, so that frames within the same pair
// or interval only interpolate. It belongs to whoever samples (a node's
// instance), never to the shared located clip. A cache made for one clip or
// map refills itself for another; results are those of the uncached path bit
// for bit, and sampling any time in any order stays correct. A clip
// dislocated and located again, or another clip located at the same address,
// needs clear(): the cache knows its clip by address.
struct PlaybackCacheQSA
{
    const AnimSourceBase* m_source;
    const RigToAnimMap* m_map;
    const QSASection* m_section; // section of the cached groups, null when empty
    uint32_t m_frame;            // frame pair of the sampled groups, kNone when not held
    uint32_t m_knot;             // knot interval of the spline groups, kNone when not held
    uint32_t m_capacity[QSASection::kNumCachedCategories]; // groups each category's storage holds
    void* m_steps[QSASection::kNumCachedCategories];

    static constexpr uint32_t kNone = 0xFFFFFFFFu;
    // Forgets the cached groups (the storage stays).
    void clear()
    {
        m_source = nullptr;
        m_map = nullptr;
        m_section = nullptr;
        m_frame = kNone;
        m_knot = kNone;
    }
};

// A cache sized for `source`'s channel lists from `allocator` (one block), or
// null when the allocator gives nothing. Empty until the first sample.
PlaybackCacheQSA* createPlaybackCacheQSA(QMP::MemoryAllocator* allocator, const AnimSourceBase* source);
void destroyPlaybackCacheQSA(QMP::MemoryAllocator* allocator, PlaybackCacheQSA* cache);
// True when `cache` holds enough groups for every list of `source`.
bool playbackCacheFitsQSA(const PlaybackCacheQSA* cache, const AnimSourceBase* source);
// AnimSourceQSA::sampleTransformsInContext through `cache` (null: uncached).
// A cache too small for the clip samples uncached and stays empty.
void sampleTransformsCachedQSA(const AnimSourceBase* source, float time, const AnimRigDef* rig,
                               const RigToAnimMap* map, QMP::DataBuffer* outBuffer, QSASampleContext* context,
                               PlaybackCacheQSA* cache);

extern const AnimFunctionTable kAnimFunctionTableQSA;

// Checks every offset, count, bit width and range index against the clip's
// `size`, and every quantisation number against kQSAMaxMagnitude, and locates
// in place; false (logged, every byte as it was) on any fault.
bool locateAnimSourceQSA(AnimSourceBase* source, uint32_t size);
void dislocateAnimSourceQSA(AnimSourceBase* source);

} // namespace KR
