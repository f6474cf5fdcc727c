#include "KR/AttribDataDefinitions.h"

#include "KR/Manager.h"
#include "KR/QuantisedPoseTables.h"
#include "QMP/Assert.h"
#include "QMP/InPlaceLocator.h"
#include "QMP/OffsetPtr.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

namespace KR {

namespace {

using Offset = QMP::OffsetPtr<uint8_t>;

Offset& offsetAt(AttribData* attrib, uint32_t at)
{
    return *reinterpret_cast<Offset*>(attrib->bytes() + at);
}
const Offset& offsetAt(const AttribData* attrib, uint32_t at)
{
    return *reinterpret_cast<const Offset*>(attrib->bytes() + at);
}
uint32_t u32At(const AttribData* attrib, uint32_t at)
{
    uint32_t value;
    std::memcpy(&value, attrib->bytes() + at, sizeof(value));
    return value;
}
uint16_t u16At(const AttribData* attrib, uint32_t at)
{
    uint16_t value;
    std::memcpy(&value, attrib->bytes() + at, sizeof(value));
    return value;
}

uint32_t alignUp16(uint64_t value)
{
    return static_cast<uint32_t>((value + 15) & ~uint64_t{15});
}

// One pointer field of an offset definition: where it is, how many bytes its
// target needs, and where relocation puts it (0: no fixed place).
struct OffsetField
{
    uint32_t at;
    uint64_t bytes;
    uint64_t relocated;
};

// The fields of each offset definition type, computed from its counts.
uint32_t offsetFields(const AttribData* attrib, OffsetField* out)
{
    switch (attrib->m_typeID)
    {
    case 39:
    {
        // One weight, rig joint and comparison slot per matched joint: the
        // whole arrays must lie inside, not just their first byte.
        const uint64_t count = u32At(attrib, 20);
        out[0] = {24, std::max<uint64_t>(4 * count, 1), 0};
        out[1] = {28, std::max<uint64_t>(2 * count, 1), 0};
        out[2] = {32, std::max<uint64_t>(2 * count, 1), 0};
        return 3;
    }
    case 60:
        out[0] = {28, 1, 48};
        out[1] = {32, 1, 76};
        out[2] = {36, 1, 152};
        return 3;
    case 69:
    {
        // The X and Y arrays of a grid of A x B values each.
        const uint64_t weights = 4ull * u16At(attrib, 24) * u16At(attrib, 26);
        out[0] = {16, weights, 32};
        out[1] = {20, weights, 32 + weights};
        return 2;
    }
    case 72:
        out[0] = {20, 1, 0};
        out[1] = {24, 1, 0};
        return 2;
    case 77:
        out[0] = {76, 1, 80};
        return 1;
    case 80:
        out[0] = {32, 1, 48};
        return 1;
    case 81:
    {
        const uint64_t bytes = 4ull * u32At(attrib, 16);
        out[0] = {20, bytes, 0};
        out[1] = {24, bytes, 0};
        return 2;
    }
    case 84:
    {
        const uint64_t bytes = 4ull * u32At(attrib, 16);
        out[0] = {24, bytes, 32};
        out[1] = {28, 0, alignUp16(32 + bytes)};
        return 2;
    }
    default:
        QMP_FATAL("attribute type %u has no offset fields", attrib->m_typeID);
    }
}

bool fits(uint32_t offset, uint64_t bytes, uint32_t size)
{
    return offset <= size && bytes <= size - offset;
}

} // namespace

// Type 26: three lists (discrete, curve, duration), each {count, object IDs,
// second array}; relocated to 64 onwards.
namespace {
constexpr uint32_t kSourceListBase[3] = {16, 28, 40};
constexpr uint32_t kSourceTracksData = 64;

uint32_t canonicalSourceOffset(const AttribData* attrib, uint32_t list, uint32_t array)
{
    uint64_t offset = kSourceTracksData;
    for (uint32_t i = 0; i < list; ++i)
        offset += 8ull * u32At(attrib, kSourceListBase[i]);
    offset += 4ull * array * u32At(attrib, kSourceListBase[list]);
    return offset > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<uint32_t>(offset);
}
} // namespace

bool locateSourceEventTracks(AttribData* attrib, uint32_t size)
{
    if (size < kSourceTracksData)
        return false;
    for (uint32_t list = 0; list < 3; ++list)
    {
        const uint64_t bytes = 4ull * u32At(attrib, kSourceListBase[list]);
        for (uint32_t array = 0; array < 2; ++array)
        {
            const uint32_t stored = offsetAt(attrib, kSourceListBase[list] + 4 + 4 * array).raw();
            const bool empty = bytes == 0 && stored == 0;
            if (!empty && (stored != canonicalSourceOffset(attrib, list, array) || !fits(stored, bytes, size)))
                return false;
        }
    }
    for (uint32_t list = 0; list < 3; ++list)
        for (uint32_t array = 0; array < 2; ++array)
            offsetAt(attrib, kSourceListBase[list] + 4 + 4 * array).locate(attrib, size, 0);
    return AttribData::locate(attrib, size);
}

void dislocateSourceEventTracks(AttribData* attrib)
{
    for (uint32_t list = 0; list < 3; ++list)
        for (uint32_t array = 0; array < 2; ++array)
            offsetAt(attrib, kSourceListBase[list] + 4 + 4 * array).dislocate(attrib);
}

void relocateSourceEventTracks(AttribData* attrib)
{
    for (uint32_t list = 0; list < 3; ++list)
        for (uint32_t array = 0; array < 2; ++array)
            offsetAt(attrib, kSourceListBase[list] + 4 + 4 * array)
                .set(attrib->bytes() + canonicalSourceOffset(attrib, list, array));
}

const uint32_t* getSourceEventTrackIDs(const AttribData* attrib, uint32_t list, uint32_t* outCount)
{
    QMP_ASSERT(list < 3, "source event track list %u", list);
    *outCount = u32At(attrib, kSourceListBase[list]);
    return reinterpret_cast<const uint32_t*>(offsetAt(attrib, kSourceListBase[list] + 4).get());
}

// Offset definitions.
bool locateOffsetDefinition(AttribData* attrib, uint32_t size)
{
    // A blend grid needs at least two positions along each control parameter
    // and both of its value arrays.
    if (attrib->m_typeID == 69 &&
        (size < 28 || u16At(attrib, 24) < 2 || u16At(attrib, 26) < 2 || offsetAt(attrib, 16).raw() == 0 ||
         offsetAt(attrib, 20).raw() == 0))
        return false;
    // The joint count of type 39 sizes its arrays, so it must be inside too.
    if (attrib->m_typeID == 39 && size < 36)
        return false;
    OffsetField fields[4];
    const uint32_t count = offsetFields(attrib, fields);
    for (uint32_t i = 0; i < count; ++i)
    {
        if (size < fields[i].at + 4)
            return false;
        const uint32_t stored = offsetAt(attrib, fields[i].at).raw();
        if (stored == 0)
            continue;
        if (!fits(stored, fields[i].bytes, size) || stored == fields[i].at)
            return false;
        if (fields[i].relocated != 0 && stored != fields[i].relocated)
            return false;
    }
    if (attrib->m_typeID == 84)
    {
        // Each entry of the offset array is itself an offset from the
        // attribute (0 absent).
        const uint32_t entries = u32At(attrib, 16);
        const uint32_t arrayOffset = offsetAt(attrib, 24).raw();
        if (entries != 0 && arrayOffset == 0)
            return false;
        for (uint32_t i = 0; i < entries; ++i)
        {
            const uint32_t entry = u32At(attrib, arrayOffset + 4 * i);
            if (entry != 0 && (!fits(entry, 1, size) || entry == arrayOffset + 4 * i))
                return false;
        }
        for (uint32_t i = 0; i < entries; ++i)
            reinterpret_cast<Offset*>(attrib->bytes() + arrayOffset + 4 * i)->locate(attrib, size);
    }
    for (uint32_t i = 0; i < count; ++i)
        offsetAt(attrib, fields[i].at).locate(attrib, size, 0);
    return AttribData::locate(attrib, size);
}

void dislocateOffsetDefinition(AttribData* attrib)
{
    if (attrib->m_typeID == 84)
    {
        Offset* entries = reinterpret_cast<Offset*>(offsetAt(attrib, 24).get());
        for (uint32_t i = 0; entries && i < u32At(attrib, 16); ++i)
            entries[i].dislocate(attrib);
    }
    OffsetField fields[4];
    const uint32_t count = offsetFields(attrib, fields);
    for (uint32_t i = 0; i < count; ++i)
        offsetAt(attrib, fields[i].at).dislocate(attrib);
}

void relocateOffsetDefinition(AttribData* attrib)
{
    // The array entries of type 84 are offsets from the fields themselves, so
    // they survive the copy as they are.
    OffsetField fields[4];
    const uint32_t count = offsetFields(attrib, fields);
    for (uint32_t i = 0; i < count; ++i)
        if (fields[i].relocated != 0 && offsetAt(attrib, fields[i].at))
            offsetAt(attrib, fields[i].at).set(attrib->bytes() + fields[i].relocated);
}

// Type 38: when bit 0 of the byte at 64 is set, a count at 80 and at 84 the
// offset of an array of record offsets, each record holding four offsets
// relative to the record (the last two optional); always a count at 88 and at
// 92 the offset of an array of 16-bit values.
bool locateClosestAnimDef(AttribData* attrib, uint32_t size)
{
    if (size < 96)
        return false;
    const bool precomputed = (attrib->bytes()[64] & 1u) != 0;
    const uint32_t recordCount = precomputed ? u32At(attrib, 80) : 0;
    const uint32_t recordsOffset = precomputed ? offsetAt(attrib, 84).raw() : 0;
    // The header, the record table, each record and the values are parts that
    // may not share a byte: a record stored twice, or over an offset field,
    // would be converted twice and dislocate to other bytes.
    std::vector<std::pair<uint32_t, uint32_t>> tables;
    QMP::InPlaceLocator locator(attrib, size, "Closest-animation definition");
    if (!locator.ready())
        return false;
    locator.claim(uint64_t{0}, 96);
    if (precomputed && recordCount != 0)
    {
        if (recordsOffset == 0 || !fits(recordsOffset, 4ull * recordCount, size) || (recordsOffset & 3u) ||
            !locator.claim(recordsOffset, 4ull * recordCount))
            return false;
        // A record may not be shared either: each is located once.
        std::vector<uint32_t> records(recordCount);
        for (uint32_t i = 0; i < recordCount; ++i)
            records[i] = u32At(attrib, recordsOffset + 4 * i);
        std::sort(records.begin(), records.end());
        for (uint32_t i = 1; i < recordCount; ++i)
            if (records[i] < records[i - 1] + 16ull)
                return false;
        for (uint32_t i = 0; i < recordCount; ++i)
        {
            const uint32_t record = u32At(attrib, recordsOffset + 4 * i);
            if (record == 0 || !fits(record, 16, size) || (record & 3u) || !locator.claim(record, 16))
                return false;
            for (uint32_t k = 0; k < 4; ++k)
            {
                const uint32_t inner = u32At(attrib, record + 4 * k);
                if ((inner == 0 && k < 2) || (inner != 0 && (inner == 4 * k || !fits(record + uint64_t{inner} > 0xFFFFFFFFu ? 0xFFFFFFFFu : record + inner, 1, size))))
                    return false;
                if (inner == 0)
                    continue;
                // The table itself: its arrays inside the attribute, and no
                // two tables sharing bytes (locating one would corrupt the
                // other).
                const uint32_t at = record + inner;
                if ((at & 3u) != 0)
                    return false;
                const uint32_t available = size - at;
                const uint32_t stored = k == 1 ? QuantisedOrientationTable::kStoredSize
                                               : QuantisedPositionTable::kStoredSize;
                const bool ok = k == 1
                                    ? reinterpret_cast<const QuantisedOrientationTable*>(attrib->bytes() + at)->check(available)
                                    : reinterpret_cast<const QuantisedPositionTable*>(attrib->bytes() + at)->check(available);
                if (!ok)
                    return false;
                tables.push_back({at, at + stored});
            }
        }
        std::sort(tables.begin(), tables.end());
        for (size_t i = 1; i < tables.size(); ++i)
            if (tables[i].first < tables[i - 1].second)
                return false;
        // Tables may not overlap the record offset array or the records.
        for (const auto& table : tables)
        {
            if (table.first < 96 || !locator.claim(table.first, uint64_t{table.second} - table.first))
                return false;
            if (table.first < recordsOffset + 4ull * recordCount && recordsOffset < table.second)
                return false;
            for (uint32_t i = 0; i < recordCount; ++i)
            {
                const uint32_t record = u32At(attrib, recordsOffset + 4 * i);
                if (table.first < record + 16ull && record < table.second)
                    return false;
            }
        }
    }
    // An empty values array claims no bytes, so only this check keeps its
    // offset from naming its own field: that offset cannot be made relative
    // (it would read as absent) and would dislocate to another value.
    const uint32_t valuesOffset = offsetAt(attrib, 92).raw();
    if (valuesOffset != 0 && (valuesOffset == 92 || !fits(valuesOffset, 2ull * u32At(attrib, 88), size) ||
                              !locator.claim(valuesOffset, 2ull * u32At(attrib, 88))))
        return false;
    locator.accept();

    if (precomputed && recordCount != 0)
    {
        for (uint32_t i = 0; i < recordCount; ++i)
        {
            const uint32_t record = u32At(attrib, recordsOffset + 4 * i);
            uint8_t* recordAddress = attrib->bytes() + record;
            for (uint32_t k = 0; k < 4; ++k)
            {
                const uint32_t inner = u32At(attrib, record + 4 * k);
                if (inner == 0)
                    continue;
                uint8_t* table = recordAddress + inner;
                if (k == 1)
                    reinterpret_cast<QuantisedOrientationTable*>(table)->locate(size - record - inner);
                else
                    reinterpret_cast<QuantisedPositionTable*>(table)->locate(size - record - inner);
                reinterpret_cast<Offset*>(recordAddress + 4 * k)->locate(recordAddress, size - record);
            }
            reinterpret_cast<Offset*>(attrib->bytes() + recordsOffset + 4 * i)->locate(attrib, size);
        }
        offsetAt(attrib, 84).locate(attrib, size);
    }
    offsetAt(attrib, 92).locate(attrib, size, 0);
    return AttribData::locate(attrib, size);
}

void dislocateClosestAnimDef(AttribData* attrib)
{
    // Locate leaves the array offset alone when there are no records.
    if ((attrib->bytes()[64] & 1u) != 0 && u32At(attrib, 80) != 0 && offsetAt(attrib, 84))
    {
        Offset* records = reinterpret_cast<Offset*>(offsetAt(attrib, 84).get());
        for (uint32_t i = 0; i < u32At(attrib, 80); ++i)
        {
            uint8_t* recordAddress = records[i].get();
            for (uint32_t k = 0; k < 4; ++k)
            {
                Offset& field = *reinterpret_cast<Offset*>(recordAddress + 4 * k);
                if (k == 1 && field)
                    reinterpret_cast<QuantisedOrientationTable*>(field.get())->dislocate();
                else if (field)
                    reinterpret_cast<QuantisedPositionTable*>(field.get())->dislocate();
                field.dislocate(recordAddress);
            }
            records[i].dislocate(attrib);
        }
        offsetAt(attrib, 84).dislocate(attrib);
    }
    offsetAt(attrib, 92).dislocate(attrib);
}

// Types 63 and 64: an optional typed data item array at 48 (63) or 44 (64):
// {u32 offset of the item offsets, u16 item count}, offsets relative to the
// array record; each item starts with its u16 item type. The record and the
// offsets are 4-byte aligned, the items 2-byte aligned.
namespace {
uint32_t dataItemArrayField(const AttribData* attrib)
{
    return attrib->m_typeID == 63 ? 48 : 44;
}
} // namespace

bool locateDataItemArrayDef(AttribData* attrib, uint32_t size)
{
    const uint32_t at = dataItemArrayField(attrib);
    if (size < at + 4)
        return false;
    const uint32_t arrayOffset = offsetAt(attrib, at).raw();
    // The header up to the array field, the array record and its item table
    // may not share a byte; a refusal part way puts every byte back.
    QMP::InPlaceLocator locator(attrib, size, "Data item array definition");
    if (!locator.ready())
        return false;
    locator.claim(uint64_t{0}, uint64_t{at} + 4);
    if (arrayOffset != 0)
    {
        // The list lies past the fields: locate rewrites its first word.
        if (arrayOffset < at + 4 || (arrayOffset & 3u) != 0 || !fits(arrayOffset, 8, size) ||
            !locator.claim(arrayOffset, 8))
            return false;
        const uint32_t available = size - arrayOffset;
        uint8_t* record = attrib->bytes() + arrayOffset;
        uint32_t itemsOffset;
        std::memcpy(&itemsOffset, record, 4);
        uint16_t itemCount;
        std::memcpy(&itemCount, record + 4, 2);
        if (itemCount != 0 && (itemsOffset < 8 || !fits(itemsOffset, 4ull * itemCount, available) ||
                               (itemsOffset & 3u) || !locator.claim(arrayOffset + uint64_t{itemsOffset}, 4ull * itemCount)))
            return false;
        for (uint32_t i = 0; i < itemCount; ++i)
        {
            uint32_t item;
            std::memcpy(&item, record + itemsOffset + 4 * i, 4);
            if (item < 8 || (item & 1u) != 0 || !fits(item, 2, available))
                return false;
            uint16_t itemType;
            std::memcpy(&itemType, record + item, 2);
            if (!Manager::getDataItemLocateFn(itemType))
                return false;
            // The whole item is read (a state machine request is three
            // 16-bit words), and it may not share bytes with the item
            // offsets that locate rewrites.
            const uint32_t itemSize = itemType == 0 ? 6 : 2;
            const uint64_t tableEnd = itemsOffset + 4ull * itemCount;
            if (!fits(item, itemSize, available) || (item < tableEnd && item + uint64_t{itemSize} > itemsOffset))
                return false;
        }
        for (uint32_t i = 0; i < itemCount; ++i)
        {
            Offset* itemPointer = reinterpret_cast<Offset*>(record + itemsOffset + 4 * i);
            itemPointer->locate(record, available);
            uint16_t itemType;
            std::memcpy(&itemType, itemPointer->get(), 2);
            if (!Manager::getDataItemLocateFn(itemType)(itemPointer->get()))
                return false;
        }
        if (itemCount != 0)
            reinterpret_cast<Offset*>(record)->locate(record, available);
        offsetAt(attrib, at).locate(attrib, size);
    }
    locator.accept();
    return AttribData::locate(attrib, size);
}

void dislocateDataItemArrayDef(AttribData* attrib)
{
    const uint32_t at = dataItemArrayField(attrib);
    if (!offsetAt(attrib, at))
        return;
    uint8_t* record = offsetAt(attrib, at).get();
    uint16_t itemCount;
    std::memcpy(&itemCount, record + 4, 2);
    Offset* items = reinterpret_cast<Offset*>(reinterpret_cast<Offset*>(record)->get());
    for (uint32_t i = 0; i < itemCount; ++i)
    {
        uint16_t itemType;
        std::memcpy(&itemType, items[i].get(), 2);
        Manager::getDataItemDislocateFn(itemType)(items[i].get());
        items[i].dislocate(record);
    }
    if (itemCount != 0)
        reinterpret_cast<Offset*>(record)->dislocate(record);
    offsetAt(attrib, at).dislocate(attrib);
}

} // namespace KR
