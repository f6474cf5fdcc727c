#pragma once

// Compact per-joint pose tables stored in closest-anim definitions: positions
// packed three components to one 32-bit word (11, 11 and 10 bits), and
// attitudes as three 16-bit components of a tan-quarter-angle rotation vector.
// Both share a header of a per-component scale and offset and an entry count;
// every array is padded to a multiple of 4 entries so decoding works on whole
// groups of four.
//
// Stored layout (offsets from the table's start, part of the asset format):
// 0 scale (4 floats), 16 offset (4 floats), 32 count, then the array offsets
// from the table's start: the position table one at 36 (u32 words), the
// orientation table three at 36, 40, 44 (u16 values for x, y, z).

#include "QMP/OffsetPtr.h"
#include "QMP/Quat.h"

#include <cstdint>

namespace KR {

// Four decoded entries: their x values, then y, then z, then a fourth row (0
// for positions, w for attitudes).
struct alignas(16) QuantisedBlock4
{
    float m_x[4];
    float m_y[4];
    float m_z[4];
    float m_w[4];
};
static_assert(sizeof(QuantisedBlock4) == 64);

struct QuantisedTableHeader
{
    float m_scale[4];
    float m_offset[4];
    uint32_t m_count;

    // Entries rounded up to whole groups of four.
    uint32_t paddedCount() const { return (m_count + 3u) & ~3u; }
    uint32_t numBlocks() const { return (m_count + 3u) / 4u; }
};

struct QuantisedPositionTable : QuantisedTableHeader
{
    QMP::OffsetPtr<uint32_t> m_words;

    static constexpr uint32_t kStoredSize = 40;

    // `available` bytes from the table's start belong to its asset. Checks the
    // count and that the padded word array lies inside, then makes the offset
    // relative to its field. Refused tables keep their bytes.
    bool locate(uint32_t available);
    // The checks of locate, changing nothing.
    bool check(uint32_t available) const;
    void dislocate();
    // Writes numBlocks() blocks to `out` (16-byte aligned).
    void decode(QuantisedBlock4* out) const;
};
static_assert(sizeof(QuantisedPositionTable) == QuantisedPositionTable::kStoredSize);

struct QuantisedOrientationTable : QuantisedTableHeader
{
    QMP::OffsetPtr<uint16_t> m_components[3];

    static constexpr uint32_t kStoredSize = 48;

    bool locate(uint32_t available);
    bool check(uint32_t available) const;
    void dislocate();
    // Writes numBlocks() blocks of unit quaternions (x, y, z rows, w in the
    // fourth row) to `out`.
    void decode(QuantisedBlock4* out) const;
};
static_assert(sizeof(QuantisedOrientationTable) == QuantisedOrientationTable::kStoredSize);

// One entry of a decoded table.
inline QMP::Quat quantisedBlockEntry(const QuantisedBlock4* blocks, uint32_t index)
{
    const QuantisedBlock4& b = blocks[index / 4];
    const uint32_t lane = index % 4;
    return {b.m_x[lane], b.m_y[lane], b.m_z[lane], b.m_w[lane]};
}

// The largest entry count a table may hold: keeps every padded array size far
// inside 32 bits.
inline constexpr uint32_t kMaxQuantisedEntries = 1u << 24;

} // namespace KR
