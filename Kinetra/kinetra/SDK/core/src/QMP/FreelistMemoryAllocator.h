#pragma once

#include "QMP/HeapAllocator.h"

namespace QMP {

// Size-class and exact-size pools: the network's persistent allocator.
//
// Requests of 65 to 1024 bytes at alignment 16 or less go to one of four class
// pools (128, 256, 512, 1024 bytes, alignment 16); every other request goes to
// an exact pool of that block size and alignment, made on first use. A pool
// takes chunks of about `chunkTargetSize` bytes from the heap allocator member
// and hands out their blocks last-freed-first. Pools and chunks only grow until
// term. A request of 0 bytes is a programming error.
//
// `free` finds the chunk of a block in constant time through a side index
// keyed by the address granules each chunk's blocks cover, so that giving a
// block back does not walk every pool and chunk. The index is the allocator's
// own bookkeeping: it is taken through the hooks but not counted, so the
// counter shows exactly the pools' and chunks' bytes.
class FreelistMemoryAllocator final : public MemoryAllocator
{
public:
    struct Chunk
    {
        Chunk* next;
        void** freeBlocks; // blocks per chunk entries, at the chunk's end of header
        uint32_t freeCount;
        uint32_t order; // the chunk's place in its pool's list, from 0
        uint8_t* blocksStart;
        uint8_t* blocksEnd;
    };

    struct Pool
    {
        uint32_t blockSize;
        uint32_t alignment;
        uint32_t blocksPerChunk;
        uint32_t chunkSize;
        uint32_t chunkAlignment;
        uint32_t totalBlocks;
        MemoryAllocator* chunkAllocator;
        Chunk* firstChunk;
        // Every chunk before this one is full: allocation starts its search
        // here instead of at the first chunk. Null while the pool has none.
        Chunk* firstChunkWithRoom;
    };

    struct PoolListNode
    {
        Pool* pool;
        PoolListNode* next;
    };

    static constexpr uint32_t kDefaultChunkTargetSize = 0x4000;

    explicit FreelistMemoryAllocator(uint32_t chunkTargetSize = kDefaultChunkTargetSize);
    // Does not free the pools: the owner calls term first.
    ~FreelistMemoryAllocator() override = default;

    void* allocate(size_t size, uint32_t alignment) override;
    void free(void* block) override;
    bool term() override;

    // The class pool for 128, 256, 512 or 1024 bytes (index 0 to 3), null until
    // first used; the first exact pool's list node. For inspection.
    const Pool* getClassPool(uint32_t index) const { return m_classPools[index]; }
    const PoolListNode* getExactPools() const { return m_exactPools; }
    // Counts the chunks of a pool.
    static uint32_t countChunks(const Pool& pool);

    // The host's form: the allocator record in one counted block from the
    // hooks. Release it with destroy (which calls term).
    static FreelistMemoryAllocator* create(uint32_t chunkTargetSize = kDefaultChunkTargetSize);
    // Accepts null.
    static void destroy(FreelistMemoryAllocator* allocator);

private:
    struct IndexEntry
    {
        uintptr_t granule;
        Chunk* chunk; // null: the slot is empty
        Pool* pool;
    };

    Pool* makePool(uint32_t blockSize, uint32_t alignment);
    bool indexChunk(Pool& pool, Chunk& chunk);
    bool insertIndexEntry(const IndexEntry& entry);
    bool growIndex();
    void releaseIndex();
    void freeByWalking(void* block);
    void* allocateFromPool(Pool& pool);
    void releasePool(Pool* pool);

    Pool* m_classPools[4] = {};
    HeapAllocator m_heap;
    PoolListNode* m_exactPools = nullptr;
    uint32_t m_chunkTargetSize;
    IndexEntry* m_index = nullptr;
    uint32_t m_indexCapacity = 0; // a power of two, or 0
    uint32_t m_indexCount = 0;
    uint32_t m_granuleShift;
    // Set when the index could not grow: free falls back to the walk.
    bool m_indexIncomplete = false;
};

} // namespace QMP
