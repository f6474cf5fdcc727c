/*
 * Serves the UI kit's memory requests from the engine's default virtual heap, tagging allocations
 * and frees alike with one memory id; a resize is built from those two and a copy.
 */
#include "TavScaleformAllocator.h"

#include "TavMemory.h"

#include <algorithm>
#include <cstring>

TavMemoryId& TavScaleformAllocator::GetMemoryId()
{
    static TavMemoryId s_id("TavScaleform");
    return s_id;
}

void* TavScaleformAllocator::Alloc(size_t size, size_t alignment)
{
    // The engine wants a power of two of at least 16.
    uint32_t align = 16;
    // Doubles until the request is covered: 24 gives 32, while 8 stays at 16.
    while (align < alignment && align < (1u << 16))
        align <<= 1;
    return TAV_MEMORY_ALLOCATE(TavHeap::GetDefaultVirtualHeap(), &GetMemoryId(), size, align, 1);
}

void TavScaleformAllocator::Free(void* p)
{
    TavMemory::Free(TavHeap::GetDefaultVirtualHeap(), &GetMemoryId(), p);
}

void* TavScaleformAllocator::Realloc(void* p, size_t oldSize, size_t newSize, size_t alignment)
{
    if (oldSize == newSize)
        return p;
    void* fresh = Alloc(newSize, alignment);
    if (!fresh)
        return nullptr;
    if (p)
        std::memcpy(fresh, p, std::min(oldSize, newSize));
    Free(p);
    return fresh;
}
