#include "TavContainer.h"

#include "TavMemory.h"

#include <new>

void* TavDefaultAllocator::Allocate(TavMemoryId* memoryId, size_t size)
{
    return TavMemory::Allocate(TavHeap::GetDefaultVirtualHeap(), memoryId, size, 16, 1, __FILE__, __func__,
                               __LINE__);
}

void TavDefaultAllocator::Free(TavMemoryId* memoryId, void* block)
{
    TavMemory::Free(TavHeap::GetDefaultVirtualHeap(), memoryId, block);
}

TavAllocator* TavContainer::GetDefaultAllocator()
{
    // Built in static storage and never destroyed, so containers that are
    // themselves static can free their storage during teardown.
    alignas(TavDefaultAllocator) static unsigned char s_storage[sizeof(TavDefaultAllocator)];
    static TavAllocator* s_allocator = new (s_storage) TavDefaultAllocator();
    return s_allocator;
}

TavMemoryId* TavContainer::GetDefaultMemoryId()
{
    static TavMemoryId s_id("TavContainer Default");
    return &s_id;
}
