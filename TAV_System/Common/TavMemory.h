#pragma once

// The engine's memory layer: memory ids, heaps, the engine allocation
// interface and the object creation with a memory id.
//
// Memory ids. Every allocation names what the memory is for with a
// TavMemoryId. Ids are usually static objects of the unit that uses them:
//
//     static TavMemoryId s_memId("TavAppStartUp");
//
// Constructing an id allocates nothing; ids link themselves into one global
// list that lives until exit.
//
// Object creation with a memory id. Most code creates objects with
//
//     Foo* foo = TAV_NEW(&s_memId) Foo(args);
//     ...
//     TAV_DELETE(foo);
//
// which allocates from the general heap exactly as plain new does (no block
// header, no lock); the id and the caller's location travel with the call for
// accounting tools. TAV_NEW_ARRAY / TAV_DELETE_ARRAY are the array forms.
//
// Engine allocation interface. TavMemory::Allocate takes a heap, a memory id,
// a size, an alignment, a 16-bit flags word and the caller's location, and
// wraps every block in a 16-byte header and a 16-byte footer:
//
//     p - 16   int32   size: the requested size; 0 after free
//     p - 12   uint32  raw offset: p minus the address the underlying heap
//                      returned (see "64-bit" below)
//     p -  8   uint32  heap index: 1 + the heap's slot in the heap registry,
//                      0 for "no heap" (see "64-bit" below)
//     p -  4   uint16  marker: 0xBEEF while allocated, 0xDEAD after free
//     p -  2   uint16  flags: the caller's flags (0 after free on the general
//                      path; kept when a pool block is freed)
//     p + size 16      footer: "TAV Footer Data" and its NUL
//
// 64-bit: the header keeps its 16 bytes and every field at its offset, but a
// 4-byte field cannot hold a 64-bit pointer. The raw-pointer field therefore
// holds the distance from the raw address up to p (always below 2^32: at most
// the alignment plus 16), and the heap field holds a small index into a
// process-wide registry of live heaps (at most kMaxHeaps), which every TavHeap
// joins on construction and leaves on destruction. Both are turned back into
// pointers by the free path.
//
// No operation checks the marker or the footer; TavMemory::CheckGuards reads
// them for diagnostics and tests.
//
// Every allocation, free and size query runs under the memory system's
// recursive lock, so any thread may allocate.

#include "TavLinkedList.h"

#include <cstddef>
#include <cstdint>

class TavHeap;
class TavHeapCore;

// ---------------------------------------------------------------------------
// Memory ids

class TavMemoryId {
public:
    static constexpr uint32_t kMarkerValid = 0x1337f00d;
    static constexpr uint32_t kFlagsDefault = 0xc0000000u;
    static constexpr uint32_t kMaxNameLength = 31;

    // Marker 0x1337f00d, flags 0xc0000000, the name's first 31 characters,
    // appended to the global list of ids.
    explicit TavMemoryId(const char* name);
    // As above, then the flags, which must be 0x80000000, 0x40000000 or
    // 0xc0000000; any other value is a programming error (fatal stop).
    TavMemoryId(const char* name, uint32_t flags);
    // Unlinks the id from the global list and clears the marker.
    ~TavMemoryId();

    TavMemoryId(const TavMemoryId&) = delete;
    TavMemoryId& operator=(const TavMemoryId&) = delete;

    // Ids created at run time are allocated under the id "New TavMemoryId".
    static void* operator new(size_t size);
    static void operator delete(void* pointer);

    const char* GetName() const { return m_name; }
    uint32_t GetFlags() const { return m_flags; }
    // 0x1337f00d while the id is valid, 0 after destruction.
    uint32_t GetMarker() const { return m_marker; }

    // When set, every TavMemory::Allocate under this id goes to that heap's
    // pool. Null for every id at start.
    TavHeap* GetPoolHeap() const { return m_poolHeap; }
    void SetPoolHeap(TavHeap* heap) { m_poolHeap = heap; }

    // The global list of ids (in order of construction). Walk it under
    // TavMemory::Lock.
    static TavLinkedList<TavMemoryId>& GetList();

private:
    void Register(const char* name);

    TavLinkedListNode<TavMemoryId> m_node;
    uint32_t m_marker = 0;
    uint32_t m_flags = 0;
    uint32_t m_reserved[2] = {0, 0};
    TavHeap* m_poolHeap = nullptr;
    char m_name[32] = {};
};

// ---------------------------------------------------------------------------
// Heaps

