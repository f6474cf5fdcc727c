/*
 * Keeps a linked list of packs and resolves a path to an entry in it, under one lock. Mount
 * appends, so Find searches in mounting order and the earliest match wins. Seek changes the
 * caller's own position record without the lock, and the two read calls stop the process.
 */
#include "TavPackedFileSystem.h"

#include "TavAssert.h"

#include <strings.h>

#include <cstring>
#include <mutex>

namespace {
// The list is changed at start (and by Mount) while the file-system thread may
// be searching it, so both sides take this lock.
std::mutex g_packMutex;
TavPackedFilePack* g_packs = nullptr;
} // namespace

void TavPackedFileSystem::Initialise()
{
    std::lock_guard<std::mutex> lock(g_packMutex);
    // Packs are only unlinked here, not freed, since the caller owns them.
    g_packs = nullptr;
}

void TavPackedFileSystem::Mount(TavPackedFilePack* pack)
{
    if (!pack)
        return;
    std::lock_guard<std::mutex> lock(g_packMutex);
    pack->next = nullptr;
    // Walking the links rather than the packs lets an empty list need no special case.
    TavPackedFilePack** tail = &g_packs;
    while (*tail)
        tail = &(*tail)->next;
    *tail = pack;
}

const TavPackedFileEntry* TavPackedFileSystem::Find(const char* path)
{
    std::lock_guard<std::mutex> lock(g_packMutex);
    if (!g_packs || !path)
        return nullptr;
    char local[1024];
    std::strncpy(local, path, sizeof(local) - 1);
    // strncpy adds no terminator once the path reaches 1023 characters; longer paths are compared
    // by their first 1023.
    local[sizeof(local) - 1] = '\0';
    for (char* c = local; *c; ++c) {
        if (*c == '/')
            *c = '\\';
    }
    for (const TavPackedFilePack* pack = g_packs; pack; pack = pack->next) {
        for (uint32_t i = 0; i < pack->entryCount; ++i) {
            const TavPackedFileEntry& entry = pack->entries[i];
            if (entry.name && strcasecmp(entry.name, local) == 0)
                return &entry;
        }
    }
    return nullptr;
}

int32_t TavPackedFileSystem::ReadAll(const TavPackedFileEntry*, void*)
{
    TAV_FATAL("reading packed file contents is not supported on this platform");
}

int32_t TavPackedFileSystem::Read(TavPackedFilePosition*, void*, int32_t)
{
    TAV_FATAL("reading packed file contents is not supported on this platform");
}

int32_t TavPackedFileSystem::Seek(TavPackedFilePosition* position, int32_t offset, int32_t origin)
{
    if (!position || !position->entry)
        return 1;
    const int64_t size = position->entry->size;
    int64_t result = position->position;
    if (origin == 0)
        result = offset;
    else if (origin == 1)
        result = static_cast<int64_t>(position->position) + offset;
    else if (origin == 2)
        result = size - offset;
    // In an entry of 100 bytes, origin 2 with offset 10 gives 90, and origin 0 with offset -5
    // gives 100. The 64-bit sum cannot overflow before this test.
    if (result < 0 || result > size)
        result = size;
    position->position = static_cast<int32_t>(result);
    return 1;
}
