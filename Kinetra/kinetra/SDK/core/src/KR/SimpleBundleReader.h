#pragma once

// KR::SimpleBundleReader: walks a ".qmb" bundle held whole in memory. Each
// asset sits behind a 40-byte little-endian header (version 23, platform 0,
// type, identifier, 16-byte GUID, size, alignment), its data at its alignment,
// then padding to 4. The reader checks each header and hands out pointers into
// the buffer; it copies nothing and never reads past the buffer. A false
// result ends the walk: the assets before a bad header are usable, none after.

#include <cstdint>

namespace KR {

inline constexpr uint32_t kBundleFormatVersion = 23;
inline constexpr uint32_t kBundleHeaderSize = 40;

class SimpleBundleReader
{
public:
    // The buffer must start on a 16-byte boundary and outlive the reader.
    static void init(SimpleBundleReader* reader, void* buffer, uint32_t size);
    // True with the next asset; false at the end or on a bad header or a
    // truncated asset (reported through the middleware log; the reader then
    // stays at the failing header).
    static bool readNextAsset(SimpleBundleReader* reader, uint32_t* outAssetType, uint32_t* outAssetID,
                              uint8_t** outGUID, void** outData, uint32_t* outSize, uint32_t* outAlignment);

    uint8_t* m_position = nullptr;
    uint32_t m_remaining = 0;
    uint32_t m_bufferAlignment = 16;
};

// Asset type 13: five offsets from the asset's start; the first four lead to
// ID-mapped string tables (clip file names, clip format names, two more).
struct StringTableSet;
bool locateStringTableSetAsset(void* asset, uint32_t size);

struct IDMappedStringTableRef
{
    // The clip file name (first table) or format name (second) of an animation.
    static const char* findFirst(const void* set, uint32_t animationID);
    static const char* findSecond(const void* set, uint32_t animationID);
};

} // namespace KR