// The free-list pool behind a pool heap: one contiguous pool cut into blocks.
// Each block starts with a 16-byte block header:
//     +0  uint32  0
//     +4  uint32  the next block in its list (free or used), as an offset from
//                 the pool's base; kNoBlock ends the list
//     +8  uint32  size word: bits 0-30 the block's data bytes (which follow the
//                 header), bit 31 set while the block is free
//     +12 uint32  the address handed out for the block as an offset from the
//                 pool's base (0 while free)
// Offsets instead of pointers keep the header at 16 bytes on 64-bit; a pool is
// therefore below 2 GiB. The free list is unordered.
class TavHeapCore {
public:
    static constexpr uint32_t kBlockHeaderSize = 16;
    static constexpr uint32_t kFreeBit = 0x80000000u;
    static constexpr uint32_t kNoBlock = 0xffffffffu;

    struct BlockInfo {
        uint32_t offset = 0;  // of the block header from the pool's base
        uint32_t size = 0;    // data bytes
        bool free = false;
    };

    // Lays the core over a pool as one free block of size - 16 bytes. The
    // pool must be 16-byte aligned and between 32 bytes and 2 GiB (fatal
    // otherwise). The core does not own the pool.
    void Initialise(void* pool, uint32_t size);

    // Finds the first free block in list order that holds `size` bytes (rounded
    // up to 4) at `alignment` (raised to 16), splitting it when more than a
    // block header is left over. Answers the aligned address, or null when no
    // block fits (the pool is not grown). outBlock, when given, receives the
    // block's header address.
    void* Allocate(uint32_t size, uint32_t alignment, void** outBlock);

    // Frees the allocated block whose handed-out address is `address`, merging
    // it with a free neighbour on either side. Answers 1, or 0 when no
    // allocated block has that address.
    int32_t Free(void* address);

    // Size in data bytes of the allocated block at `address`, or -1.
    int32_t GetBlockSize(const void* address) const;

    uint8_t* GetPoolBase() const { return m_poolBase; }
    uint32_t GetPoolSize() const { return m_poolSize; }
    uint32_t GetPeak() const { return m_peak; }
    uint32_t GetUsedBytes() const { return m_usedBytes; }
    uint32_t GetUsedCount() const { return m_usedCount; }
    // Copies the free list in list order into out (up to maxCount entries);
    // answers the number of free blocks.
    uint32_t GetFreeBlocks(BlockInfo* out, uint32_t maxCount) const;

private:
    uint8_t* BlockAt(uint32_t offset) const { return m_poolBase + offset; }
    uint32_t OffsetOf(const uint8_t* block) const { return static_cast<uint32_t>(block - m_poolBase); }
    void UnlinkFree(uint8_t* block);
    void PushFree(uint8_t* block);

    uint8_t* m_freeList = nullptr;  // first free block
    uint8_t* m_usedList = nullptr;  // first allocated block
    uint8_t* m_poolBase = nullptr;
    uint32_t m_poolSize = 0;
    uint32_t m_peak = 0;
    uint32_t m_usedBytes = 0;
    uint32_t m_usedCount = 0;
};

// Base class of every heap. Heaps register in a global list (and in the heap
// registry the block header refers to) on construction.
class TavHeap {
public:
    enum Kind : int32_t { kKindPlain = 0, kKindVirtual = 1, kKindPool = 2 };
    static constexpr uint32_t kMaxHeaps = 64;
    static constexpr uint32_t kMaxNameLength = 127;

    // Kind 0, the name's first 127 characters, listed and registered. More
    // than kMaxHeaps live heaps is a programming error (fatal stop).
    explicit TavHeap(const char* name);
    virtual ~TavHeap();

    TavHeap(const TavHeap&) = delete;
    TavHeap& operator=(const TavHeap&) = delete;

    // Per-block check; no heap of this engine checks anything.
    virtual void CheckAllocation(const void* pointer) = 0;
    // Size in bytes of a block from this heap.
    virtual int32_t GetAllocationSize(const void* pointer) = 0;
    // Answer 1 in every heap of this engine.
    virtual int32_t IsAvailable() = 0;
    virtual int32_t IsTracked() = 0;
    // Three heap statistics. The tracking heap answers 0, 0 and -1 (and
    // returns -1 when the third output is given); the default heaps leave the
    // outputs untouched.
    virtual int32_t GetStatistics(int32_t* outStatistic0, int32_t* outStatistic1, int32_t* outStatistic2) = 0;
    // GetStatistics with scratch outputs.
    virtual int32_t QueryStatistics();
    // Answers 0 in every heap of this engine.
    virtual int32_t IsExternal() { return 0; }

