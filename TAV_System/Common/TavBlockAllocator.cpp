/*
 * Serves small requests from pages of equal-sized blocks, one set of pages per block class, and
 * passes larger requests to the engine heap. Allocate maps a size to a class through a table and
 * takes a block from the page at the head of that class's list, making a page when the list is
 * empty. Free has only the pointer, so it searches an address-sorted array of the pages of all
 * classes; a pointer in none of them goes back to the heap. Full pages leave their class list but
 * stay in the array.
 */
#include "TavBlockAllocator.h"

#include "TavAssert.h"
#include "TavMemory.h"
#include "TavMutex.h"

#include <algorithm>
#include <cstring>
#include <mutex>

// Page header; the blocks follow it.
struct TavBlockPage {
    // Links in the class's list of pages with a free block; kOutOfList while
    // the page is full.
    TavBlockPage* next;
    TavBlockPage* previous;
    // Free blocks given back; each one's first bytes hold the next.
    uint8_t* freeHead;
    uint32_t blockCount;
    // Blocks handed out and not yet given back. At blockCount the page leaves its class list; at 0
    // it becomes the class's spare or returns to the heap.
    uint32_t usedCount;
    // Blocks from here on have never been handed out.
    uint8_t* nextUnused;
    // Distance in bytes from one block to the next; it can be larger than the class's block size.
    uint16_t stride;
    uint16_t blockCount16;
    // Lets Free reach the right class list from a pointer alone.
    uint8_t classIndex;
    // Inclusive end of the page's allocation; FindPage compares addresses against it.
    uint8_t* lastByte;
};

namespace {

// Differs from null, which only marks the end of a list, so a full page can be told from the last
// listed one.
TavBlockPage* const kOutOfList = reinterpret_cast<TavBlockPage*>(~uintptr_t(0));

// Engine heap access for pages and large blocks: the default virtual heap,
// alignment 16, flags 1.
void* HeapAllocate(TavMemoryId* memoryId, size_t size)
{
    return TAV_MEMORY_ALLOCATE(TavHeap::GetDefaultVirtualHeap(), memoryId, size, 16, 1);
}

void HeapFree(TavMemoryId* memoryId, void* pointer)
{
    TavMemory::Free(TavHeap::GetDefaultVirtualHeap(), memoryId, pointer);
}

uint32_t HeapSize(const void* pointer)
{
    return uint32_t(TavHeap::GetDefaultVirtualHeap()->GetAllocationSize(pointer));
}

// Rounds the address after the header up to a multiple of 4. That moves it by at most 3 bytes,
// which the 4 extra bytes in MakePage's size cover.
uint8_t* FirstBlock(TavBlockPage* page)
{
    const uintptr_t start = reinterpret_cast<uintptr_t>(page + 1);
    return reinterpret_cast<uint8_t*>((start + 3) & ~uintptr_t(3));
}

// Free-list links sit in blocks that need not be pointer-aligned.
uint8_t* ReadLink(const uint8_t* block)
{
    uint8_t* next;
    std::memcpy(&next, block, sizeof(next));
    return next;
}

void WriteLink(uint8_t* block, uint8_t* next)
{
    std::memcpy(block, &next, sizeof(next));
}

struct AllocatorRegistry {
    std::mutex mutex;
    TavLinkedList<TavMemoryBlockAllocator> list;
};

// Built on first use, so an allocator created during static initialisation still finds a
// constructed registry.
AllocatorRegistry& Registry()
{
    static AllocatorRegistry registry;
    return registry;
}

} // namespace

// Packs a class into one word, the block size in the low 16 bits and the blocks per page in the
// high 16, hence the 0xFFFF limits. For example (32, 100) becomes 32 + 100 * 65536 = 6553632.
void TavMemoryBlockAllocator::BlockSizeList::Add(uint32_t blockSize, uint32_t blocksPerPage)
{
    if (m_count >= kMaxClasses)
        TAV_FATAL("a block allocator takes at most %u block classes", kMaxClasses);
    if (blockSize == 0 || blockSize > 0xFFFF || blocksPerPage == 0 || blocksPerPage > 0xFFFF)
        TAV_FATAL("block class (%u, %u) is out of range", blockSize, blocksPerPage);
    m_entries[m_count++] = blockSize | blocksPerPage << 16;
}

