#pragma once

// KR::RigToAnimMap: which animation channel of a clip drives which rig channel
// (asset type 2), used in place.
//
// Stored layout (offsets from the record that holds them):
//   0 map type (0 entry list, used with "asa" and "mba" clips; 1 table, used
//     with "nsa" and "qsa" clips); 4 offset of the used-channel bit array
//     {u32 bit count = the rig's channel count, u32 word count, the words;
//     channel c is bit 31 - (c mod 32) of word c / 32}; 8 and 12 not read;
//   16 offset of the map data.
// Entry list: 0 entry count (u32); 4 offset of the entries {u16 rig channel,
//   u16 animation channel}, in rising rig channel order.
// Table: 0 the number of animation channels the rig uses (u16); 2 not read;
//   4 not read; 8 offset of that many u16 rig channel indices, one per
//   animation channel.

#include "QMP/OffsetPtr.h"

#include <cstdint>

namespace KR {

inline constexpr uint32_t kAssetTypeRigToAnimMap = 2;

struct RigToAnimEntry
{
    uint16_t m_rigChannel;
    uint16_t m_animChannel;
};

struct RigToAnimEntryMap
{
    uint32_t m_numEntries;
    QMP::OffsetPtr<RigToAnimEntry> m_entries;
};

struct RigToAnimTableMap
{
    uint16_t m_numAnimChannels;
    uint16_t m_reserved2;
    uint32_t m_reserved4;
    QMP::OffsetPtr<uint16_t> m_rigChannels;
};

struct UsedChannelBits
{
    uint32_t m_bitCount;
    uint32_t m_wordCount;
    const uint32_t* words() const { return reinterpret_cast<const uint32_t*>(this + 1); }
};

struct RigToAnimMap
{
    static constexpr uint32_t kTypeEntryList = 0;
    static constexpr uint32_t kTypeTable = 1;

    uint32_t m_mapType;
    QMP::OffsetPtr<UsedChannelBits> m_usedChannels;
    uint32_t m_reserved8;
    uint32_t m_reserved12;
    QMP::OffsetPtr<void> m_mapData;

    // The rig channel count (the used-channel bit count).
    uint32_t getNumRigChannels() const { return m_usedChannels->m_bitCount; }
    const RigToAnimEntryMap* getEntryMap() const { return static_cast<const RigToAnimEntryMap*>(m_mapData.get()); }
    const RigToAnimTableMap* getTableMap() const { return static_cast<const RigToAnimTableMap*>(m_mapData.get()); }

    // Checks every offset and count against the asset's `size` (every rig
    // channel an entry or table names must be below the bit count), then
    // locates. False, logged, bytes unchanged, on any fault.
    bool locate(uint32_t size);
    void dislocate();
};

static_assert(sizeof(RigToAnimMap) == 20);

// The exact-key lookup in an entry list: starts at entry min(key, count - 1)
// and steps up or down towards the key. True with the index when found.
bool findMapEntryForKey(const RigToAnimEntryMap* map, uint16_t key, uint32_t* outIndex);

// The manager's locator for asset type 2.
bool locateRigToAnimMapAsset(uint32_t assetType, void* asset, uint32_t size);

} // namespace KR