    // The two default heaps, created on first use, living until exit. Most
    // callers pass the virtual heap.
    static TavHeap* GetDefaultVirtualHeap();
    static TavHeap* GetDefaultPhysicalHeap();

    // The pool path of TavMemory::Allocate / Free for a heap with a core.
    void* AllocateFromPool(TavMemoryId* memoryId, size_t size, uint32_t alignment, uint16_t flags,
                           const char* file, const char* function, int line);
    void FreeToPool(TavMemoryId* memoryId, void* pointer);

    int32_t GetKind() const { return m_kind; }
    const char* GetName() const { return m_name; }
    TavHeapCore* GetCore() const { return m_core; }
    void* GetTrackerHandle() const { return m_trackerHandle; }
    // 1 + the heap's registry slot: the value the block header stores.
    uint32_t GetRegistryIndex() const { return m_registryIndex; }
    // The live heap with that registry index, or null.
    static TavHeap* FromRegistryIndex(uint32_t index);

    // The global list of heaps. Walk it under TavMemory::Lock.
    static TavLinkedList<TavHeap>& GetList();

protected:
    int32_t m_kind = kKindPlain;
    char m_name[128] = {};
    TavLinkedListNode<TavHeap> m_node;
    void* m_trackerHandle = nullptr;
    TavHeapCore* m_core = nullptr;
    uint32_t m_registryIndex = 0;
};

// The default heaps over the platform heap.
class TavVirtualHeap : public TavHeap {
public:
    explicit TavVirtualHeap(const char* name = "Default Virtual Heap");
    void CheckAllocation(const void*) override {}
    // The block header's size; a pooled block asks its own heap.
    int32_t GetAllocationSize(const void* pointer) override;
    int32_t IsAvailable() override { return 1; }
    int32_t IsTracked() override { return 1; }
    int32_t GetStatistics(int32_t*, int32_t*, int32_t*) override { return 0; }
};

class TavPhysicalHeap : public TavVirtualHeap {
public:
    TavPhysicalHeap() : TavVirtualHeap("Default Physical Heap") {}
};

// A heap that allocates nothing: the graphics device accounts its GPU
// resources through it.
struct TavTrackingHandle {
    uint8_t live = 0;
    int32_t value = 0;
};

class TavTrackingHeap : public TavHeap {
public:
    TavTrackingHeap() : TavHeap("GPU Memory Resources") {}
    void CheckAllocation(const void*) override {}
    int32_t GetAllocationSize(const void*) override { return 0; }
    int32_t IsAvailable() override { return 1; }
    int32_t IsTracked() override { return 1; }
    int32_t GetStatistics(int32_t* outStatistic0, int32_t* outStatistic1, int32_t* outStatistic2) override;

    // Under the memory lock: the handle becomes {live 1, value 0}.
    static void RegisterAllocation(TavTrackingHandle* handle, TavHeap* heap, TavMemoryId* memoryId, int32_t size);
    // Under the memory lock: the handle's live flag becomes 0.
    static void UnregisterAllocation(TavTrackingHandle* handle, TavHeap* heap, TavMemoryId* memoryId);
};

// A heap whose blocks come from a free-list pool laid over caller memory.
// Bind a memory id to it with TavMemoryId::SetPoolHeap.
class TavPoolHeap : public TavHeap {
public:
    // pool: 16-byte aligned, owned by the caller, outliving the heap.
    TavPoolHeap(const char* name, void* pool, uint32_t poolSize);
    void CheckAllocation(const void*) override {}
    int32_t GetAllocationSize(const void* pointer) override;
    int32_t IsAvailable() override { return 1; }
    int32_t IsTracked() override { return 1; }
    int32_t GetStatistics(int32_t*, int32_t*, int32_t*) override { return 0; }

private:
    TavHeapCore m_poolCore;
};

// ---------------------------------------------------------------------------
// The allocation interface

// A block held through a handle (the sound module keeps pools in these).
struct TavMemoryHandle {
    uint8_t flag = 0;
    void* pointer = nullptr;
};

struct TavMemoryBlockHeader {
    int32_t size;
    uint32_t rawOffset;
    uint32_t heapIndex;
    uint16_t marker;
    uint16_t flags;
};
static_assert(sizeof(TavMemoryBlockHeader) == 16, "the block header is 16 bytes");

class TavMemory {
public:
    static constexpr uint16_t kMarkerAllocated = 0xBEEF;
    static constexpr uint16_t kMarkerFreed = 0xDEAD;
    static constexpr uint32_t kHeaderSize = 16;
    static constexpr uint32_t kFooterSize = 16;
    static constexpr char kFooter[16] = "TAV Footer Data";