TavLinkedList<TavMemoryBlockAllocator>& TavMemoryBlockAllocator::GetAllocatorList()
{
    return Registry().list;
}

TavMemoryBlockAllocator* TavMemoryBlockAllocator::Create(const char* name, TavMemoryId* memoryId,
                                                         const BlockSizeList& classes, TavMutex* mutex,
                                                         uint8_t flags)
{
    if (classes.GetCount() == 0)
        TAV_FATAL("block allocator \"%s\" has no block classes", name ? name : "");
    auto* allocator = new TavMemoryBlockAllocator;
    allocator->m_flags = flags;
    allocator->m_memoryId = memoryId;
    allocator->m_mutex = mutex;

    // Sorted by block size so that the first class that fits is the smallest.
    uint32_t entries[kMaxClasses];
    const uint32_t count = classes.GetCount();
    for (uint32_t i = 0; i < count; ++i)
        entries[i] = classes.Get(i);
    std::sort(entries, entries + count, [](uint32_t a, uint32_t b) { return (a & 0xFFFF) < (b & 0xFFFF); });
    for (uint32_t i = 0; i < count; ++i)
        allocator->m_classes.Add(entries[i] & 0xFFFF, entries[i] >> 16);
    allocator->m_classCount = count;

    allocator->m_largestBlockSize = entries[count - 1] & 0xFFFF;
    // The table is indexed by (size + 3) / 4, so the largest size must fall on its last step. With
    // 32 there are 8 steps and size 32 gives index 8; with 30 there would be 7 steps, yet size 30
    // would also give index 8, past the end.
    if (allocator->m_largestBlockSize % 4 != 0)
        TAV_FATAL("largest block size %u of \"%s\" is not a multiple of 4", allocator->m_largestBlockSize,
                  name ? name : "");
    allocator->m_stepCount = allocator->m_largestBlockSize / 4;
    allocator->m_sizeToClass = new uint8_t[allocator->m_stepCount + 1];
    // Step i stands for requests of up to i * 4 bytes and gets the first class that holds them
    // all. With classes 16 and 32, steps 0 to 4 give class 0 and steps 5 to 8 class 1, so a
    // 17-byte request (step 5) gets a 32-byte block. The last step equals the largest size, so 255
    // does not remain in the table.
    for (uint32_t i = 0; i <= allocator->m_stepCount; ++i) {
        uint8_t found = 255;
        for (uint32_t c = 0; c < count; ++c) {
            if ((entries[c] & 0xFFFF) >= i * 4) {
                found = uint8_t(c);
                break;
            }
        }
        allocator->m_sizeToClass[i] = found;
    }
    // The parentheses zero the array: a null entry means the class has no page with a free block.
    allocator->m_currentPage = new TavBlockPage*[count]();
    if (name) {
        std::strncpy(allocator->m_name, name, sizeof(allocator->m_name) - 1);
    }
    allocator->m_initialised = 1;

    AllocatorRegistry& registry = Registry();
    std::lock_guard<std::mutex> guard(registry.mutex);
    // Registered last, once every field above is set, so the list does not show a half-built
    // allocator.
    registry.list.Append(&allocator->m_node);
    return allocator;
}

void TavMemoryBlockAllocator::Destroy(TavMemoryBlockAllocator* allocator)
{
    if (!allocator)
        return;
    if (allocator->GetPageCount() != 0 && !(allocator->m_flags & kFlagAllowLeaks))
        TAV_FATAL("block allocator \"%s\" destroyed with %u pages in use", allocator->m_name,
                  allocator->GetPageCount());
    delete allocator;
}

