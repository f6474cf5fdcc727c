#pragma once

// KR::AnimSourceBase: the header every clip format begins with, the table of
// six operations through which the runtime samples a clip without knowing its
// format, the root-motion (trajectory) source a clip may carry, and the
// keyframe channel shared by the "asa" and "mba" formats.
//
// A clip is one block of bytes that the host loads on request and that is used
// in place once located. Its 32-bit words at 0 (operation table) and at a
// trajectory's 4 (sampling function) cannot hold code addresses on a 64-bit
// machine: while located they hold the format identifier plus one, and the
// table or function is resolved from it on access (0 = not located). Every
// other reference inside a clip is a QMP::OffsetPtr.
//
// Header (offsets from the clip's start, little-endian): 0 operation table
// slot; 4 a header word that the source-animation attribute copies; 8 not
// read; 12 format identifier ("mba" 0, "asa" 1, "nsa" 2, "qsa" 3); 13 located
// flag (1 while located); 14-23 not read; 24 duration in seconds (f32); 28
// onwards the format's own header.
//
// Clips are located, sampled and dislocated on the thread that updates the
// networks; a located clip is read-only and may be shared by any number of
// networks.

#include "QMP/InPlaceLocator.h"
#include "QMP/OffsetPtr.h"
#include "QMP/Quat.h"
#include "QMP/Vector3.h"

#include <cstdint>
#include <type_traits>

namespace QMP {
class MemoryAllocator;
struct DataBuffer;
struct IDMappedStringTable;
} // namespace QMP

namespace KR {

struct AnimRigDef;
struct RigToAnimMap;
struct AnimSourceBase;
struct TrajectorySourceBase;

enum AnimFormatID : uint8_t
{
    ANIM_FORMAT_MBA = 0,
    ANIM_FORMAT_ASA = 1,
    ANIM_FORMAT_NSA = 2,
    ANIM_FORMAT_QSA = 3,
};
inline constexpr uint8_t kNumAnimFormatIDs = 4;

// sampleTransforms: fills `outBuffer` with every channel's transform at `time` (seconds,
// clip-local), or only the `outputCount` listed rig channels (0 = all). The
// buffer's length is the map's rig channel count; its padding channels and
// channel 0 come back as identities, and its used flags say which channels
// were written. `rig` and `allocator` are used only by formats that need them.
using SampleTransformsFn = void (*)(const AnimSourceBase* source, float time, const AnimRigDef* rig,
                                    const RigToAnimMap* map, uint32_t outputCount, const uint16_t* outputList,
                                    QMP::DataBuffer* outBuffer, QMP::MemoryAllocator* allocator);
// sampleSingleTransform: one rig channel's transform (no used flags).
using SampleSingleTransformFn = void (*)(const AnimSourceBase* source, float time, uint16_t rigChannel,
                                         const AnimRigDef* rig, const RigToAnimMap* map, QMP::Vector3* outPosition,
                                         QMP::Quat* outAttitude, QMP::MemoryAllocator* allocator);
using GetDurationFn = float (*)(const AnimSourceBase* source);
using GetNumChannelSetsFn = uint32_t (*)(const AnimSourceBase* source);
using GetTrajectorySourceFn = const TrajectorySourceBase* (*)(const AnimSourceBase* source);
using GetChannelNameTableFn = const QMP::IDMappedStringTable* (*)(const AnimSourceBase* source);

struct AnimFunctionTable
{
    SampleTransformsFn sampleTransforms;
    SampleSingleTransformFn sampleSingleTransform;
    GetDurationFn getDuration;
    GetNumChannelSetsFn getNumChannelSets;
    GetTrajectorySourceFn getTrajectorySource;
    GetChannelNameTableFn getChannelNameTable;
};

// The root-motion sampler: (trajectory, time, out attitude, out position).
using SampleTrajectoryFn = void (*)(const TrajectorySourceBase* trajectory, float time, QMP::Quat* outAttitude,
                                    QMP::Vector3* outPosition);

struct AnimSourceBase
{
    uint32_t m_functionTableSlot; // format identifier + 1 while located, else 0
    uint32_t m_headerWord;
    uint32_t m_reserved8;
    uint8_t m_formatID;
    uint8_t m_isLocated;
    uint8_t m_reserved14[10];
    float m_duration;

    bool isLocated() const { return m_isLocated != 0; }
    // The operation table of a located clip; null when it is not located.
    const AnimFunctionTable* getFunctionTable() const;
    // Dispatch through the table's sampleTransforms.
    void sampleTransforms(float time, const AnimRigDef* rig, const RigToAnimMap* map, uint32_t outputCount,
                          const uint16_t* outputList, QMP::DataBuffer* outBuffer,
                          QMP::MemoryAllocator* allocator) const;
    // Through the table's getTrajectorySource: the located trajectory source, or null.
    const TrajectorySourceBase* getTrajectorySource() const;

    // Used by each format's locate and dislocate.
    void markLocated() { m_isLocated = 1; m_functionTableSlot = static_cast<uint32_t>(m_formatID) + 1u; }
    void markDislocated() { m_isLocated = 0; m_functionTableSlot = 0; }
};

static_assert(sizeof(AnimSourceBase) == 28);

// The operation table of a format, or null for one this runtime does not know.
const AnimFunctionTable* getAnimFunctionTable(uint8_t formatID);

// Header shared by every trajectory source (offsets from its start): 0 not
// read; 4 sampler slot (format identifier + 1 while located); 8 a word the
// source-animation attribute copies; 12 not read; 16 sample frequency (f32).
struct TrajectorySourceBase
{
    uint32_t m_reserved0;
    uint32_t m_samplerSlot;
    uint32_t m_word8;
    uint32_t m_reserved12;
    float m_sampleFrequency;

