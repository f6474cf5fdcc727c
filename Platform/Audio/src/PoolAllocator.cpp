/*
 * Serves allocations from one caller-supplied memory range, cut into adjacent blocks that each
 * start with a header. Adding a block's size leads to the next one, and its previous field leads
 * back, with 0 marking the first. Allocate takes the first free block that fits and splits it;
 * Free merges a block with free neighbours on both sides. Initialise must succeed first, and no
 * locking is done here.
 */
#include "internal/PoolAllocator.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace platform::audio {

namespace {
constexpr uint32_t kGuard = 0x504f4f4cu;  // "POOL"
constexpr size_t kAlign = 16;
}  // namespace

bool PoolAllocator::Initialise(void* memory, size_t size)
{
    const uintptr_t address = reinterpret_cast<uintptr_t>(memory);
    const uintptr_t aligned = (address + kAlign - 1) & ~(kAlign - 1);
    if (!memory || size < aligned - address + 64)
        return false;
    size -= aligned - address;
    size &= ~(kAlign - 1);
    // Block sizes are held in 32 bits, so the pool is capped at the largest multiple of 16 that
    // fits.
    if (size > 0xfffffff0u)
        size = 0xfffffff0u;
    m_base = reinterpret_cast<uint8_t*>(aligned);
    m_size = size;
    m_used = m_peak = 0;
    Header* first = reinterpret_cast<Header*>(m_base);
    *first = {static_cast<uint32_t>(size), 0, 0, kGuard};
    return true;
}

PoolAllocator::Header* PoolAllocator::next(Header* block) const
{
    uint8_t* n = reinterpret_cast<uint8_t*>(block) + block->size;
    return n < m_base + m_size ? reinterpret_cast<Header*>(n) : nullptr;
}

void* PoolAllocator::Allocate(size_t size)
{
    // Refusing oversized requests first also keeps the rounding below from overflowing.
    if (!m_base || size > m_size)
        return nullptr;
    const size_t need = sizeof(Header) + ((size + kAlign - 1) & ~(kAlign - 1));
    for (Header* b = reinterpret_cast<Header*>(m_base); b; b = next(b)) {
        if (b->used || b->size < need)
            continue;
        // Splits when the rest can hold a header plus 16 bytes; otherwise the caller gets the
        // whole block.
        if (b->size - need >= sizeof(Header) + kAlign) {
            Header* rest = reinterpret_cast<Header*>(reinterpret_cast<uint8_t*>(b) + need);
            *rest = {static_cast<uint32_t>(b->size - need), static_cast<uint32_t>(need), 0, kGuard};
            if (Header* after = next(rest))
                after->previous = rest->size;
            b->size = static_cast<uint32_t>(need);
        }
        b->used = 1;
        m_used += b->size;
        if (m_used > m_peak)
            m_peak = m_used;
        return b + 1;
    }
    return nullptr;
}

void* PoolAllocator::AllocateZeroed(size_t size)
{
    void* p = Allocate(size);
    if (p)
        std::memset(p, 0, size);
    return p;
}

void PoolAllocator::Free(void* pointer)
{
    if (!pointer)
        return;
    Header* b = static_cast<Header*>(pointer) - 1;
    if (b->guard != kGuard || !b->used) {
        // A foreign or doubly freed pointer: refusing it keeps the pool whole.
        std::fprintf(stderr, "audio: pool free of an unknown block\n");
        std::abort();
    }
    b->used = 0;
    // Must precede the merging, which enlarges b->size. Headers count as used bytes too.
    m_used -= b->size;
    if (Header* n = next(b); n && !n->used) {
        b->size += n->size;
        n->guard = 0;
        if (Header* after = next(b))
            after->previous = b->size;
    }
    if (b->previous) {
        Header* p = reinterpret_cast<Header*>(reinterpret_cast<uint8_t*>(b) - b->previous);
        if (!p->used) {
            p->size += b->size;
            // An absorbed header loses its guard, so a stale pointer to it is refused later.
            b->guard = 0;
            if (Header* after = next(p))
                after->previous = p->size;
        }
    }
}

}  // namespace platform::audio
