#include "KR/RigToAnimMap.h"

#include "QMP/InPlaceLocator.h"
#include "QMP/Log.h"

#include <cstring>

namespace KR {

bool RigToAnimMap::locate(uint32_t size)
{
    auto refuse = [](const char* what) {
        QMP::getLog().outputError("Rig-to-animation map refused: %s.\n", what);
        return false;
    };
    if (size < sizeof(RigToAnimMap))
        return refuse("smaller than its header");
    if (m_mapType != kTypeEntryList && m_mapType != kTypeTable)
        return refuse("unknown map type");
    const uint8_t* base = reinterpret_cast<const uint8_t*>(this);

    // Check everything on the stored offsets first; write nothing before.
    const uint32_t bitsOffset = m_usedChannels.raw();
    if (bitsOffset == 0 || !QMP::offsetInside(bitsOffset, sizeof(UsedChannelBits), size) || (bitsOffset & 3u))
        return refuse("used-channel bits outside the asset");
    UsedChannelBits bits;
    std::memcpy(&bits, base + bitsOffset, sizeof(bits));
    if (bits.m_bitCount == 0 || bits.m_bitCount > 0xFFFFu || bits.m_wordCount != (bits.m_bitCount + 31u) / 32u ||
        !QMP::offsetInside(bitsOffset + 8u, 4u * bits.m_wordCount, size))
        return refuse("used-channel bits inconsistent");

    const uint32_t dataOffset = m_mapData.raw();
    if (dataOffset == 0 || (dataOffset & 3u) || !QMP::offsetInside(dataOffset, 12u, size))
        return refuse("map data outside the asset");
    const uint8_t* data = base + dataOffset;
    uint32_t arrayOffset;
    uint32_t count;
    if (m_mapType == kTypeEntryList)
    {
        std::memcpy(&count, data, 4);
        std::memcpy(&arrayOffset, data + 4, 4);
    }
    else
    {
        uint16_t count16;
        std::memcpy(&count16, data, 2);
        count = count16;
        std::memcpy(&arrayOffset, data + 8, 4);
    }
    const uint32_t entryBytes = m_mapType == kTypeEntryList ? 4u : 2u;
    if (count > 0xFFFFu || (count && (arrayOffset == 0 || (arrayOffset & 1u))) ||
        (count && (uint64_t(dataOffset) + arrayOffset > size ||
                   !QMP::offsetInside(dataOffset + arrayOffset, entryBytes * count, size))))
        return refuse("map entries outside the asset");
    const uint8_t* array = data + arrayOffset;
    uint32_t previousRig = 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        uint16_t rig;
        std::memcpy(&rig, array + entryBytes * i, 2);
        if (rig >= bits.m_bitCount)
            return refuse("an entry names a rig channel outside the rig");
        if (m_mapType == kTypeEntryList)
        {
            if (i && rig <= previousRig)
                return refuse("entries not in rising rig channel order");
            previousRig = rig;
        }
    }

    // Then claim each part (none may share a byte with another or with the
    // header) and convert.
    QMP::InPlaceLocator locator(this, size, "Rig-to-animation map");
    if (!locator.ready())
        return false;
    locator.claim(uint64_t{0}, sizeof(RigToAnimMap));
    if (!locator.locateClaimed(m_usedChannels, this, 8ull + 4ull * bits.m_wordCount, false))
        return locator.refuse("used-channel bits over another part of the map");
    if (m_mapType == kTypeEntryList)
    {
        if (!locator.locateClaimed(m_mapData, this, sizeof(RigToAnimEntryMap), false))
            return locator.refuse("map data over another part of the map");
        auto* map = static_cast<RigToAnimEntryMap*>(m_mapData.get());
        if (!locator.locateClaimed(map->m_entries, map, entryBytes * count, true))
            return locator.refuse("map entries over another part of the map");
    }
    else
    {
        if (!locator.locateClaimed(m_mapData, this, sizeof(RigToAnimTableMap), false))
            return locator.refuse("map data over another part of the map");
        auto* map = static_cast<RigToAnimTableMap*>(m_mapData.get());
        if (!locator.locateClaimed(map->m_rigChannels, map, entryBytes * count, true))
            return locator.refuse("map entries over another part of the map");
    }
    locator.accept();
    return true;
}

void RigToAnimMap::dislocate()
{
    if (m_mapType == kTypeEntryList)
    {
        auto* map = static_cast<RigToAnimEntryMap*>(m_mapData.get());
        map->m_entries.dislocate(map);
    }
    else
    {
        auto* map = static_cast<RigToAnimTableMap*>(m_mapData.get());
        map->m_rigChannels.dislocate(map);
    }
    m_mapData.dislocate(this);
    m_usedChannels.dislocate(this);
}

bool findMapEntryForKey(const RigToAnimEntryMap* map, uint16_t key, uint32_t* outIndex)
{
    const uint32_t count = map->m_numEntries;
    if (count == 0)
        return false;
    const RigToAnimEntry* entries = map->m_entries.get();
    int64_t i = key < count ? key : count - 1;
    if (entries[i].m_rigChannel == key)
    {
        *outIndex = static_cast<uint32_t>(i);
        return true;
    }
    if (entries[i].m_rigChannel < key)
    {
        for (++i; i < static_cast<int64_t>(count); ++i)
        {
            if (entries[i].m_rigChannel == key)
            {
                *outIndex = static_cast<uint32_t>(i);
                return true;
            }
            if (entries[i].m_rigChannel > key)
                return false;
        }
        return false;
    }
    for (--i; i >= 0; --i)
    {
        if (entries[i].m_rigChannel == key)
        {
            *outIndex = static_cast<uint32_t>(i);
            return true;
        }
        if (entries[i].m_rigChannel < key)
            return false;
    }
    return false;
}

bool locateRigToAnimMapAsset(uint32_t, void* asset, uint32_t size)
{
    return static_cast<RigToAnimMap*>(asset)->locate(size);
}

} // namespace KR
