#pragma once

// The asset-resident table that maps 32-bit identifiers to names (node names,
// bone names, clip file and format names). Entry i pairs identifier i with
// string i; the runtime never writes a table.
//
// Stored layout (offsets from the table's start, little-endian):
//   0 u32 entry count n; 4 u32 not read; 8 offset of n u32 identifiers;
//   12 offset of n u32 string offsets (each from the start of the string data);
//   16 offset of the string data (NUL-terminated strings).

#include "QMP/OffsetPtr.h"

#include <cstdint>

namespace QMP {

struct IDMappedStringTable
{
    static constexpr uint32_t kNotFound = 0xFFFFFFFFu;

    uint32_t m_numEntries;
    uint32_t m_reserved;
    OffsetPtr<uint32_t> m_ids;
    OffsetPtr<uint32_t> m_stringOffsets;
    OffsetPtr<char> m_data;

    // Checks the three offsets, the arrays and that every string ends inside
    // the `available` bytes from the table's start, that the arrays are
    // aligned and that no two parts (header included) share a byte, then
    // makes the offsets usable. False, and the table unchanged, otherwise.
    bool locate(uint32_t available);
    // For a stored table of `available` bytes: one past the last byte its
    // header, arrays and strings use, or 0 when locate would refuse it.
    static uint32_t storedSpan(const void* table, uint32_t available);
    // Turns the offsets back into offsets from the table's start.
    void dislocate();

    // The string of the first entry whose identifier matches; null when none.
    const char* getStringForID(uint32_t id) const;
    // The identifier of the first entry whose string equals `name` byte for
    // byte; kNotFound when none does.
    uint32_t getIDForString(const char* name) const;

    uint32_t getNumEntries() const { return m_numEntries; }
    uint32_t getEntryID(uint32_t index) const { return m_ids[index]; }
    const char* getEntryString(uint32_t index) const { return m_data.get() + m_stringOffsets[index]; }
};

static_assert(sizeof(IDMappedStringTable) == 20);

} // namespace QMP
