/*
 * Hands out tile data blocks from one arena, cut upwards from its start and recycled through a
 * free list per size class. Allocate takes a free block of the class or cuts a new one; Free reads
 * the header in front of the payload to find the list it belongs to. Live pools are chained
 * through s_live, so FindOwner can tell from an address alone whether a pool or the heap made it.
 * The header's state mark guards both directions, and under the address sanitizer unused bytes are
 * poisoned.
 */
#include "NavTileDataPool.h"

#include "TavAssert.h"
#include "TavMemory.h"

#include <algorithm>

#if defined(__SANITIZE_ADDRESS__)
// Some compilers announce the address sanitizer by a macro, others by a feature test. The test
// sits in its own nested #if because it does not parse where __has_feature is unknown.
#define TAV_NAV_POOL_POISONS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TAV_NAV_POOL_POISONS 1
#endif
#endif
#if defined(TAV_NAV_POOL_POISONS)
#include <sanitizer/asan_interface.h>
#endif

namespace nav_tile_data_pool_internal {

TavMemoryId s_memory("Detour");
// Head of the chain of live pools, linked through m_nextLive; the constructor adds to it and the
// destructor takes itself out.
NavTileDataPool* s_live = nullptr;

// Free insists on the first mark and Allocate on the second, which is how a block given back twice
// is noticed.
constexpr uint32_t kInUse = 0x7e11da7a;
constexpr uint32_t kFree = 0x7e11f4ee;

// A free or handed-out block's bytes are out of bounds to the address
// sanitizer except what its holder may touch, so a tile read after its block
// went back (or past its end) is caught as on the heap.
void Poison([[maybe_unused]] const void* at, [[maybe_unused]] size_t bytes)
{
#if defined(TAV_NAV_POOL_POISONS)
    ASAN_POISON_MEMORY_REGION(at, bytes);
#endif
}

void Unpoison([[maybe_unused]] const void* at, [[maybe_unused]] size_t bytes)
{
#if defined(TAV_NAV_POOL_POISONS)
    ASAN_UNPOISON_MEMORY_REGION(at, bytes);
#endif
}

} // namespace nav_tile_data_pool_internal

using namespace nav_tile_data_pool_internal;

// In front of every block's payload; the payload starts one alignment on.
struct NavTileDataPool::Header {
    uint32_t state;
    uint32_t sizeClass;
    // Meaningful while the block is free; Allocate clears it.
    Header* next;
};

NavTileDataPool::NavTileDataPool(size_t capacity) : m_capacity(capacity & ~(kAlignment - 1))
{
    static_assert(sizeof(Header) <= kAlignment);
    if (m_capacity > 0) {
        m_arena = static_cast<unsigned char*>(
            TAV_MEMORY_ALLOCATE(TavHeap::GetDefaultVirtualHeap(), &s_memory, m_capacity, kAlignment, 1));
        // With capacity 0 every later Allocate finds no room and answers null, so a failed arena
        // needs no check of its own.
        if (!m_arena)
            m_capacity = 0;
        else
            Poison(m_arena, m_capacity);
    }
    m_nextLive = s_live;
    s_live = this;
}

NavTileDataPool::~NavTileDataPool()
{
    if (m_blocksInUse != 0)
        TAV_FATAL("the navigation tile pool goes with %zu blocks still in use", m_blocksInUse);
    // Walking the links rather than the pools removes the head and a middle entry in the same way.
    for (NavTileDataPool** slot = &s_live; *slot; slot = &(*slot)->m_nextLive) {
        if (*slot == this) {
            *slot = m_nextLive;
            break;
        }
    }
    if (m_arena) {
        // The heap may write to the memory it gets back, so the poison has to come off first.
        Unpoison(m_arena, m_capacity);
        TavMemory::Free(TavHeap::GetDefaultVirtualHeap(), &s_memory, m_arena);
    }
}

NavTileDataPool* NavTileDataPool::FindOwner(const void* block)
{
    for (NavTileDataPool* pool = s_live; pool; pool = pool->m_nextLive)
        if (pool->Owns(block))
            return pool;
    return nullptr;
}

