#pragma once

// The middleware's allocator interface. Implementations: HeapAllocator (the
// global hooks), FastHeapAllocator (a per-frame bump buffer) and
// FreelistMemoryAllocator (size-class and exact-size pools).

#include <cstddef>
#include <cstdint>

namespace QMP {

class MemoryAllocator
{
public:
    virtual ~MemoryAllocator() = default;
    // A block of `size` bytes at `alignment` (a power of two); null when none
    // is left.
    virtual void* allocate(size_t size, uint32_t alignment) = 0;
    // Gives a block back. Null, and blocks the allocator does not hold, are
    // ignored.
    virtual void free(void* block) = 0;
    // Releases everything the allocator holds; answers true.
    virtual bool term() = 0;
};

} // namespace QMP
