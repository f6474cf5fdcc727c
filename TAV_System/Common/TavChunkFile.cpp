// Chunked binary files: a sequence of chunks, each a 36-byte header (32-byte
// zero-padded name, int32 little-endian payload size) and its payload.

#include "TavFile.h"

#include <cstring>

namespace {

uint32_t FromBytes(const uint8_t bytes[4], int32_t swap)
{
    if (swap == 1)
        return (static_cast<uint32_t>(bytes[0]) << 24) | (static_cast<uint32_t>(bytes[1]) << 16) |
               (static_cast<uint32_t>(bytes[2]) << 8) | bytes[3];
    return bytes[0] | (static_cast<uint32_t>(bytes[1]) << 8) | (static_cast<uint32_t>(bytes[2]) << 16) |
           (static_cast<uint32_t>(bytes[3]) << 24);
}

} // namespace

int32_t TavFile::ReadInt32(TavFile* file, int32_t* destination, int32_t swap)
{
    uint8_t bytes[4] = {};
    const int32_t ok = file->Read(bytes, 4);
    const uint32_t value = FromBytes(bytes, swap);
    std::memcpy(destination, &value, 4);
    return ok;
}

int32_t TavFile::ReadFloat(TavFile* file, float* destination, int32_t swap)
{
    uint8_t bytes[4] = {};
    const int32_t ok = file->Read(bytes, 4);
    const uint32_t value = FromBytes(bytes, swap);
    std::memcpy(destination, &value, 4);
    return ok;
}

int32_t TavFile::ReadChunkHeader(TavFileChunkHeader* header, TavFile* file)
{
    header->size = 0;
    std::memset(header->name, 0, sizeof(header->name));
    char name[32];
    if (!file->Read(name, sizeof(name)))
        return 0;
    std::memcpy(header->name, name, sizeof(name));
    header->name[32] = '\0';
    int32_t size = 0;
    if (!ReadInt32(file, &size, 0))
        return 0;
    // A payload size is checked against the bytes that are left, where they
    // are known, before anyone allocates or skips by it.
    if (size < 0)
        return 0;
    if (!(file->GetMode() & kModeZlibStream)) {
        const int32_t position = file->Tell();
        if (position < 0 || size > file->GetSize() - position)
            return 0;
    }
    header->size = size;
    return 1;
}

void TavFile::SkipChunk(const TavFileChunkHeader* header, TavFile* file)
{
    char scratch[1024];
    int32_t left = header->size;
    while (left > 1023) {
        file->Read(scratch, 1024);
        left -= 1024;
    }
    if (left > 0)
        file->Read(scratch, left);
}