TavMemoryBlockAllocator::~TavMemoryBlockAllocator()
{
    {
        AllocatorRegistry& registry = Registry();
        std::lock_guard<std::mutex> guard(registry.mutex);
        if (m_node.IsLinked())
            registry.list.Remove(&m_node);
    }
    for (TavBlockPage*& spare : m_sparePage) {
        HeapFree(m_memoryId, spare);
        spare = nullptr;
    }
    delete[] m_sizeToClass;
    delete[] m_currentPage;
    // Pages still in use (allowed by flag bit 0) stay allocated; only the
    // array that indexed them goes.
    HeapFree(m_memoryId, m_pages);
    m_initialised = 0;
}

// Without a mutex, Lock and Unlock do nothing, and the callers must keep to one thread at a time
// themselves.
void TavMemoryBlockAllocator::Lock()
{
    if (m_mutex)
        m_mutex->LockRecursive();
}

void TavMemoryBlockAllocator::Unlock()
{
    if (m_mutex)
        m_mutex->UnlockRecursive();
}

// Makes an empty page and enters it in the page array, but not in a class list; Allocate does that
// by making it the head. With 8-byte pointers a 10-byte class gets stride 12 and a 2-byte class
// stride 8. Answers null, with nothing left allocated for the page, when the heap or the array has
// no room.
TavBlockPage* TavMemoryBlockAllocator::MakePage(uint32_t classIndex)
{
    const uint32_t entry = m_classes.Get(classIndex);
    const uint32_t blockSize = entry & 0xFFFF;
    const uint32_t blocks = entry >> 16;
    // A free block holds the link to the next free one, so no block may be
    // smaller than that link: tiny classes are spaced as if they were larger.
    const uint32_t stride = std::max<uint32_t>((blockSize + 3) & ~3u, sizeof(uint8_t*));
    const size_t bytes = sizeof(TavBlockPage) + 4 + size_t(stride) * blocks;
    auto* page = static_cast<TavBlockPage*>(HeapAllocate(m_memoryId, bytes));
    if (!page)
        return nullptr;
    page->next = nullptr;
    page->previous = nullptr;
    page->freeHead = nullptr;
    page->blockCount = blocks;
    page->usedCount = 0;
    page->nextUnused = FirstBlock(page);
    page->stride = uint16_t(stride);
    page->blockCount16 = uint16_t(blocks);
    page->classIndex = uint8_t(classIndex);
    page->lastByte = reinterpret_cast<uint8_t*>(page) + bytes - 1;
    if (!InsertPage(page)) {
        HeapFree(m_memoryId, page);
        return nullptr;
    }
    return page;
}

// Keeps the array in ascending address order, which the binary searches in FindPage and RemovePage
// depend on.
bool TavMemoryBlockAllocator::InsertPage(TavBlockPage* page)
{
    if (!m_pages) {
        m_pageCapacity = kInitialPageCapacity;
        m_pages = static_cast<TavBlockPage**>(HeapAllocate(m_memoryId, sizeof(TavBlockPage*) * m_pageCapacity));
        if (!m_pages)
            return false;
    } else if (m_pageCount == m_pageCapacity) {
        // All classes share one array; a busy allocator can need more than
        // the first 512 entries, so the array doubles rather than overflows.
        const uint32_t capacity = m_pageCapacity * 2;
        auto* pages = static_cast<TavBlockPage**>(HeapAllocate(m_memoryId, sizeof(TavBlockPage*) * capacity));
        // The old array is still in place here, so a failed growth loses no page; MakePage then
        // frees the new one.
        if (!pages)
            return false;
        std::memcpy(pages, m_pages, sizeof(TavBlockPage*) * m_pageCount);
        HeapFree(m_memoryId, m_pages);
        m_pages = pages;
        m_pageCapacity = capacity;
    }
    // Finds the first entry not below the page. With pages at 0x1000 and 0x3000, a page at 0x2000
    // ends with low = 1, and the entries from there move up by one.
    uint32_t low = 0, high = m_pageCount;
    while (low < high) {
        const uint32_t middle = (low + high) / 2;
        if (reinterpret_cast<uintptr_t>(m_pages[middle]) < reinterpret_cast<uintptr_t>(page))
            low = middle + 1;
        else
            high = middle;
    }
    std::memmove(m_pages + low + 1, m_pages + low, sizeof(TavBlockPage*) * (m_pageCount - low));
    m_pages[low] = page;
    ++m_pageCount;
    return true;
}

