#pragma once

// KR::AnimToPhysicsMap: the pairing of physics rig parts with animation rig
// channels for one anim set, stored in the network definition as attribute
// type 47 and used in place.
//
// Attribute layout: header, then at 16 the offset of the map record from the
// attribute's start. Map record: 0 offset of the part-to-channel table (i32
// channel per part), 4 its count (the rig's part count), 8 offset of the
// channel-to-part table (i32 part per channel, -1 for none), 12 its count
// (the animation rig's channel count), 16 offset of an embedded float-array
// attribute (per-channel physics weights); the three offsets count from the
// map record. Locate checks every offset, count and index and that the
// tables, the map record and the embedded attribute do not overlap before it
// changes anything; dislocate restores the stored bytes.

#include "KR/AttribData.h"
#include "KR/AttribDataTypes.h"
#include "QMP/OffsetPtr.h"

#include <cstdint>

namespace KR {

inline constexpr uint16_t ATTRIB_TYPE_PHYSICS_RIG = 43;
inline constexpr uint16_t ATTRIB_TYPE_PHYSICS_RIG_DEF = 44;
inline constexpr uint16_t ATTRIB_TYPE_ANIM_TO_PHYSICS_MAP = 47;
inline constexpr uint16_t ATTRIB_TYPE_TRAJECTORY_OVERRIDE_DEF = 68;

struct AnimToPhysicsMap
{
    QMP::OffsetPtr<int32_t> m_partToChannel; // 0
    uint32_t m_numParts;                     // 4
    QMP::OffsetPtr<int32_t> m_channelToPart; // 8
    uint32_t m_numChannels;                  // 12
    QMP::OffsetPtr<AttribDataArray> m_weights; // 16: a float-array attribute

    static constexpr uint32_t kSize = 20;

    // The channel of a part; -1 outside the table.
    int32_t getAnimIndexFromPhysicsIndex(int32_t part) const
    {
        return part < 0 || uint32_t(part) >= m_numParts ? -1 : m_partToChannel[uint32_t(part)];
    }
    // The part of a channel; -1 outside the table or for a channel without one.
    int32_t getPhysicsIndexFromAnimIndex(int32_t channel) const
    {
        return channel < 0 || uint32_t(channel) >= m_numChannels ? -1 : m_channelToPart[uint32_t(channel)];
    }
    uint32_t getNumParts() const { return m_numParts; }
    uint32_t getNumChannels() const { return m_numChannels; }
    const AttribDataArray* getWeights() const { return m_weights.get(); }
};
static_assert(sizeof(AnimToPhysicsMap) == AnimToPhysicsMap::kSize);

struct AttribDataAnimToPhysicsMap : AttribData
{
    QMP::OffsetPtr<AnimToPhysicsMap> m_map; // 16

    AnimToPhysicsMap* getMap() const { return m_map.get(); }

    static bool locate(AttribData* attrib, uint32_t size);
    static void dislocate(AttribData* attrib);
};

} // namespace KR
