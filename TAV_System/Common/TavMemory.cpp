#include "TavMemory.h"

#include "TavAssert.h"
#include "TavMutex.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// Constant-initialised, so static initialisers of any unit may allocate or
// register ids before this unit's dynamic initialisation, and they stay usable
// during static teardown.
constinit TavMutex g_memoryLock;
constinit TavLinkedList<TavMemoryId> g_memoryIds;
constinit TavLinkedList<TavHeap> g_heaps;
constinit TavHeap* g_heapRegistry[TavHeap::kMaxHeaps] = {};
std::atomic<uint32_t> g_failedAllocations{0};
std::atomic<uint64_t> g_heapAllocations{0};
std::atomic<int32_t> g_autoreleasePool{0};

// The tracker of this platform records nothing and hands every heap the same
// placeholder.
int g_trackerPlaceholder = 0;

void CopyName(char* destination, size_t capacity, const char* name)
{
    if (!name)
        name = "";
    std::strncpy(destination, name, capacity - 1);
    destination[capacity - 1] = '\0';
}

bool IsPowerOfTwo(uint32_t value)
{
    return value != 0 && (value & (value - 1)) == 0;
}

uint32_t RaiseAlignment(uint32_t alignment)
{
    if (alignment < 16)
        alignment = 16;
    if (!IsPowerOfTwo(alignment))
        TAV_FATAL("memory alignment %u is not a power of two", alignment);
    return alignment;
}

TavMemoryBlockHeader ReadHeader(const uint8_t* p)
{
    TavMemoryBlockHeader header;
    std::memcpy(&header, p - TavMemory::kHeaderSize, sizeof(header));
    return header;
}

void WriteHeader(uint8_t* p, const TavMemoryBlockHeader& header)
{
    std::memcpy(p - TavMemory::kHeaderSize, &header, sizeof(header));
}

// The header of any pointer into a block's first 16 bytes.
uint8_t* BlockStart(const void* pointer)
{
    return reinterpret_cast<uint8_t*>(reinterpret_cast<uintptr_t>(pointer) & ~uintptr_t(15));
}

// Writes header and footer around p for a block whose underlying address is raw.
void FrameBlock(uint8_t* p, uint8_t* raw, TavHeap* heap, size_t size, uint16_t flags)
{
    std::memcpy(p + size, TavMemory::kFooter, TavMemory::kFooterSize);
    TavMemoryBlockHeader header;
    header.size = static_cast<int32_t>(size);
    header.rawOffset = static_cast<uint32_t>(p - raw);
    header.heapIndex = heap ? heap->GetRegistryIndex() : 0;
    header.marker = TavMemory::kMarkerAllocated;
    header.flags = flags;
    WriteHeader(p, header);
}

void ReportFailure(TavHeap* heap, size_t size, const char* file, const char* function, int line)
{
    g_failedAllocations.fetch_add(1, std::memory_order_relaxed);
    std::fprintf(stderr, "TavMemory: failed to allocate %zu bytes from \"%s\" (%s, %s:%d)\n", size,
                 heap ? heap->GetName() : "(no heap)", function ? function : "?", file ? file : "?", line);
}

// Requests above this cannot be described by the header's 32-bit size.
constexpr size_t kMaxRequest = 0x7fffffffu - 0x10000u;

}  // namespace

// ---------------------------------------------------------------------------
// Memory ids

TavMemoryId::TavMemoryId(const char* name) : m_node(this)
{
    Register(name);
}

TavMemoryId::TavMemoryId(const char* name, uint32_t flags) : m_node(this)
{
    Register(name);
    if (flags != 0x80000000u && flags != 0xc0000000u && flags != 0x40000000u)
        TAV_FATAL("memory id \"%s\" has flags 0x%08x outside the accepted values", m_name, flags);
    m_flags = flags;
}

void TavMemoryId::Register(const char* name)
{
    m_marker = kMarkerValid;
    m_flags = kFlagsDefault;
    CopyName(m_name, sizeof(m_name), name);
    TavMemory::Lock();
    g_memoryIds.Append(&m_node);
    TavMemory::Unlock();
}

TavMemoryId::~TavMemoryId()
{
    TavMemory::Lock();
    if (m_node.list)
        m_node.list->Remove(&m_node);
    TavMemory::Unlock();
    m_marker = 0;
}

