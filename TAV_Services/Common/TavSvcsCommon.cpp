#include "TavSvcsCommon.h"

#include "TavDebug.h"
#include "TavFile.h"
#include "TavMemory.h"
#include "TavString.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr uint8_t kMarkerPlain = 10;
constexpr uint8_t kMarkerKeyed = 20;
// Larger than any profile the game writes; a bigger file is not ours.
constexpr long kMaxStorageFileBytes = 64L * 1024 * 1024;

TavMemoryId* MemoryId()
{
    static TavMemoryId s_id("TavSvcsCommon");
    return &s_id;
}

bool Resolve(const char* path, char (&out)[TavFile::kPathCapacity])
{
    if (!path || !*path)
        return false;
    return TavFile::ResolvePath(out, TavFile::kPathCapacity, path) != nullptr && out[0] != '\0';
}

} // namespace

namespace TavSvcsCommon {

bool StorageDataSave(const char* path, const void* data, uint32_t size, const TavStringT& storageKey)
{
    if (!storageKey.IsEmpty()) {
        TavDebug::Printf("TavSvcsCommon: no keyed storage transform in this build; %s not written", path ? path : "");
        return false;
    }
    char resolved[TavFile::kPathCapacity];
    if (!Resolve(path, resolved) || (!data && size))
        return false;
    std::vector<uint8_t> bytes(static_cast<size_t>(size) + 1);
    bytes[0] = kMarkerPlain;
    if (size)
        std::memcpy(bytes.data() + 1, data, size);
    // Only the user may read the player's saved data.
    return TavFile::SaveNow(resolved, bytes.data(), bytes.size(), 0600) == 1;
}

bool StorageDataLoad(const char* path, void** outData, uint32_t* outSize, const TavStringT& storageKey)
{
    *outData = nullptr;
    *outSize = 0;
    char resolved[TavFile::kPathCapacity];
    if (!Resolve(path, resolved))
        return false;
    FILE* file = std::fopen(resolved, "rb");
    if (!file)
        return false;
    bool ok = std::fseek(file, 0, SEEK_END) == 0;
    const long fileSize = ok ? std::ftell(file) : -1;
    ok = ok && fileSize >= 1 && fileSize <= kMaxStorageFileBytes && std::fseek(file, 0, SEEK_SET) == 0;
    uint8_t marker = 0;
    ok = ok && std::fread(&marker, 1, 1, file) == 1;
    if (ok && marker == kMarkerKeyed && !storageKey.IsEmpty())
        TavDebug::Printf("TavSvcsCommon: %s needs the keyed storage transform, not in this build", path);
    ok = ok && marker == kMarkerPlain;
    void* buffer = nullptr;
    const size_t contentSize = ok ? static_cast<size_t>(fileSize) - 1 : 0;
    if (ok) {
        buffer = TAV_MEMORY_ALLOCATE(nullptr, MemoryId(), contentSize + 1, 16, 0);
        ok = buffer != nullptr && std::fread(buffer, 1, contentSize, file) == contentSize;
    }
    std::fclose(file);
    if (!ok) {
        TavMemory::Free(nullptr, MemoryId(), buffer);
        return false;
    }
    static_cast<char*>(buffer)[contentSize] = '\0';
    *outData = buffer;
    *outSize = static_cast<uint32_t>(contentSize);
    return true;
}

void StorageDataFree(void* data)
{
    TavMemory::Free(nullptr, MemoryId(), data);
}

void EscapeJSONString(const TavStringT& input, TavStringT& out)
{
    TavStringT result;
    const char* text = input.CStr();
    const uint32_t length = input.GetLength();
    for (uint32_t i = 0; i < length; ++i) {
        const char c = text[i];
        switch (c) {
        case '\b': result.AppendBytes("\\b", 2); break;
        case '\t': result.AppendBytes("\\t", 2); break;
        case '\n': result.AppendBytes("\\n", 2); break;
        case '\f': result.AppendBytes("\\f", 2); break;
        case '\r': result.AppendBytes("\\r", 2); break;
        case '"': result.AppendBytes("\\\"", 2); break;
        case '/': result.AppendBytes("\\/", 2); break;
        case '\\': result.AppendBytes("\\\\", 2); break;
        default:
            if (static_cast<uint8_t>(c) < 0x20) {
                // A raw control character would make the text unreadable JSON.
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
                result.AppendBytes(escaped, 6);
            } else {
                result.AppendBytes(&c, 1);
            }
            break;
        }
    }
    out = result;
}

} // namespace TavSvcsCommon
