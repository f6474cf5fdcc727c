#include "QMP/HeapAllocator.h"

#include "QMP/Memory.h"

namespace QMP {

void* HeapAllocator::allocate(size_t size, uint32_t alignment)
{
    return Memory::allocateCounted(size, alignment);
}

void HeapAllocator::free(void* block)
{
    Memory::freeCounted(block);
}

} // namespace QMP