void* TavMemoryId::operator new(size_t size)
{
    static TavMemoryId s_newMemoryId("New TavMemoryId");
    return ::operator new(size, &s_newMemoryId, __FILE__, __func__, __LINE__);
}

void TavMemoryId::operator delete(void* pointer)
{
    ::operator delete(pointer);
}

TavLinkedList<TavMemoryId>& TavMemoryId::GetList()
{
    return g_memoryIds;
}

// ---------------------------------------------------------------------------
// Heaps

TavHeap::TavHeap(const char* name) : m_node(this)
{
    CopyName(m_name, sizeof(m_name), name);
    m_trackerHandle = &g_trackerPlaceholder;
    TavMemory::Lock();
    for (uint32_t i = 0; i < kMaxHeaps; ++i) {
        if (!g_heapRegistry[i]) {
            g_heapRegistry[i] = this;
            m_registryIndex = i + 1;
            break;
        }
    }
    if (m_registryIndex == 0)
        TAV_FATAL("more than %u heaps are alive; heap \"%s\" cannot be registered", kMaxHeaps, m_name);
    g_heaps.Append(&m_node);
    TavMemory::Unlock();
}

TavHeap::~TavHeap()
{
    TavMemory::Lock();
    m_trackerHandle = nullptr;
    if (m_node.list)
        m_node.list->Remove(&m_node);
    if (m_registryIndex != 0)
        g_heapRegistry[m_registryIndex - 1] = nullptr;
    m_registryIndex = 0;
    TavMemory::Unlock();
}

int32_t TavHeap::QueryStatistics()
{
    int32_t scratch0 = 0, scratch1 = 0, scratch2 = 0;
    return GetStatistics(&scratch0, &scratch1, &scratch2);
}

TavHeap* TavHeap::FromRegistryIndex(uint32_t index)
{
    if (index == 0 || index > kMaxHeaps)
        return nullptr;
    return g_heapRegistry[index - 1];
}

TavLinkedList<TavHeap>& TavHeap::GetList()
{
    return g_heaps;
}

namespace {
// The default heaps are built in static storage on first use and never
// destroyed, so that blocks freed during static teardown still find them.
template <typename HeapType>
TavHeap* MakeDefaultHeap()
{
    alignas(HeapType) static unsigned char storage[sizeof(HeapType)];
    return new (storage) HeapType();
}
}  // namespace

TavHeap* TavHeap::GetDefaultVirtualHeap()
{
    static TavHeap* s_heap = MakeDefaultHeap<TavVirtualHeap>();
    return s_heap;
}

TavHeap* TavHeap::GetDefaultPhysicalHeap()
{
    static TavHeap* s_heap = MakeDefaultHeap<TavPhysicalHeap>();
    return s_heap;
}

void* TavHeap::AllocateFromPool(TavMemoryId*, size_t size, uint32_t alignment, uint16_t flags, const char* file,
                                const char* function, int line)
{
    TavMemory::Lock();
    alignment = RaiseAlignment(alignment);
    uint8_t* raw = nullptr;
    if (m_core && size <= kMaxRequest)
        raw = static_cast<uint8_t*>(
            m_core->Allocate(static_cast<uint32_t>(size + alignment + 31), 4, nullptr));
    if (!raw) {
        TavMemory::Unlock();
        ReportFailure(this, size, file, function, line);
        return nullptr;
    }
    uint8_t* p = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(raw) + alignment + 15) &
                                            ~uintptr_t(alignment - 1));
    FrameBlock(p, raw, this, size, flags);
    TavMemory::Unlock();
    return p;
}

void TavHeap::FreeToPool(TavMemoryId*, void* pointer)
{
    TavMemory::Lock();
    CheckAllocation(pointer);
    uint8_t* p = BlockStart(pointer);
    TavMemoryBlockHeader header = ReadHeader(p);
    header.size = 0;
    header.marker = TavMemory::kMarkerFreed;
    WriteHeader(p, header);
    if (m_core)
        m_core->Free(p - header.rawOffset);
    TavMemory::Unlock();
}

TavVirtualHeap::TavVirtualHeap(const char* name) : TavHeap(name)
{
    m_kind = kKindVirtual;
}

