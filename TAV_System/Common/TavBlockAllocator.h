#pragma once

// Fixed-size block allocator.
//
// Serves many small allocations of a few sizes without a heap call for each:
// every block class (block size, blocks per page) keeps pages of equal blocks,
// and a request takes a block of the smallest class that fits. Requests above
// the largest block size go to the engine heap with a quarter more room. A
// page whose last block is freed goes back to the heap, except one per class,
// kept empty for the class's next page. No
// block carries a header: a block's class is found from the page that holds
// it, through an array of all pages sorted by address.
//
//   TavMemoryBlockAllocator::BlockSizeList sizes;
//   sizes.Add(20, 512);
//   sizes.Add(36, 256);
//   auto* pool = TavMemoryBlockAllocator::Create("Pool", memoryId, sizes, &mutex, 0);
//   uint32_t size = 0;
//   void* block = pool->Allocate(10, &size);   // size == 20
//   pool->Free(block);
//   TavMemoryBlockAllocator::Destroy(pool);
//
// With a mutex, allocation, free and size queries run under it (a recursive
// mutex the owner may share with its own operations); without one, the
// allocator belongs to one thread. Blocks of a class are spaced by the block
// size rounded up to 4 bytes, and at least by the size of a pointer (a free
// block holds the link to the next one), so a class meant for records holding
// pointers must use a multiple of 8.

#include "TavLinkedList.h"

#include <cstddef>
#include <cstdint>

class TavMemoryId;
class TavMutex;
struct TavBlockPage;

class TavMemoryBlockAllocator {
public:
    // Flag bit 0: the allocator may be destroyed while pages are in use.
    static constexpr uint8_t kFlagAllowLeaks = 1;
    static constexpr uint32_t kMaxClasses = 16;
    static constexpr uint32_t kInitialPageCapacity = 512;

    // The block classes given to Create: (block size, blocks per page) pairs,
    // with room for 16.
    class BlockSizeList {
    public:
        BlockSizeList() = default;
        // Adds a class. Block sizes and counts must lie in 1..65535; more than
        // 16 classes is a programming error (fatal).
        void Add(uint32_t blockSize, uint32_t blocksPerPage);
        uint32_t GetCount() const { return m_count; }
        // Low 16 bits: block size; high 16 bits: blocks per page.
        uint32_t Get(uint32_t index) const { return m_entries[index]; }

    private:
        uint32_t m_entries[kMaxClasses] = {};
        uint32_t m_count = 0;
    };

    // Makes an allocator; destroy it with Destroy. The largest block size must
    // be a multiple of 4 (fatal otherwise). `mutex` (optional) is an
    // initialised recursive mutex that outlives the allocator. `memoryId`
    // (optional) is the category of its pages and large blocks.
    static TavMemoryBlockAllocator* Create(const char* name, TavMemoryId* memoryId, const BlockSizeList& classes,
                                           TavMutex* mutex, uint8_t flags);
    // Destroys an allocator; null is ignored. Pages still in use are a
    // programming error (fatal) unless flag bit 0 was given, in which case they
    // stay allocated.
    static void Destroy(TavMemoryBlockAllocator* allocator);

    // A block of at least `size` bytes; `outActualSize` (optional) receives the
    // usable size (the class's block size, or the heap block's size). Null when
    // the heap is exhausted.
    void* Allocate(uint32_t size, uint32_t* outActualSize);
    // Gives a block back; null is ignored; a pointer outside every page goes
    // to the engine heap.
    void Free(void* pointer);
    // The block stride of the page holding the pointer; for any other pointer
    // the size the engine heap reports; 0 for null.
    uint32_t GetBlockSize(const void* pointer);

    // Introspection for reports and tests.
    const char* GetName() const { return m_name; }
    // Pages holding at least one block (an emptied page kept for reuse is
    // not counted).
    uint32_t GetPageCount() const { return m_pageCount - m_keptEmptyCount; }
    uint32_t GetPageCapacity() const { return m_pageCapacity; }
    uint32_t GetClassCount() const { return m_classCount; }
    uint32_t GetClassBlockSize(uint32_t index) const { return m_classes.Get(index) & 0xFFFF; }
    // Blocks in use in the class's current page (0 when it has none).
    uint32_t GetCurrentPageUsed(uint32_t classIndex) const;
    // The page array holds its pages in ascending address order.
    bool IsPageArraySorted() const;

    // The allocators alive in the process, in creation order.
    static TavLinkedList<TavMemoryBlockAllocator>& GetAllocatorList();

private:
    TavMemoryBlockAllocator() = default;
    ~TavMemoryBlockAllocator();
    TavMemoryBlockAllocator(const TavMemoryBlockAllocator&) = delete;
    TavMemoryBlockAllocator& operator=(const TavMemoryBlockAllocator&) = delete;

    TavBlockPage* MakePage(uint32_t classIndex);
    bool InsertPage(TavBlockPage* page);
    void RemovePage(TavBlockPage* page);
    TavBlockPage* FindPage(const void* pointer);
    void Lock();
    void Unlock();

    uint8_t m_initialised = 0;
    uint8_t m_flags = 0;
    uint32_t m_largestBlockSize = 0;
    uint32_t m_stepCount = 0;
    uint8_t* m_sizeToClass = nullptr;
    uint32_t m_pageCount = 0;
    uint32_t m_pageCapacity = kInitialPageCapacity;
    TavMemoryId* m_memoryId = nullptr;
    TavMutex* m_mutex = nullptr;
    uint32_t m_classCount = 0;
    TavBlockPage** m_currentPage = nullptr;
    // Every page holding blocks, sorted by address; grows when full and is
    // kept (not freed) when the last page goes, until the allocator goes.
    TavBlockPage** m_pages = nullptr;
    // Per class, one emptied page kept where it was (in m_pages and in the
    // class's list) for the class's next block, so that a block taken and
    // given back again and again costs no heap call and no page-array
    // change. Not counted as a page in use.
    TavBlockPage* m_sparePage[kMaxClasses] = {};
    uint32_t m_keptEmptyCount = 0;
    TavBlockPage* m_lastFound = nullptr;
    BlockSizeList m_classes;
    TavLinkedListNode<TavMemoryBlockAllocator> m_node{this};
    char m_name[32] = {};
};
