// libjpeg's system-dependent memory manager, without backing store: small
// blocks from the engine allocator (memory id "Jpeg Memory"), large ones from
// the C library. These definitions take the place of the library's own
// (libjpeg calls them through its symbol table), so every decoder in the
// process allocates through here.

#include "TavJpegMemory.h"

#include "TavMemory.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>
#include <jerror.h>

namespace {

TavMemoryId& JpegId()
{
    static TavMemoryId s_id("Jpeg Memory");
    return s_id;
}

std::atomic<uint64_t> g_smallAllocations{0};

} // namespace

uint64_t TavJpegMemory::GetSmallAllocationCount()
{
    return g_smallAllocations.load();
}

extern "C" {

void* jpeg_get_small(j_common_ptr, size_t size)
{
    ++g_smallAllocations;
    return TAV_MEMORY_ALLOCATE(TavHeap::GetDefaultVirtualHeap(), &JpegId(), size, 16, 0);
}

void jpeg_free_small(j_common_ptr, void* object, size_t)
{
    if (object)
        TavMemory::Free(TavHeap::GetDefaultVirtualHeap(), &JpegId(), object);
}

void* jpeg_get_large(j_common_ptr, size_t size)
{
    return std::malloc(size);
}

void jpeg_free_large(j_common_ptr, void* object, size_t)
{
    std::free(object);
}

// Everything needed fits in memory, so backing store is never asked for,
// unless the decoder's own limit (max_memory_to_use) says otherwise.
size_t jpeg_mem_available(j_common_ptr info, size_t, size_t maxNeeded, size_t alreadyAllocated)
{
    const size_t limit = static_cast<size_t>(info->mem->max_memory_to_use);
    if (limit)
        return limit > alreadyAllocated ? limit - alreadyAllocated : 0;
    return maxNeeded;
}

void jpeg_open_backing_store(j_common_ptr info, void*, long)
{
    ERREXIT(info, JERR_NO_BACKING_STORE);
}

long jpeg_mem_init(j_common_ptr)
{
    return 0;
}

void jpeg_mem_term(j_common_ptr) {}

} // extern "C"