int32_t TavVirtualHeap::GetAllocationSize(const void* pointer)
{
    TavMemory::Lock();
    const TavMemoryBlockHeader header = ReadHeader(BlockStart(pointer));
    TavHeap* owner = TavHeap::FromRegistryIndex(header.heapIndex);
    int32_t size;
    if (owner && owner->GetKind() == kKindPool) {
        size = owner->GetAllocationSize(pointer);
    } else {
        CheckAllocation(pointer);
        size = header.size;
    }
    TavMemory::Unlock();
    return size;
}

int32_t TavTrackingHeap::GetStatistics(int32_t* outStatistic0, int32_t* outStatistic1, int32_t* outStatistic2)
{
    if (outStatistic0)
        *outStatistic0 = 0;
    if (outStatistic1)
        *outStatistic1 = 0;
    if (outStatistic2) {
        *outStatistic2 = -1;
        return -1;
    }
    return 0;
}

void TavTrackingHeap::RegisterAllocation(TavTrackingHandle* handle, TavHeap*, TavMemoryId*, int32_t)
{
    TavMemory::Lock();
    handle->live = 1;
    handle->value = 0;
    TavMemory::Unlock();
}

void TavTrackingHeap::UnregisterAllocation(TavTrackingHandle* handle, TavHeap*, TavMemoryId*)
{
    TavMemory::Lock();
    handle->live = 0;
    TavMemory::Unlock();
}

TavPoolHeap::TavPoolHeap(const char* name, void* pool, uint32_t poolSize) : TavHeap(name)
{
    m_kind = kKindPool;
    m_poolCore.Initialise(pool, poolSize);
    m_core = &m_poolCore;
}

int32_t TavPoolHeap::GetAllocationSize(const void* pointer)
{
    TavMemory::Lock();
    CheckAllocation(pointer);
    const int32_t size = ReadHeader(BlockStart(pointer)).size;
    TavMemory::Unlock();
    return size;
}

// ---------------------------------------------------------------------------
// Pool core

namespace {
struct PoolBlock {
    uint32_t zero;
    uint32_t next;
    uint32_t sizeWord;
    uint32_t address;
};

// Block headers may sit at any byte offset (a split leaves the next header
// right after the data), so they are copied rather than dereferenced.
PoolBlock LoadBlock(const uint8_t* block)
{
    PoolBlock b;
    std::memcpy(&b, block, sizeof(b));
    return b;
}

void StoreBlock(uint8_t* block, const PoolBlock& b)
{
    std::memcpy(block, &b, sizeof(b));
}

uint32_t SizeOf(const PoolBlock& b)
{
    return b.sizeWord & ~TavHeapCore::kFreeBit;
}

bool IsFree(const PoolBlock& b)
{
    return (b.sizeWord & TavHeapCore::kFreeBit) != 0;
}
}  // namespace

void TavHeapCore::Initialise(void* pool, uint32_t size)
{
    if (!pool || (reinterpret_cast<uintptr_t>(pool) & 15) != 0)
        TAV_FATAL("a heap pool must be 16-byte aligned");
    if (size < 2 * kBlockHeaderSize || size > 0x7fffffffu)
        TAV_FATAL("a heap pool of %u bytes is outside 32 bytes to 2 GiB", size);
    m_poolBase = static_cast<uint8_t*>(pool);
    m_poolSize = size;
    m_usedList = nullptr;
    m_peak = 0;
    m_usedBytes = 0;
    m_usedCount = 0;
    StoreBlock(m_poolBase, PoolBlock{0, kNoBlock, (size - kBlockHeaderSize) | kFreeBit, 0});
    m_freeList = m_poolBase;
}

void TavHeapCore::UnlinkFree(uint8_t* block)
{
    const uint32_t target = OffsetOf(block);
    const uint32_t after = LoadBlock(block).next;
    if (m_freeList == block) {
        m_freeList = after == kNoBlock ? nullptr : BlockAt(after);
        return;
    }
    for (uint8_t* cursor = m_freeList; cursor;) {
        PoolBlock c = LoadBlock(cursor);
        if (c.next == target) {
            c.next = after;
            StoreBlock(cursor, c);
            return;
        }
        cursor = c.next == kNoBlock ? nullptr : BlockAt(c.next);
    }
}

void TavHeapCore::PushFree(uint8_t* block)
{
    PoolBlock b = LoadBlock(block);
    b.next = m_freeList ? OffsetOf(m_freeList) : kNoBlock;
    StoreBlock(block, b);
    m_freeList = block;
}

