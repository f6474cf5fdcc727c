/*
 * Serves allocations by moving one position forward through a fixed buffer, which is either
 * borrowed through init or placed behind the allocator's own record by create.
 */
#include "QMP/FastHeapAllocator.h"

#include "QMP/Assert.h"
#include "QMP/Memory.h"

#include <new>

namespace QMP {

void FastHeapAllocator::init(void* start, uint32_t size)
{
    m_start = static_cast<uint8_t*>(start);
    m_size = size;
    m_end = m_start + size;
    m_current = m_start;
}

void* FastHeapAllocator::allocate(size_t size, uint32_t alignment)
{
    QMP_ASSERT(alignment != 0 && (alignment & (alignment - 1)) == 0, "alignment %u is not a power of two",
               alignment);
    uintptr_t current = reinterpret_cast<uintptr_t>(m_current);
    uintptr_t result = Memory::alignUp(current, static_cast<uintptr_t>(alignment));
    uintptr_t end = reinterpret_cast<uintptr_t>(m_end);
    // The first test keeps end - result from wrapping when alignment alone passes the end. From
    // offset 20 of an aligned buffer, 40 bytes at alignment 16 start at 32 and move the position
    // to 72.
    if (result > end || size > end - result)
        return nullptr;
    m_current = reinterpret_cast<uint8_t*>(result + size);
    return reinterpret_cast<void*>(result);
}

void FastHeapAllocator::setCurrent(uint8_t* position)
{
    QMP_ASSERT(position >= m_start && position <= m_end, "position outside the fast heap");
    m_current = position;
}

FastHeapAllocator* FastHeapAllocator::create(uint32_t size)
{
    const uint32_t recordSize = Memory::alignUp(static_cast<uint32_t>(sizeof(FastHeapAllocator)), 16u);
    void* block = Memory::allocateCounted(static_cast<size_t>(size) + recordSize, 16);
    if (!block)
        return nullptr;
    return new (block) FastHeapAllocator(static_cast<uint8_t*>(block) + recordSize, size);
}

void FastHeapAllocator::destroy(FastHeapAllocator* heap)
{
    if (!heap)
        return;
    // The record sits at the start of the counted block, so freeing its address releases the
    // buffer too.
    heap->~FastHeapAllocator();
    Memory::freeCounted(heap);
}

} // namespace QMP
