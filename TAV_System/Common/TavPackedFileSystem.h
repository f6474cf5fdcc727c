#pragma once

// Files stored inside mounted packs, looked up before the disk by every
// read-type file request. Nothing on this platform mounts a pack, so every
// lookup finds nothing and the disk is used; the interface stays so that the
// file requests need not change when packs exist.

#include <cstdint>

struct TavPackedFileEntry {
    uint32_t reserved0 = 0;
    int32_t size = 0;          // bytes
    const char* name = nullptr; // path with '\' separators
    uint32_t reserved1 = 0;
    uint32_t reserved2 = 0;
};

struct TavPackedFilePack {
    uint32_t entryCount = 0;
    TavPackedFileEntry* entries = nullptr;
    TavPackedFilePack* next = nullptr;
};

// Where an open file stands inside a pack.
struct TavPackedFilePosition {
    int32_t packed = 0;
    const TavPackedFileEntry* entry = nullptr;
    int32_t position = 0; // 0 .. entry->size
};

class TavPackedFileSystem {
public:
    // Empties the mounted-pack list. Called by the engine's system start.
    static void Initialise();

    // Mounts a pack at the end of the list (the pack stays owned by the
    // caller and must outlive its mounting). Nothing in the engine calls it.
    static void Mount(TavPackedFilePack* pack);

    // The first entry whose name equals the path ignoring case ('/' taken as
    // '\'), or null. Null at once when no pack is mounted.
    static const TavPackedFileEntry* Find(const char* path);

    // Reading packed contents is not supported on this platform: a request
    // that reaches these is a programming error and stops the process.
    static int32_t ReadAll(const TavPackedFileEntry* entry, void* destination);
    static int32_t Read(TavPackedFilePosition* position, void* destination, int32_t count);

    // Origin 0 sets the position, 1 adds to it, 2 sets it to size - offset;
    // the result is clamped to the entry's size (a negative result becomes the
    // size). Returns 1.
    static int32_t Seek(TavPackedFilePosition* position, int32_t offset, int32_t origin);
};