void* TavHeapCore::Allocate(uint32_t size, uint32_t alignment, void** outBlock)
{
    if (!m_poolBase)
        return nullptr;
    if (alignment < 16)
        alignment = 16;
    const uint64_t rounded = (uint64_t(size) + 3) & ~uint64_t(3);

    uint8_t* previous = nullptr;
    for (uint8_t* block = m_freeList; block;) {
        PoolBlock b = LoadBlock(block);
        uint8_t* following = b.next == kNoBlock ? nullptr : BlockAt(b.next);
        if (!IsFree(b)) {
            previous = block;
            block = following;
            continue;
        }
        const uintptr_t data = reinterpret_cast<uintptr_t>(block) + kBlockHeaderSize;
        const uintptr_t aligned = (data + alignment - 1) & ~uintptr_t(alignment - 1);
        const uint64_t need = uint64_t(aligned - data) + rounded;
        const uint32_t s = SizeOf(b);
        if (s < need) {
            previous = block;
            block = following;
            continue;
        }
        uint32_t takenSize = s;
        uint32_t successor = b.next;
        if (uint64_t(s) - kBlockHeaderSize > need && s >= kBlockHeaderSize) {
            // Split: the remainder becomes a free block in this block's place.
            const uint32_t splitOffset = OffsetOf(block) + kBlockHeaderSize + static_cast<uint32_t>(need);
            StoreBlock(BlockAt(splitOffset),
                       PoolBlock{0, b.next, (s - static_cast<uint32_t>(need) - kBlockHeaderSize) | kFreeBit, 0});
            takenSize = static_cast<uint32_t>(need);
            successor = splitOffset;
        }
        // Unlink from the free list: the predecessor (or the head) takes the
        // successor.
        if (previous) {
            PoolBlock p = LoadBlock(previous);
            p.next = successor;
            StoreBlock(previous, p);
        } else {
            m_freeList = successor == kNoBlock ? nullptr : BlockAt(successor);
        }
        // Push at the head of the used list.
        b.zero = 0;
        b.sizeWord = takenSize;
        b.address = static_cast<uint32_t>(aligned - reinterpret_cast<uintptr_t>(m_poolBase));
        b.next = m_usedList ? OffsetOf(m_usedList) : kNoBlock;
        StoreBlock(block, b);
        m_usedList = block;
        m_usedBytes += takenSize;
        m_usedCount += 1;
        if (m_usedBytes > m_peak)
            m_peak = m_usedBytes;
        if (outBlock)
            *outBlock = block;
        return reinterpret_cast<void*>(aligned);
    }
    return nullptr;
}

int32_t TavHeapCore::Free(void* address)
{
    if (!m_poolBase)
        return 0;
    const uintptr_t a = reinterpret_cast<uintptr_t>(address);
    const uintptr_t base = reinterpret_cast<uintptr_t>(m_poolBase);
    if (a <= base || a >= base + m_poolSize)
        return 0;
    const uint32_t wanted = static_cast<uint32_t>(a - base);

    uint8_t* previous = nullptr;
    uint8_t* block = m_usedList;
    PoolBlock b{};
    while (block) {
        b = LoadBlock(block);
        if (!IsFree(b) && b.address == wanted)
            break;
        previous = block;
        block = b.next == kNoBlock ? nullptr : BlockAt(b.next);
    }
    if (!block)
        return 0;

    // Unlink from the used list.
    uint8_t* afterUsed = b.next == kNoBlock ? nullptr : BlockAt(b.next);
    if (previous) {
        PoolBlock p = LoadBlock(previous);
        p.next = afterUsed ? OffsetOf(afterUsed) : kNoBlock;
        StoreBlock(previous, p);
    } else {
        m_usedList = afterUsed;
    }
    const uint32_t size = SizeOf(b);
    b.zero = 0;
    b.address = 0;
    b.sizeWord = size | kFreeBit;
    StoreBlock(block, b);
    PushFree(block);
    m_usedBytes -= size;
    m_usedCount -= 1;

    const uint64_t poolEnd = uint64_t(m_poolSize);

    // Merge with the following block when it is free.
    const uint64_t followingOffset = uint64_t(OffsetOf(block)) + kBlockHeaderSize + SizeOf(LoadBlock(block));
    if (followingOffset < poolEnd) {
        uint8_t* following = BlockAt(static_cast<uint32_t>(followingOffset));
        const PoolBlock f = LoadBlock(following);
        if (IsFree(f)) {
            UnlinkFree(following);
            PushFree(following);
            UnlinkFree(block);
            PushFree(block);
            PoolBlock merged = LoadBlock(block);
            const PoolBlock absorbed = LoadBlock(following);
            merged.sizeWord = (SizeOf(merged) + SizeOf(absorbed) + kBlockHeaderSize) | kFreeBit;
            merged.next = absorbed.next;
            StoreBlock(block, merged);
        }
    }

    // Merge with the preceding block: the last free block in list order whose
    // end is this block's start.
    uint8_t* preceding = nullptr;
    const uint32_t thisOffset = OffsetOf(block);
    for (uint8_t* cursor = m_freeList; cursor;) {
        const PoolBlock c = LoadBlock(cursor);
        const uint64_t end = uint64_t(OffsetOf(cursor)) + kBlockHeaderSize + SizeOf(c);
        if (cursor != block && IsFree(c) && end == thisOffset && end < poolEnd)
            preceding = cursor;
        cursor = c.next == kNoBlock ? nullptr : BlockAt(c.next);
    }
    if (preceding) {
        UnlinkFree(block);
        PushFree(block);
        UnlinkFree(preceding);
        PushFree(preceding);
        PoolBlock merged = LoadBlock(preceding);
        const PoolBlock absorbed = LoadBlock(block);
        merged.sizeWord = (SizeOf(merged) + SizeOf(absorbed) + kBlockHeaderSize) | kFreeBit;
        merged.next = absorbed.next;
        StoreBlock(preceding, merged);
    }
    return 1;
}