// The header's 16 bytes are added first: 240 bytes need 256 and fit class 0, while 241 need 257
// and go to class 1 with 512.
int NavTileDataPool::ClassFor(size_t size)
{
    const size_t needed = std::max<size_t>(size, 1) + kAlignment;
    // Catches the sum wrapping round for sizes near the top of size_t.
    if (needed < size)
        return -1;
    size_t block = kSmallestBlock;
    for (int c = 0; c < kClassCount; ++c, block <<= 1)
        if (needed <= block)
            return c;
    return -1;
}

size_t NavTileDataPool::BlockSizeFor(size_t size)
{
    const int c = ClassFor(size);
    return c < 0 ? 0 : kSmallestBlock << c;
}

// In units of the largest tile's block, the classes below add up to less than 1, its own is 1 and
// the next is 2, so 4 cover them. For 100 tiles of at most 3000 bytes the block is 4096 and the
// arena 102 * 4096 * 4 = 1671168 bytes.
size_t NavTileDataPool::CapacityFor(size_t tiles, size_t largestTileBytes)
{
    const size_t largest = BlockSizeFor(largestTileBytes);
    if (largest == 0)
        return 0;
    // Per tile: the largest tile's class, the one above it and every class
    // below (together less than the largest's).
    return (tiles + 2) * largest * 4;
}

bool NavTileDataPool::Owns(const void* block) const
{
    // Compares with the cut part, not the whole capacity, so an address in the untouched end is
    // not owned.
    const auto* at = static_cast<const unsigned char*>(block);
    return m_arena && at >= m_arena && at < m_arena + m_top;
}

void* NavTileDataPool::Allocate(size_t size)
{
    const int c = ClassFor(size);
    if (c < 0)
        return nullptr;
    const size_t blockSize = kSmallestBlock << c;
    Header* header = m_free[c];
    if (header) {
        // Free poisoned the whole block, so its header must be opened before the next link is
        // read.
        Unpoison(header, sizeof(Header));
        m_free[c] = header->next;
    } else {
        // m_top never passes m_capacity, so the subtraction cannot wrap.
        if (m_capacity - m_top < blockSize)
            return nullptr;
        header = reinterpret_cast<Header*>(m_arena + m_top);
        m_top += blockSize;
        Unpoison(header, sizeof(Header));
        // A new block is first marked free so that the check below holds for both ways of getting
        // one.
        header->state = kFree;
        header->sizeClass = static_cast<uint32_t>(c);
    }
    TAV_ASSERT(header->state == kFree && header->sizeClass == static_cast<uint32_t>(c),
               "a free navigation tile block was written to");
    header->state = kInUse;
    header->next = nullptr;
    Poison(header, sizeof(Header));
    ++m_blocksInUse;
    m_inUseBytes += blockSize;
    m_highWater = std::max(m_highWater, m_inUseBytes);
    unsigned char* payload = reinterpret_cast<unsigned char*>(header) + kAlignment;
    // Opens the requested bytes, not the rounded block, so that a read past the requested size is
    // caught.
    Unpoison(payload, std::max<size_t>(size, 1));
    return payload;
}

void NavTileDataPool::Free(void* block)
{
    if (!block)
        return;
    auto* payload = static_cast<unsigned char*>(block);
    // Checked before the header is touched, because the header is found by stepping 16 bytes back
    // from the payload.
    if (!Owns(block) || payload < m_arena + kAlignment ||
        static_cast<size_t>(payload - m_arena) % kAlignment != 0)
        TAV_FATAL("a block the navigation tile pool did not hand out was given back to it");
    auto* header = reinterpret_cast<Header*>(payload - kAlignment);
    Unpoison(header, sizeof(Header));
    if (header->state != kInUse || header->sizeClass >= static_cast<uint32_t>(kClassCount))
        TAV_FATAL("a navigation tile block was given back twice, or from inside a block");
    // The caller gives no size; the class in the header is what tells how much comes back.
    const size_t blockSize = kSmallestBlock << header->sizeClass;
    header->state = kFree;
    header->next = m_free[header->sizeClass];
    m_free[header->sizeClass] = header;
    --m_blocksInUse;
    m_inUseBytes -= blockSize;
    // Comes last, after the final write to the header.
    Poison(header, blockSize);
}
