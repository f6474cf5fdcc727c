/*
 * Walks the assets of a bundle in memory and prepares one asset kind, the string table set, for
 * lookups by animation ID. After init, readNextAsset is called until it returns false; the
 * reader's position and remaining byte count carry the walk from one call to the next. A string
 * table set must pass locateStringTableSetAsset once before findFirst or findSecond is used on it,
 * as they follow the offsets converted there.
 */
#include "KR/SimpleBundleReader.h"

#include "QMP/Assert.h"
#include "QMP/IDMappedStringTable.h"
#include "QMP/InPlaceLocator.h"
#include "QMP/Log.h"
#include "QMP/Memory.h"
#include "QMP/OffsetPtr.h"

#include <cstring>

namespace KR {

namespace {

// Built byte by byte, so neither the host's byte order nor the address matters: the bytes 17 00 00
// 00 (hex) give 23.
uint32_t readU32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

// Works only for a power of two: 41 at alignment 8 becomes 48 & ~7 = 48. readNextAsset rejects
// other alignments before it calls this.
uintptr_t alignUpPtr(uintptr_t value, uintptr_t alignment)
{
    return (value + alignment - 1) & ~(alignment - 1);
}

} // namespace

void SimpleBundleReader::init(SimpleBundleReader* reader, void* buffer, uint32_t size)
{
    // Data positions are worked out from absolute addresses. Only with a base on a 16-byte
    // boundary do they match the offsets within the bundle for alignments up to 16.
    QMP_ASSERT((reinterpret_cast<uintptr_t>(buffer) & 15u) == 0, "a bundle buffer must be aligned to 16");
    reader->m_position = static_cast<uint8_t*>(buffer);
    reader->m_remaining = size;
    reader->m_bufferAlignment = 16;
}

// The outputs are written only after the checks have passed, so on false they keep their earlier
// values.
bool SimpleBundleReader::readNextAsset(SimpleBundleReader* reader, uint32_t* outAssetType, uint32_t* outAssetID,
                                       uint8_t** outGUID, void** outData, uint32_t* outSize, uint32_t* outAlignment)
{
    QMP::Log& log = QMP::getLog();
    // 40 bytes or fewer cannot hold a header with data behind it. Such a tail, padding included,
    // ends the walk as a normal completion and not as an error.
    if (reader->m_remaining <= kBundleHeaderSize)
    {
        log.outputDetail(QMP::Log::kDetailPriority, "Simple bundle - Normal reading completion\n");
        return false;
    }
    uint8_t* header = reader->m_position;
    const uint32_t version = readU32(header);
    const uint32_t platform = readU32(header + 4);
    const uint32_t type = readU32(header + 8);
    const uint32_t id = readU32(header + 12);
    const uint32_t size = readU32(header + 32);
    const uint32_t alignment = readU32(header + 36);
    log.outputDetail(QMP::Log::kDetailPriority, "  Reading asset from simple bundle. AssetID: %X\n", id);
    if (platform != 0)
    {
        log.outputError(
            "Failed reading: Asset is for incorrect platform. Check you are using the correct asset compiler.\n");
        return false;
    }
    if (version != kBundleFormatVersion)
    {
        log.outputError("Failed reading: Asset is for incorrect runtime version. Check you are using the correct "
                        "asset compiler.\n");
        log.outputError("Failed reading: Asset type %u is version %i; runtime library is version %i.\n", type,
                        static_cast<int>(version), static_cast<int>(kBundleFormatVersion));
        return false;
    }
    // An alignment of 0 or one that is not a power of two cannot be honoured either.
    if (alignment > reader->m_bufferAlignment || alignment == 0 || (alignment & (alignment - 1)) != 0)
    {
        log.outputDetail(QMP::Log::kDetailPriority,
                         "  The alignment requirements of the asset (%i) can not be greater than the overall "
                         "alignment of the source file buffer (%i)\n",
                         static_cast<int>(alignment), static_cast<int>(reader->m_bufferAlignment));
        return false;
    }
    const uintptr_t end = reinterpret_cast<uintptr_t>(header) + reader->m_remaining;
    const uintptr_t dataStart = alignUpPtr(reinterpret_cast<uintptr_t>(header) + kBundleHeaderSize, alignment);
    // Aligning can carry the data start past the end: with 44 bytes left and alignment 16 the data
    // would start at 48. The subtraction would then wrap round, so 0 is used.
    const uint32_t remaining = dataStart > end ? 0 : static_cast<uint32_t>(end - dataStart);
    log.outputDetail(QMP::Log::kDetailPriority, "    Remaining bytes in buffer = %i; Asset size = %i; Asset alignment = %i\n",
                     static_cast<int>(remaining), static_cast<int>(size), static_cast<int>(alignment));
    // The size comes from the file and may be any 32-bit value. Comparing it with the bytes left,
    // before it is added to an address, keeps dataStart + size within the buffer below.
    if (remaining < size)
    {
        log.outputError("Failed reading completion: corrupt file?\n");
        return false;
    }
    *outAssetType = type;
    *outAssetID = id;
    *outGUID = header + 16;
    *outData = reinterpret_cast<void*>(dataStart);
    *outSize = size;
    *outAlignment = alignment;
    // 5 bytes of data at offset 40 end at 45, so the next header is looked for at 48. The last
    // asset may lack its padding; the remaining count is then 0 and the next call ends the walk.
    const uintptr_t next = alignUpPtr(dataStart + size, 4);
    reader->m_position = reinterpret_cast<uint8_t*>(next);
    reader->m_remaining = next > end ? 0 : static_cast<uint32_t>(end - next);
    return true;
}

// Laid directly over the asset's first 20 bytes, so the order and size of the fields must not
// change.
struct StringTableSet
{
    QMP::OffsetPtr<QMP::IDMappedStringTable> m_tables[4];
    QMP::OffsetPtr<void> m_fifth;
};

bool locateStringTableSetAsset(void* asset, uint32_t size)
{
    // Must come first: the offsets below are read straight from the asset.
    if (size < sizeof(StringTableSet))
    {
        QMP::getLog().outputError("String table set refused: smaller than its header.\n");
        return false;
    }
    StringTableSet* set = static_cast<StringTableSet*>(asset);
    QMP::InPlaceLocator locator(asset, size, "String table set");
    if (!locator.ready())
        return false;
    // The set's own header is claimed as a part, so a table offset that leads back into it counts
    // as an overlap.
    locator.claim(uint64_t{0}, sizeof(StringTableSet));
    // The fifth offset is converted but never read through.
    if (!locator.locateClaimed(set->m_fifth, asset, 0, true))
        return locator.refuse("the fifth offset lies outside the asset");
    for (uint32_t i = 0; i < 4; ++i)
    {
        // Read before locateClaimed converts the field, while it still counts from the start of
        // the asset. 0 means the table is absent, which is allowed; lookups in it then give null.
        const uint32_t at = set->m_tables[i].raw();
        if (at == 0)
            continue;
        // Each table is its own part: one table named twice would be located
        // twice.
        const uint32_t span = locator.inside(at, sizeof(QMP::IDMappedStringTable))
                                  ? QMP::IDMappedStringTable::storedSpan(locator.base() + at, size - at)
                                  : 0;
        // The order of the tests matters. The inside check comes before storedSpan looks at the
        // table and keeps size - at from wrapping; the pointer is converted before locate is
        // called through it.
        if (span == 0 || !locator.locateClaimed(set->m_tables[i], asset, span, false) ||
            !set->m_tables[i]->locate(span))
            return locator.refuse("a table lies outside the asset or over another part of it");
    }
    locator.accept();
    return true;
}

// Expects a set that has been located. An absent table gives null, so callers must be ready for
// that.
const char* IDMappedStringTableRef::findFirst(const void* set, uint32_t animationID)
{
    const QMP::IDMappedStringTable* table = static_cast<const StringTableSet*>(set)->m_tables[0].get();
    return table ? table->getStringForID(animationID) : nullptr;
}

const char* IDMappedStringTableRef::findSecond(const void* set, uint32_t animationID)
{
    const QMP::IDMappedStringTable* table = static_cast<const StringTableSet*>(set)->m_tables[1].get();
    return table ? table->getStringForID(animationID) : nullptr;
}

} // namespace KR
