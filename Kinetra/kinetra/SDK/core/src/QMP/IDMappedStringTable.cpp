#include "QMP/IDMappedStringTable.h"

#include <algorithm>
#include <cstring>

namespace QMP {

namespace {

struct Part
{
    uint64_t begin;
    uint64_t end;
};

bool disjoint(const Part& a, const Part& b)
{
    return a.begin == a.end || b.begin == b.end || a.end <= b.begin || b.end <= a.begin;
}

uint32_t readWord(const uint8_t* at)
{
    uint32_t value;
    std::memcpy(&value, at, sizeof(value));
    return value;
}

} // namespace

// Checks a stored (not located) table of `available` bytes: the header, the
// two arrays and the strings each inside, the arrays aligned, no two of them
// sharing a byte (an identifier array stored over the header would be read
// after locate rewrote it). Answers one past the last byte any part uses, or
// 0 when the table is bad.
uint32_t IDMappedStringTable::storedSpan(const void* table, uint32_t available)
{
    const auto* base = static_cast<const uint8_t*>(table);
    if (available < sizeof(IDMappedStringTable))
        return 0;
    const uint32_t count = readWord(base);
    const uint32_t idsOffset = readWord(base + 8);
    const uint32_t stringOffsetsOffset = readWord(base + 12);
    const uint32_t dataOffset = readWord(base + 16);
    const uint64_t arrayBytes = 4ull * count;
    if (arrayBytes > available)
        return 0;
    if (count == 0)
    {
        // Nothing is read through the offsets, but they are converted and
        // converted back: each is absent or points past the header.
        for (uint32_t offset : {idsOffset, stringOffsetsOffset, dataOffset})
            if (offset != 0 && (offset < sizeof(IDMappedStringTable) || offset > available))
                return 0;
        if (((reinterpret_cast<uintptr_t>(base) + idsOffset) & 3u) != 0 ||
            ((reinterpret_cast<uintptr_t>(base) + stringOffsetsOffset) & 3u) != 0)
            return 0;
        return sizeof(IDMappedStringTable);
    }
    if (idsOffset == 0 || stringOffsetsOffset == 0 || dataOffset == 0 ||
        !offsetInside(idsOffset, static_cast<uint32_t>(arrayBytes), available) ||
        !offsetInside(stringOffsetsOffset, static_cast<uint32_t>(arrayBytes), available) ||
        !offsetInside(dataOffset, 0, available) ||
        ((reinterpret_cast<uintptr_t>(base) + idsOffset) & 3u) != 0 ||
        ((reinterpret_cast<uintptr_t>(base) + stringOffsetsOffset) & 3u) != 0)
        return 0;
    // Each string starts inside the data and ends before the table's end.
    const uint32_t dataBytes = available - dataOffset;
    uint64_t dataEnd = dataOffset;
    for (uint32_t i = 0; i < count; ++i)
    {
        const uint32_t start = readWord(base + stringOffsetsOffset + 4ull * i);
        if (start >= dataBytes)
            return 0;
        const void* nul = std::memchr(base + dataOffset + start, 0, dataBytes - start);
        if (!nul)
            return 0;
        dataEnd = std::max<uint64_t>(dataEnd, static_cast<uint64_t>(static_cast<const uint8_t*>(nul) - base) + 1u);
    }
    const Part parts[] = {{0, sizeof(IDMappedStringTable)},
                          {idsOffset, idsOffset + arrayBytes},
                          {stringOffsetsOffset, stringOffsetsOffset + arrayBytes},
                          {dataOffset, dataEnd}};
    uint64_t span = 0;
    for (size_t i = 0; i < 4; ++i)
    {
        for (size_t j = i + 1; j < 4; ++j)
            if (!disjoint(parts[i], parts[j]))
                return 0;
        span = std::max(span, parts[i].end);
    }
    return static_cast<uint32_t>(span);
}

bool IDMappedStringTable::locate(uint32_t available)
{
    if (storedSpan(this, available) == 0)
        return false;
    m_ids.locate(this, available, 0);
    m_stringOffsets.locate(this, available, 0);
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