void TavMemoryBlockAllocator::RemovePage(TavBlockPage* page)
{
    uint32_t index = 0, high = m_pageCount;
    while (index < high) {
        const uint32_t middle = (index + high) / 2;
        if (reinterpret_cast<uintptr_t>(m_pages[middle]) < reinterpret_cast<uintptr_t>(page))
            index = middle + 1;
        else
            high = middle;
    }
    TAV_ASSERT(index < m_pageCount && m_pages[index] == page, "page not in the page array");
    std::memmove(m_pages + index, m_pages + index + 1, sizeof(TavBlockPage*) * (m_pageCount - index - 1));
    --m_pageCount;
    // The caller frees the page next, and FindPage would otherwise read lastByte from released
    // memory.
    if (m_lastFound == page)
        m_lastFound = nullptr;
    // The array stays, even empty: the next page would only allocate it again.
}

// Answers the page whose memory encloses the pointer, or null for a block that came straight from
// the heap. It writes m_lastFound even though it only searches, so callers hold the lock.
TavBlockPage* TavMemoryBlockAllocator::FindPage(const void* pointer)
{
    const auto address = reinterpret_cast<uintptr_t>(pointer);
    auto encloses = [address](const TavBlockPage* page) {
        return address >= reinterpret_cast<uintptr_t>(page) && address <= reinterpret_cast<uintptr_t>(page->lastByte);
    };
    if (m_lastFound && encloses(m_lastFound))
        return m_lastFound;
    uint32_t low = 0, high = m_pageCount;
    while (low < high) {
        const uint32_t middle = (low + high) / 2;
        TavBlockPage* page = m_pages[middle];
        if (address < reinterpret_cast<uintptr_t>(page))
            high = middle;
        else if (address > reinterpret_cast<uintptr_t>(page->lastByte))
            low = middle + 1;
        else {
            m_lastFound = page;
            return page;
        }
    }
    return nullptr;
}

void* TavMemoryBlockAllocator::Allocate(uint32_t size, uint32_t* outActualSize)
{
    if (size > m_largestBlockSize) {
        // Adds a quarter and rounds down to a multiple of 16 after adding 15: 1000 gives 1000 +
        // 250 + 15 = 1265, then 1264. The sum is 64-bit so that a size near the 32-bit limit is
        // refused instead of wrapping to a small block. No page is touched, so no lock is needed.
        const uint64_t grown = (uint64_t(size) + size / 4 + 15) & ~uint64_t(15);
        if (grown > 0xFFFFFFFFu)
            return nullptr;
        void* block = HeapAllocate(m_memoryId, size_t(grown));
        if (block && outActualSize)
            *outActualSize = uint32_t(grown);
        return block;
    }
    const uint32_t classIndex = m_sizeToClass[(size + 3) / 4];
    Lock();
    TavBlockPage* page = m_currentPage[classIndex];
    if (!page) {
        page = MakePage(classIndex);
        if (!page) {
            Unlock();
            return nullptr;
        }
        m_currentPage[classIndex] = page;
    }
    if (page->usedCount == 0 && m_sparePage[classIndex] == page) {
        // The kept empty page is in use again.
        m_sparePage[classIndex] = nullptr;
        --m_keptEmptyCount;
    }
    uint8_t* block;
    // Returned blocks go out first. When there are none, the page being listed means it is not
    // full, so nextUnused still points at a block inside it.
    if (page->freeHead) {
        block = page->freeHead;
        page->freeHead = ReadLink(block);
    } else {
        block = page->nextUnused;
        page->nextUnused += page->stride;
    }
    ++page->usedCount;
    // A full page is unlinked so that the list head has a free block whenever there is a head. The
    // head must move on before page->next is overwritten with the marker.
    if (page->usedCount == page->blockCount) {
        if (page->previous)
            page->previous->next = page->next;
        if (page->next)
            page->next->previous = page->previous;
        if (m_currentPage[classIndex] == page)
            m_currentPage[classIndex] = page->next;
        page->next = kOutOfList;
        page->previous = kOutOfList;
    }
    Unlock();
    if (outActualSize)
        *outActualSize = m_classes.Get(classIndex) & 0xFFFF;
    return block;
}