    // Allocates `size` bytes aligned to `alignment` (raised to 16; must be a
    // power of two, else fatal) with header and footer. A memory id bound to a
    // pool heap allocates from that pool. Answers null when the platform heap
    // or the pool has no room; callers check.
    static void* Allocate(TavHeap* heap, TavMemoryId* memoryId, size_t size, uint32_t alignment, uint16_t flags,
                          const char* file, const char* function, int line);
    // Frees a block from Allocate; null is ignored. The memory id is not used;
    // the heap only for its (empty) check.
    static void Free(TavHeap* heap, TavMemoryId* memoryId, void* pointer);

    // handle = {flag 0, Allocate(..., flags 3)}.
    static void AllocateHandle(TavMemoryHandle* handle, TavHeap* heap, TavMemoryId* memoryId, size_t size,
                               uint32_t alignment);
    // Frees the handle's block and clears its pointer.
    static void FreeHandle(TavHeap* heap, TavMemoryId* memoryId, TavMemoryHandle* handle);

    // zlib's allocation functions (alloc_func / free_func): the default virtual
    // heap under the id "ZLIB", alignment 16, flags 1.
    static void* zcalloc(void* opaque, unsigned items, unsigned size);
    static void zcfree(void* opaque, void* pointer);

    // The memory system's recursive lock, created on first use.
    static void Lock();
    static void Unlock();

    // Start-up and per-frame steps; they change nothing any operation reads.
    static void InitialiseLate();
    static void Initialise();
    static void Update(float frameTime);
    // Called on thread creation and destruction: takes and releases the lock.
    static void OnThreadChange();

    // Diagnostics: the header of a block from Allocate, and whether its marker
    // reads 0xBEEF and its footer is intact.
    static const TavMemoryBlockHeader* GetHeader(const void* pointer);
    static bool CheckGuards(const void* pointer);
    // Number of allocations that answered null since start.
    static uint32_t GetFailedAllocationCount();
    // Number of blocks Allocate took from the platform heap since start
    // (pool heaps' blocks not included): a frame that allocates shows here.
    static uint64_t GetHeapAllocationCount();
};

// Allocate/Free with the caller's location filled in.
#define TAV_MEMORY_ALLOCATE(heap, memoryId, size, alignment, flags) \
    ::TavMemory::Allocate((heap), (memoryId), (size), (alignment), (flags), __FILE__, __func__, __LINE__)

// ---------------------------------------------------------------------------
// Platform autorelease pool (nothing to do on this platform).

class TavAutoreleasePool {
public:
    static void Create();
    static void Release();
    // 1 between Create and Release.
    static int32_t IsActive();
};

// ---------------------------------------------------------------------------
// Object creation with a memory id: the general heap, as plain new; the id
// and location are accepted for accounting and otherwise unused.

void* operator new(size_t size, TavMemoryId* memoryId, const char* file, const char* function, int line);
void* operator new[](size_t size, TavMemoryId* memoryId, const char* file, const char* function, int line);
// Nothing for null, otherwise the plain delete.
void operator delete(void* pointer, TavMemoryId* memoryId, const char* file, const char* function) noexcept;
void operator delete[](void* pointer, TavMemoryId* memoryId, const char* file, const char* function) noexcept;
// Matching forms the compiler calls if a constructor fails during TAV_NEW.
void operator delete(void* pointer, TavMemoryId* memoryId, const char* file, const char* function, int line) noexcept;
void operator delete[](void* pointer, TavMemoryId* memoryId, const char* file, const char* function,
                       int line) noexcept;

// TAV_NEW(&id) Foo(args): object creation under a memory id.
#define TAV_NEW(memoryId) new ((memoryId), __FILE__, __func__, __LINE__)
// TAV_NEW_ARRAY(&id, Foo, n): an array of n default-constructed objects.
#define TAV_NEW_ARRAY(memoryId, Type, count) new ((memoryId), __FILE__, __func__, __LINE__) Type[(count)]

// Destroys an object made by TAV_NEW (null is ignored). A plain delete, so a
// base-class pointer with a virtual destructor is deleted correctly.
template <typename T>
inline void TavDelete(T* object)
{
    delete object;
}
template <typename T>
inline void TavDeleteArray(T* objects)
{
    delete[] objects;
}
#define TAV_DELETE(object) ::TavDelete(object)
#define TAV_DELETE_ARRAY(objects) ::TavDeleteArray(objects)