    // The sampling function; null when not located.
    SampleTrajectoryFn getSampleFn() const;
    void sample(float time, QMP::Quat* outAttitude, QMP::Vector3* outPosition) const;
};

static_assert(sizeof(TrajectorySourceBase) == 20);

// Keyframe channel: key count, then the keys (16 bytes each: a Vector3 with its
// fourth float, or a Quat). 0 keys: the channel is constant (no key pointer).
template <typename T>
struct KeyframeChannel
{
    uint32_t m_numKeys;
    QMP::OffsetPtr<T> m_keys;
};
using PositionChannel = KeyframeChannel<QMP::Vector3>;
using AttitudeChannel = KeyframeChannel<QMP::Quat>;

// A channel pair: the attitude channel first, then the position channel.
struct ChannelPair
{
    AttitudeChannel m_attitude;
    PositionChannel m_position;
};
static_assert(sizeof(ChannelPair) == 16);

// A channel set's defaults: position, then attitude.
struct ChannelSetDefault
{
    QMP::Vector3 m_position;
    QMP::Quat m_attitude;
};
static_assert(sizeof(ChannelSetDefault) == 32);

// Frame, key and fraction of a time: key = the frame truncated, fraction below
// 1e-4 counts as 0. A negative or NaN time is frame 0.
void getKeyAndFraction(float time, float sampleFrequency, uint32_t& outKey, float& outFraction);

// Keyframe sampling at key k and fraction f. A count of 0 gives the default;
// a key at or past the last one gives the last key exactly. The attitude form
// uses the polynomial fast interpolation without shorter-arc correction: the
// writer stores consecutive keys in one hemisphere. Inline: called per joint
// and frame.

// The cases of keyframe sampling that need no blend: a channel without keys
// gives the default, and a key at or past the last one, or a fraction of 0,
// gives a key exactly. True when `out` is settled; otherwise keys `key` and
// `key + 1` are to be blended by `fraction`.
namespace detail {
template <typename T>
bool sampleWithoutBlend(const KeyframeChannel<T>& channel, uint32_t key, float fraction, const T& defaultValue,
                        T& out)
{
    const uint32_t count = channel.m_numKeys;
    if (count == 0)
    {
        out = defaultValue;
        return true;
    }
    if (key >= count - 1)
    {
        key = count - 1;
        fraction = 0.0f;
    }
    if (fraction == 0.0f)
    {
        out = channel.m_keys.get()[key];
        return true;
    }
    return false;
}
} // namespace detail

inline void samplePositionChannel(const PositionChannel& channel, uint32_t key, float fraction,
                                  const QMP::Vector3& defaultValue, QMP::Vector3& out)
{
    if (detail::sampleWithoutBlend(channel, key, fraction, defaultValue, out))
        return;
    const QMP::Vector3* keys = channel.m_keys.get();
    const QMP::Vector3& a = keys[key];
    const QMP::Vector3& b = keys[key + 1];
    out.x = a.x + fraction * (b.x - a.x);
    out.y = a.y + fraction * (b.y - a.y);
    out.z = a.z + fraction * (b.z - a.z);
}

inline void sampleAttitudeChannel(const AttitudeChannel& channel, uint32_t key, float fraction,
                                  const QMP::Quat& defaultValue, QMP::Quat& out)
{
    if (detail::sampleWithoutBlend(channel, key, fraction, defaultValue, out))
        return;
    const QMP::Quat* keys = channel.m_keys.get();
    out = QMP::Quat::fastInterpolate(keys[key], keys[key + 1], fraction);
}

// The last step of every sampleTransforms: channel 0 and the padding channels
// (length up to the next multiple of 4) become identities, channel 0 is marked
// used and the full flag is recomputed.
void completeSampledBuffer(QMP::DataBuffer* buffer);

// The byte offset of the first 16-byte boundary at or after `value`.
inline constexpr uint32_t align16(uint32_t value)
{
    return (value + 15u) & ~15u;
}

} // namespace KR

namespace KR {

// The bounds every clip locate works within, with the steps the keyframe
// formats add to the shared in-place discipline (QMP/InPlaceLocator.h).
class ClipLocator : public QMP::InPlaceLocator
{
public:
    ClipLocator(AnimSourceBase* source, uint32_t size, const char* formatName)
        : InPlaceLocator(source, size, "Clip", formatName), m_formatName(formatName)
    {
    }

    const char* formatName() const { return m_formatName; }
    // Places a keyframe channel's keys at the next 16-byte boundary at or after
    // `cursor` (an offset from the clip's start), claims them and advances
    // `cursor` past them; a channel without keys gets no pointer. False when
    // they pass `limit` or other parts, or the pointer is not stored as 0.
    template <typename T>
    bool placeKeys(KeyframeChannel<T>& channel, uint32_t& cursor, uint32_t limit)
    {
        // The key pointer is derived and stored 0.
        if (channel.m_keys.raw() != 0)
            return false;
        if (channel.m_numKeys == 0)
            return true;
        const uint32_t at = align16(cursor);
        if (at > limit || channel.m_numKeys > (limit - at) / 16u || !claim(at, 16ull * channel.m_numKeys))
            return false;
        channel.m_keys.set(reinterpret_cast<T*>(base() + at));
        cursor = at + 16u * channel.m_numKeys;
        return true;
    }

private:
    const char* m_formatName;
};

} // namespace KR