int32_t TavHeapCore::GetBlockSize(const void* address) const
{
    const uintptr_t a = reinterpret_cast<uintptr_t>(address);
    const uintptr_t base = reinterpret_cast<uintptr_t>(m_poolBase);
    for (uint8_t* block = m_usedList; block;) {
        const PoolBlock b = LoadBlock(block);
        if (!IsFree(b) && base + b.address == a)
            return static_cast<int32_t>(SizeOf(b));
        block = b.next == kNoBlock ? nullptr : BlockAt(b.next);
    }
    return -1;
}

uint32_t TavHeapCore::GetFreeBlocks(BlockInfo* out, uint32_t maxCount) const
{
    uint32_t count = 0;
    for (uint8_t* block = m_freeList; block;) {
        const PoolBlock b = LoadBlock(block);
        if (out && count < maxCount)
            out[count] = BlockInfo{OffsetOf(block), SizeOf(b), IsFree(b)};
        ++count;
        block = b.next == kNoBlock ? nullptr : BlockAt(b.next);
    }
    return count;
}

// ---------------------------------------------------------------------------
// Allocation interface

void* TavMemory::Allocate(TavHeap* heap, TavMemoryId* memoryId, size_t size, uint32_t alignment, uint16_t flags,
                          const char* file, const char* function, int line)
{
    if (memoryId && memoryId->GetPoolHeap())
        return memoryId->GetPoolHeap()->AllocateFromPool(memoryId, size, alignment, flags, file, function, line);

    Lock();
    alignment = RaiseAlignment(alignment);
    uint8_t* raw = nullptr;
    if (size <= kMaxRequest) {
        // The platform heap usually answers 16-byte-aligned blocks; on a heap
        // that does not, fall back to smaller granules with more slack.
        for (uint32_t granule = 16; granule >= 4; granule /= 2) {
            const size_t request = alignment <= granule ? size + 32 : size + alignment + 32 - granule;
            void* candidate = std::malloc(request);
            if (!candidate)
                break;
            if ((reinterpret_cast<uintptr_t>(candidate) % granule) == 0) {
                raw = static_cast<uint8_t*>(candidate);
                break;
            }
            std::free(candidate);
        }
    }
    if (!raw) {
        Unlock();
        ReportFailure(heap, size, file, function, line);
        return nullptr;
    }
    g_heapAllocations.fetch_add(1, std::memory_order_relaxed);
    uint8_t* p = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(raw) + alignment + 15) &
                                            ~uintptr_t(alignment - 1));
    FrameBlock(p, raw, heap, size, flags);
    Unlock();
    return p;
}

