/*
 * Recycles fixed-size blocks through pools, each a list of chunks that keep their own stack of
 * free blocks. allocate picks a size-class pool or one for the exact size and alignment, then
 * allocateFromPool pops a block or adds a chunk. A new chunk is entered in a hash index keyed by
 * address granule, which lets free find the owner from the pointer alone. If the index cannot
 * grow, free walks the pools instead. Chunks stay with their pool until term, which returns them
 * to the heap and leaves the allocator empty.
 */
#include "QMP/FreelistMemoryAllocator.h"

#include "QMP/Assert.h"
#include "QMP/Memory.h"

#include <new>

namespace QMP {

namespace {

constexpr uint32_t kClassSizes[4] = {128, 256, 512, 1024};

bool holds(const FreelistMemoryAllocator::Chunk& chunk, const void* block)
{
    const uint8_t* p = static_cast<const uint8_t*>(block);
    return chunk.blocksStart <= p && p < chunk.blocksEnd;
}

// The slot an address granule hashes to (Fibonacci hashing on the capacity).
uint32_t indexSlot(uintptr_t granule, uint32_t capacity)
{
    // The upper half of the product depends on all the granule's bits. The capacity must be a
    // power of two for the mask to work.
    const uint64_t mixed = static_cast<uint64_t>(granule) * 0x9E3779B97F4A7C15ull;
    return static_cast<uint32_t>(mixed >> 32) & (capacity - 1);
}

// Granules about the size of a chunk: a chunk covers two or three of them and a
// granule meets only a few chunks.
uint32_t granuleShiftFor(uint32_t chunkTargetSize)
{
    // Ends at the largest power of two not above the target, held between 64 bytes and 1 MiB: a
    // target of 5000 gives shift 12, so granules of 4096 bytes.
    uint32_t shift = 6;
    while (shift < 20 && (2u << shift) <= chunkTargetSize)
        ++shift;
    return shift;
}

void giveBackToChunk(FreelistMemoryAllocator::Pool& pool, FreelistMemoryAllocator::Chunk& chunk, void* block)
{
    // freeBlocks has room for blocksPerChunk entries, so this check also keeps the push below
    // inside the array.
    QMP_ASSERT(chunk.freeCount < pool.blocksPerChunk, "block freed twice");
    chunk.freeBlocks[chunk.freeCount++] = block;
    // The hint must never lie behind a chunk with a free block, because allocateFromPool does not
    // look before it.
    if (!pool.firstChunkWithRoom || chunk.order < pool.firstChunkWithRoom->order)
        pool.firstChunkWithRoom = &chunk;
}

} // namespace

FreelistMemoryAllocator::FreelistMemoryAllocator(uint32_t chunkTargetSize)
    : m_chunkTargetSize(chunkTargetSize)
    , m_granuleShift(granuleShiftFor(chunkTargetSize))
{
}

bool FreelistMemoryAllocator::growIndex()
{
    const uint32_t capacity = m_indexCapacity ? m_indexCapacity * 2 : 64;
    if (capacity == 0 || capacity > (1u << 30))
        return false;
    const size_t bytes = sizeof(IndexEntry) * static_cast<size_t>(capacity);
    auto* entries = static_cast<IndexEntry*>(Memory::hooks().allocateAligned(bytes, alignof(IndexEntry)));
    // The old table is still in place here, so a failed growth loses no entries.
    if (!entries)
        return false;
    for (uint32_t i = 0; i < capacity; ++i)
        entries[i] = IndexEntry{0, nullptr, nullptr};
    IndexEntry* old = m_index;
    const uint32_t oldCapacity = m_indexCapacity;
    m_index = entries;
    m_indexCapacity = capacity;
    // Inserting counts the entries again. The doubled table stays under half full throughout, so
    // insertIndexEntry cannot call back into growIndex.
    m_indexCount = 0;
    for (uint32_t i = 0; i < oldCapacity; ++i)
        if (old[i].chunk)
            insertIndexEntry(old[i]);
    if (old)
        Memory::hooks().free(old);
    return true;
}

bool FreelistMemoryAllocator::insertIndexEntry(const IndexEntry& entry)
{
    // Kept at most half full so that probe runs stay short.
    if ((m_indexCount + 1) * 2 > m_indexCapacity && !growIndex())
        return false;
    // Linear probing from the hashed slot. Several entries may share a granule, and the half-full
    // limit guarantees an empty slot to stop at.
    uint32_t slot = indexSlot(entry.granule, m_indexCapacity);
    while (m_index[slot].chunk)
        slot = (slot + 1) & (m_indexCapacity - 1);
    m_index[slot] = entry;
    ++m_indexCount;
    return true;
}

bool FreelistMemoryAllocator::indexChunk(Pool& pool, Chunk& chunk)
{
    const uintptr_t first = reinterpret_cast<uintptr_t>(chunk.blocksStart) >> m_granuleShift;
    // blocksEnd is exclusive, hence the - 1. With 4096-byte granules, blocks from 0x10F80 to
    // 0x12F80 get entries for granules 0x10, 0x11 and 0x12; an end at 0x12000 would stop at 0x11.
    const uintptr_t last = (reinterpret_cast<uintptr_t>(chunk.blocksEnd) - 1) >> m_granuleShift;
    for (uintptr_t granule = first; granule <= last; ++granule)
        if (!insertIndexEntry(IndexEntry{granule, &chunk, &pool}))
            return false;
    return true;
}

void FreelistMemoryAllocator::releaseIndex()
{
    if (m_index)
        Memory::hooks().free(m_index);
    m_index = nullptr;
    m_indexCapacity = 0;
    m_indexCount = 0;
    m_indexIncomplete = false;
}

uint32_t FreelistMemoryAllocator::countChunks(const Pool& pool)
{
    uint32_t count = 0;
    for (const Chunk* chunk = pool.firstChunk; chunk; chunk = chunk->next)
        ++count;
    return count;
}

FreelistMemoryAllocator::Pool* FreelistMemoryAllocator::makePool(uint32_t blockSize, uint32_t alignment)
{
    const uint32_t roundedBlock = Memory::alignUp(blockSize, alignment);
    uint32_t blocksPerChunk = m_chunkTargetSize / roundedBlock;
    // A block larger than the target gets a chunk to itself.
    if (blocksPerChunk == 0)
        blocksPerChunk = 1;
    // The chunk holds its header, the free array and the blocks; every product
    // here is checked so that a huge request cannot wrap the chunk size.
    const uint64_t headerBytes = sizeof(Chunk) + sizeof(void*) * static_cast<uint64_t>(blocksPerChunk);
    const uint64_t chunkSize = static_cast<uint64_t>(blocksPerChunk) * roundedBlock +
                               ((headerBytes + alignment - 1) & ~static_cast<uint64_t>(alignment - 1));
    QMP_ASSERT(chunkSize <= 0xFFFFFFFFull, "free-list block of %u bytes is too large", blockSize);

    void* memory = Memory::allocateCounted(sizeof(Pool), 16);
    if (!memory)
        return nullptr;
    Pool* pool = new (memory) Pool;
    pool->blockSize = blockSize;
    pool->alignment = alignment;
    pool->blocksPerChunk = blocksPerChunk;
    pool->chunkSize = static_cast<uint32_t>(chunkSize);
    // The chunk begins with its header and an array of pointers, so it needs pointer alignment
    // even when the blocks ask for less.
    pool->chunkAlignment = alignment > alignof(void*) ? alignment : static_cast<uint32_t>(alignof(void*));
    pool->chunkAllocator = &m_heap;
    pool->totalBlocks = 0;
    pool->firstChunk = nullptr;
    pool->firstChunkWithRoom = nullptr;
    return pool;
}

void* FreelistMemoryAllocator::allocateFromPool(Pool& pool)
{
    // The first chunk in list order with a free block serves; the chunks
    // before the pool's hint are known to be full.
    Chunk* last = nullptr;
    // The hint moves along with the walk. If no chunk has room it rests on the tail, so last is
    // the node to append to, and is null just for a pool without chunks.
    for (Chunk* chunk = pool.firstChunkWithRoom; chunk; chunk = chunk->next)
    {
        pool.firstChunkWithRoom = chunk;
        if (chunk->freeCount > 0)
            return chunk->freeBlocks[--chunk->freeCount];
        last = chunk;
    }

    QMP_ASSERT(pool.totalBlocks <= 0xFFFFFFFFu - pool.blocksPerChunk, "free-list pool block count overflow");
    uint8_t* memory = static_cast<uint8_t*>(pool.chunkAllocator->allocate(pool.chunkSize, pool.chunkAlignment));
    if (!memory)
        return nullptr;
    Chunk* chunk = new (memory) Chunk;
    const uint32_t roundedBlock = Memory::alignUp(pool.blockSize, pool.alignment);
    chunk->next = nullptr;
    chunk->freeBlocks = reinterpret_cast<void**>(
        Memory::alignUp(reinterpret_cast<uintptr_t>(memory + sizeof(Chunk)), alignof(void*)));
    // Order in the chunk: header, free array, padding up to the block alignment, blocks. makePool
    // reserved space for the same order, which the assertion below confirms.
    chunk->blocksStart = reinterpret_cast<uint8_t*>(Memory::alignUp(
        reinterpret_cast<uintptr_t>(chunk->freeBlocks + pool.blocksPerChunk), static_cast<uintptr_t>(pool.alignment)));
    chunk->blocksEnd = chunk->blocksStart + static_cast<size_t>(pool.blocksPerChunk) * roundedBlock;
    QMP_ASSERT(chunk->blocksEnd <= memory + pool.chunkSize, "free-list chunk layout exceeds its block");
    for (uint32_t i = 0; i < pool.blocksPerChunk; ++i)
        chunk->freeBlocks[i] = chunk->blocksStart + static_cast<size_t>(i) * roundedBlock;
    chunk->freeCount = pool.blocksPerChunk;
    // Gives the position in the list, which giveBackToChunk compares to decide whether the hint
    // moves back.
    chunk->order = last ? last->order + 1 : 0;

    if (last)
        last->next = chunk;
    else
        pool.firstChunk = chunk;
    pool.firstChunkWithRoom = chunk;
    pool.totalBlocks += pool.blocksPerChunk;
    // A chunk may have been entered for some of its granules when this fails. From then on lookups
    // could miss it, so the flag sends free to the walk until releaseIndex clears it.
    if (!m_indexIncomplete && !indexChunk(pool, *chunk))
        m_indexIncomplete = true;
    return chunk->freeBlocks[--chunk->freeCount];
}

void* FreelistMemoryAllocator::allocate(size_t size, uint32_t alignment)
{
    QMP_ASSERT(size > 0 && size <= 0xFFFFFFFFu, "free-list request of %zu bytes", size);
    QMP_ASSERT(alignment != 0 && (alignment & (alignment - 1)) == 0, "alignment %u is not a power of two",
               alignment);
    uint32_t blockSize = static_cast<uint32_t>(size);

    // Requests of 65 to 1024 bytes share four pools: 65 takes a 128-byte block and 300 a 512-byte
    // one. Other sizes, or alignments above 16, get a pool of their own below.
    if (alignment <= 16 && blockSize >= 65 && blockSize <= 1024)
    {
        uint32_t index = 0;
        while (kClassSizes[index] < blockSize)
            ++index;
        if (!m_classPools[index])
        {
            m_classPools[index] = makePool(kClassSizes[index], 16);
            if (!m_classPools[index])
                return nullptr;
        }
        return allocateFromPool(*m_classPools[index]);
    }

    PoolListNode* lastNode = nullptr;
    for (PoolListNode* node = m_exactPools; node; node = node->next)
    {
        if (node->pool->blockSize == blockSize && node->pool->alignment == alignment)
            return allocateFromPool(*node->pool);
        lastNode = node;
    }

    Pool* pool = makePool(blockSize, alignment);
    if (!pool)
        return nullptr;
    void* nodeMemory = Memory::allocateCounted(sizeof(PoolListNode), alignof(PoolListNode));
    if (!nodeMemory)
    {
        // The new pool has no chunks yet, so releasing its record is enough.
        Memory::freeCounted(pool);
        return nullptr;
    }
    PoolListNode* node = new (nodeMemory) PoolListNode{pool, nullptr};
    if (lastNode)
        lastNode->next = node;
    else
        m_exactPools = node;
    return allocateFromPool(*pool);
}

void FreelistMemoryAllocator::free(void* block)
{
    if (!block)
        return;
    if (m_indexIncomplete)
    {
        freeByWalking(block);
        return;
    }
    // Without entries there may be no table at all, and the probe below would read through a null
    // pointer.
    if (m_indexCount == 0)
        return;
    // Chunks never overlap, so the one chunk whose blocks hold the pointer is
    // the one the pool-by-pool walk would find.
    const uintptr_t address = reinterpret_cast<uintptr_t>(block);
    const uintptr_t granule = address >> m_granuleShift;
    // Neighbouring chunks can meet in one granule, so a matching granule is confirmed against the
    // chunk's block range. Reaching an empty slot means no chunk owns the pointer, and the call
    // does nothing.
    for (uint32_t slot = indexSlot(granule, m_indexCapacity); m_index[slot].chunk;
         slot = (slot + 1) & (m_indexCapacity - 1))
    {
        const IndexEntry& entry = m_index[slot];
        if (entry.granule == granule && holds(*entry.chunk, block))
        {
            giveBackToChunk(*entry.pool, *entry.chunk, block);
            return;
        }
    }
}

void FreelistMemoryAllocator::freeByWalking(void* block)
{
    auto giveBack = [block](Pool* pool) {
        // Class pools are created on first use, so some may still be null.
        if (!pool)
            return false;
        for (Chunk* chunk = pool->firstChunk; chunk; chunk = chunk->next)
        {
            if (holds(*chunk, block))
            {
                giveBackToChunk(*pool, *chunk, block);
                return true;
            }
        }
        return false;
    };
    for (PoolListNode* node = m_exactPools; node; node = node->next)
        if (giveBack(node->pool))
            return;
    for (int index = 3; index >= 0; --index)
        if (giveBack(m_classPools[index]))
            return;
}

void FreelistMemoryAllocator::releasePool(Pool* pool)
{
    if (!pool)
        return;
    // Chunks go back last first.
    while (pool->firstChunk)
    {
        Chunk* previous = nullptr;
        Chunk* last = pool->firstChunk;
        while (last->next)
        {
            previous = last;
            last = last->next;
        }
        // The chunk header lies inside the memory about to be freed, so the list is cut before the
        // release; the next pass would otherwise follow a dangling link.
        if (previous)
            previous->next = nullptr;
        else
            pool->firstChunk = nullptr;
        pool->firstChunkWithRoom = previous;
        pool->chunkAllocator->free(last);
    }
    Memory::freeCounted(pool);
}

bool FreelistMemoryAllocator::term()
{
    for (int index = 3; index >= 0; --index)
    {
        releasePool(m_classPools[index]);
        m_classPools[index] = nullptr;
    }
    // The index points at chunks and pools being released, so it goes as a whole rather than entry
    // by entry. This also clears the incomplete flag, and a later allocation starts a new table of
    // 64.
    releaseIndex();
    PoolListNode* node = m_exactPools;
    while (node)
    {
        // Read before the node is freed.
        PoolListNode* next = node->next;
        releasePool(node->pool);
        Memory::freeCounted(node);
        node = next;
    }
    m_exactPools = nullptr;
    return true;
}

FreelistMemoryAllocator* FreelistMemoryAllocator::create(uint32_t chunkTargetSize)
{
    void* memory = Memory::allocateCounted(sizeof(FreelistMemoryAllocator), alignof(FreelistMemoryAllocator));
    if (!memory)
        return nullptr;
    return new (memory) FreelistMemoryAllocator(chunkTargetSize);
}

void FreelistMemoryAllocator::destroy(FreelistMemoryAllocator* allocator)
{
    if (!allocator)
        return;
    // Returns the pools' memory while the allocator, and the heap inside it that supplied the
    // chunks, still exist.
    allocator->term();
    allocator->~FreelistMemoryAllocator();
    Memory::freeCounted(allocator);
}

} // namespace QMP
