#include "QMP/IDMappedStringTable.h"

#include <cstring>

namespace QMP {

bool IDMappedStringTable::locate(uint32_t available)
{
    if (available < sizeof(IDMappedStringTable))
        return false;
    const uint64_t arrayBytes = 4ull * m_numEntries;
    if (arrayBytes > available)
        return false;
    const uint32_t idsOffset = m_ids.raw();
    const uint32_t stringOffsetsOffset = m_stringOffsets.raw();
    const uint32_t dataOffset = m_data.raw();
    if (m_numEntries != 0 && (idsOffset == 0 || stringOffsetsOffset == 0 || dataOffset == 0))
        return false;
    if (!offsetInside(idsOffset, static_cast<uint32_t>(arrayBytes), available) ||
        !offsetInside(stringOffsetsOffset, static_cast<uint32_t>(arrayBytes), available) ||
        !offsetInside(dataOffset, 0, available))
        return false;
    // Each string starts inside the data and ends before the table's end.
    const char* base = reinterpret_cast<const char*>(this);
    const uint32_t* stringOffsets = reinterpret_cast<const uint32_t*>(base + stringOffsetsOffset);
    const uint32_t dataBytes = available - dataOffset;
    for (uint32_t i = 0; i < m_numEntries; ++i)
    {
        uint32_t start = 0;
        std::memcpy(&start, stringOffsets + i, sizeof(start));
        if (start >= dataBytes || !std::memchr(base + dataOffset + start, 0, dataBytes - start))
            return false;
    }
    m_ids.locate(this, available);
    m_stringOffsets.locate(this, available);
    m_data.locate(this, available, 0);
    return true;
}

void IDMappedStringTable::dislocate()
{
    m_ids.dislocate(this);
    m_stringOffsets.dislocate(this);
    m_data.dislocate(this);
}

const char* IDMappedStringTable::getStringForID(uint32_t id) const
{
    for (uint32_t i = 0; i < m_numEntries; ++i)
        if (m_ids[i] == id)
            return getEntryString(i);
    return nullptr;
}

uint32_t IDMappedStringTable::getIDForString(const char* name) const
{
    for (uint32_t i = 0; i < m_numEntries; ++i)
        if (std::strcmp(getEntryString(i), name) == 0)
            return m_ids[i];
    return kNotFound;
}

} // namespace QMP