void TavMemory::Free(TavHeap* heap, TavMemoryId*, void* pointer)
{
    if (!pointer)
        return;
    Lock();
    uint8_t* p = BlockStart(pointer);
    TavMemoryBlockHeader header = ReadHeader(p);
    TavHeap* owner = TavHeap::FromRegistryIndex(header.heapIndex);
    if (owner && owner->GetKind() == TavHeap::kKindPool) {
        owner->FreeToPool(nullptr, pointer);
    } else {
        if (heap)
            heap->CheckAllocation(pointer);
        uint8_t* raw = p - header.rawOffset;
        header.size = 0;
        header.marker = kMarkerFreed;
        header.flags = 0;
        WriteHeader(p, header);
        std::free(raw);
    }
    Unlock();
}

void TavMemory::AllocateHandle(TavMemoryHandle* handle, TavHeap* heap, TavMemoryId* memoryId, size_t size,
                               uint32_t alignment)
{
    handle->flag = 0;
    handle->pointer = Allocate(heap, memoryId, size, alignment, 3, __FILE__, __func__, __LINE__);
}

void TavMemory::FreeHandle(TavHeap* heap, TavMemoryId* memoryId, TavMemoryHandle* handle)
{
    Free(heap, memoryId, handle->pointer);
    handle->pointer = nullptr;
}

namespace {
TavMemoryId& ZlibMemoryId()
{
    static TavMemoryId s_id("ZLIB");
    return s_id;
}
}  // namespace

void* TavMemory::zcalloc(void*, unsigned items, unsigned size)
{
    const uint64_t bytes = uint64_t(items) * uint64_t(size);
    if (bytes > kMaxRequest)
        return nullptr;
    return Allocate(TavHeap::GetDefaultVirtualHeap(), &ZlibMemoryId(), static_cast<size_t>(bytes), 16, 1, __FILE__,
                    __func__, __LINE__);
}

void TavMemory::zcfree(void*, void* pointer)
{
    Free(TavHeap::GetDefaultVirtualHeap(), &ZlibMemoryId(), pointer);
}

void TavMemory::Lock()
{
    g_memoryLock.LockRecursive();
}

void TavMemory::Unlock()
{
    g_memoryLock.UnlockRecursive();
}

void TavMemory::InitialiseLate() {}

void TavMemory::Initialise() {}

void TavMemory::Update(float) {}

void TavMemory::OnThreadChange()
{
    Lock();
    Unlock();
}

const TavMemoryBlockHeader* TavMemory::GetHeader(const void* pointer)
{
    if (!pointer)
        return nullptr;
    return reinterpret_cast<const TavMemoryBlockHeader*>(BlockStart(pointer) - kHeaderSize);
}

bool TavMemory::CheckGuards(const void* pointer)
{
    if (!pointer)
        return false;
    const uint8_t* p = BlockStart(pointer);
    const TavMemoryBlockHeader header = ReadHeader(p);
    if (header.marker != kMarkerAllocated || header.size < 0)
        return false;
    return std::memcmp(p + header.size, kFooter, kFooterSize) == 0;
}

uint32_t TavMemory::GetFailedAllocationCount()
{
    return g_failedAllocations.load(std::memory_order_relaxed);
}

uint64_t TavMemory::GetHeapAllocationCount()
{
    return g_heapAllocations.load(std::memory_order_relaxed);
}

// ---------------------------------------------------------------------------
// Autorelease pool

void TavAutoreleasePool::Create()
{
    g_autoreleasePool.store(1);
}

void TavAutoreleasePool::Release()
{
    g_autoreleasePool.store(0);
}

int32_t TavAutoreleasePool::IsActive()
{
    return g_autoreleasePool.load();
}

// ---------------------------------------------------------------------------
// Object creation with a memory id

void* operator new(size_t size, TavMemoryId*, const char*, const char*, int)
{
    return ::operator new(size);
}

void* operator new[](size_t size, TavMemoryId*, const char*, const char*, int)
{
    return ::operator new[](size);
}

void operator delete(void* pointer, TavMemoryId*, const char*, const char*) noexcept
{
    if (pointer)
        ::operator delete(pointer);
}

void operator delete[](void* pointer, TavMemoryId*, const char*, const char*) noexcept
{
    if (pointer)
        ::operator delete[](pointer);
}

void operator delete(void* pointer, TavMemoryId*, const char*, const char*, int) noexcept
{
    if (pointer)
        ::operator delete(pointer);
}

void operator delete[](void* pointer, TavMemoryId*, const char*, const char*, int) noexcept
{
    if (pointer)
        ::operator delete[](pointer);
}