// Puts the block at the front of its page's free list, so it is the next one that page hands out.
// The link overwrites the block's first bytes, so its contents are gone after this call.
void TavMemoryBlockAllocator::Free(void* pointer)
{
    if (!pointer)
        return;
    Lock();
    TavBlockPage* page = FindPage(pointer);
    if (!page) {
        Unlock();
        HeapFree(m_memoryId, pointer);
        return;
    }
    auto* block = static_cast<uint8_t*>(pointer);
    TAV_ASSERT((block - FirstBlock(page)) % page->stride == 0, "pointer inside a block given to Free");
    WriteLink(block, page->freeHead);
    page->freeHead = block;
    --page->usedCount;
    const uint32_t classIndex = page->classIndex;
    // Read before any relinking: a full page is in no list, so its links are markers and must not
    // be followed.
    const bool wasFull = page->next == kOutOfList;
    // Keeping one empty page per class stops an alternating Allocate and Free from making and
    // releasing a page each time.
    if (page->usedCount == 0 && !m_sparePage[classIndex]) {
        // Kept as it is, listed and indexed, for this class's next block.
        if (wasFull) {
            TavBlockPage* head = m_currentPage[classIndex];
            page->previous = nullptr;
            page->next = head;
            if (head)
                head->previous = page;
            m_currentPage[classIndex] = page;
        }
        m_sparePage[classIndex] = page;
        ++m_keptEmptyCount;
    } else if (page->usedCount == 0) {
        // The class already has a spare, so this page goes back to the heap. A page of one block
        // goes from full to empty in one step and has no list to leave.
        if (!wasFull) {
            if (page->previous)
                page->previous->next = page->next;
            if (page->next)
                page->next->previous = page->previous;
            if (m_currentPage[classIndex] == page)
                m_currentPage[classIndex] = page->next;
        }
        RemovePage(page);
        HeapFree(m_memoryId, page);
    } else if (wasFull) {
        // The page has a free block again and becomes the head, so the class's next Allocate uses
        // it.
        TavBlockPage* head = m_currentPage[classIndex];
        page->previous = nullptr;
        page->next = head;
        if (head)
            head->previous = page;
        m_currentPage[classIndex] = page;
    }
    Unlock();
}

uint32_t TavMemoryBlockAllocator::GetBlockSize(const void* pointer)
{
    if (!pointer)
        return 0;
    Lock();
    TavBlockPage* page = FindPage(pointer);
    // Gives the stride, not the class size: 12 for a 10-byte class. It is copied under the lock
    // because another thread may release the page afterwards; the return line only tests the
    // pointer.
    const uint32_t size = page ? page->stride : 0;
    Unlock();
    return page ? size : HeapSize(pointer);
}

// Counts the head page only, not the whole class; 0 when the class has no listed page or the index
// is out of range.
uint32_t TavMemoryBlockAllocator::GetCurrentPageUsed(uint32_t classIndex) const
{
    const TavBlockPage* page = classIndex < m_classCount ? m_currentPage[classIndex] : nullptr;
    return page ? page->usedCount : 0;
}

// Checks the order InsertPage keeps. Equal neighbours fail too, since a page may be entered only
// once; an array of 0 or 1 pages passes.
bool TavMemoryBlockAllocator::IsPageArraySorted() const
{
    for (uint32_t i = 1; i < m_pageCount; ++i)
        if (reinterpret_cast<uintptr_t>(m_pages[i - 1]) >= reinterpret_cast<uintptr_t>(m_pages[i]))
            return false;
    return true;
}
