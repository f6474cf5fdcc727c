#include "TavStringSystem.h"

#include "TavAssert.h"
#include "TavBlockAllocator.h"
#include "TavMemory.h"
#include "TavMutex.h"
#include "TavString.h"

#include <atomic>

namespace {

// The smallest block class, which holds every string of the default room.
constexpr uint32_t kSmallBlockBytes = 20;

struct StringPool {
    TavMemoryId memoryId{"TavStringSystem", 0x40000000u};
    TavMutex mutex;
    TavMemoryBlockAllocator* data = nullptr;
    TavMemoryBlockAllocator* objects = nullptr;

    StringPool()
    {
        mutex.InitialiseRecursive();
        TavMemoryBlockAllocator::BlockSizeList sizes;
        sizes.Add(kSmallBlockBytes, 512);
        sizes.Add(36, 256);
        sizes.Add(72, 256);
        sizes.Add(136, 128);
        sizes.Add(264, 64);
        sizes.Add(520, 64);
        sizes.Add(1032, 32);
        sizes.Add(2056, 16);
        data = TavMemoryBlockAllocator::Create("TavString Data", &memoryId, sizes, &mutex, 0);
        // One record per block; the size is the record's own, rounded up so
        // that the records' pointers stay aligned.
        TavMemoryBlockAllocator::BlockSizeList records;
        records.Add((sizeof(TavStringT) + 7) & ~size_t(7), 512);
        objects = TavMemoryBlockAllocator::Create("TavString Objects", &memoryId, records, &mutex, 0);
    }
};

StringPool& Pool()
{
    // Created on first use and never destroyed: strings in static objects may
    // give their buffers back during exit.
    static StringPool* pool = new StringPool;
    return *pool;
}

// Short strings are made and dropped far more often than any other size, and
// the pool's lock costs more than the rest of such a string's life. So each
// thread keeps a few freed blocks of the smallest class and hands them out
// again without the lock. They stay in use as far as the pool can tell until
// the thread ends or calls FlushThreadCache.
//
// The cache is plain data, so it needs no construction and is never used
// after destruction; a separate object, touched on the first push, gives the
// blocks back when the thread ends and closes the cache for any string
// destroyed later in the thread's exit.
constexpr uint32_t kThreadCacheBlocks = 16;

struct ThreadCache {
    void* blocks[kThreadCacheBlocks];
    uint32_t count;
    bool closerRegistered;
    bool closed;
};

thread_local ThreadCache t_cache;

void FlushCache(ThreadCache& cache)
{
    if (cache.count == 0)
        return;
    StringPool& pool = Pool();
    pool.mutex.LockRecursive();
    for (uint32_t i = 0; i < cache.count; ++i)
        pool.data->Free(cache.blocks[i]);
    pool.mutex.UnlockRecursive();
    cache.count = 0;
}

struct ThreadCacheCloser {
    ~ThreadCacheCloser()
    {
        FlushCache(t_cache);
        t_cache.closed = true;
    }
};

thread_local ThreadCacheCloser t_cacheCloser;

bool PushToCache(void* buffer)
{
    ThreadCache& cache = t_cache;
    if (cache.closed || cache.count == kThreadCacheBlocks)
        return false;
    if (!cache.closerRegistered) {
        // Using the closer constructs it, which registers its destructor.
        static_cast<void>(&t_cacheCloser);
        cache.closerRegistered = true;
    }
    cache.blocks[cache.count++] = buffer;
    return true;
}

} // namespace

void* TavStringSystem::AllocateBuffer(uint32_t characters, uint32_t width, uint32_t* outCapacity)
{
    const uint64_t bytes = (uint64_t(characters) + 2) * width;
    if (bytes > 0x7FFFFFFFu)
        TAV_FATAL("string buffer of %u characters of width %u is too large", characters, width);
    ThreadCache& cache = t_cache;
    if (bytes <= kSmallBlockBytes && cache.count != 0) {
        if (outCapacity)
            *outCapacity = kSmallBlockBytes / width - 2;
        return cache.blocks[--cache.count];
    }
    uint32_t actual = 0;
    void* buffer = Pool().data->Allocate(uint32_t(bytes), &actual);
    if (!buffer)
        TAV_FATAL("out of memory for a string buffer of %u bytes", uint32_t(bytes));
    if (outCapacity)
        *outCapacity = actual / width - 2;
    return buffer;
}

namespace {

std::atomic<TavStringFreeHook> s_freeHook{nullptr};

void CallFreeHook(const void* buffer)
{
    if (TavStringFreeHook hook = s_freeHook.load(std::memory_order_acquire))
        hook(buffer);
}

} // namespace

TavStringFreeHook TavStringSystem::SetFreeHook(TavStringFreeHook hook)
{
    return s_freeHook.exchange(hook, std::memory_order_acq_rel);
}

void TavStringSystem::FreeBuffer(void* buffer)
{
    if (!buffer)
        return;
    CallFreeHook(buffer);
    Pool().data->Free(buffer);
}

void TavStringSystem::FreeBuffer(void* buffer, uint32_t capacity, uint32_t width)
{
    if (!buffer)
        return;
    CallFreeHook(buffer);
    // Only the smallest class's blocks give exactly this room: larger classes
    // and heap blocks are bigger.
    if ((uint64_t(capacity) + 2) * width == kSmallBlockBytes && PushToCache(buffer))
        return;
    Pool().data->Free(buffer);
}

void TavStringSystem::FlushThreadCache()
{
    FlushCache(t_cache);
}

void* TavStringSystem::AllocateObject(uint32_t size)
{
    if (size > sizeof(TavStringT))
        TAV_FATAL("string record of %u bytes requested", size);
    void* record = Pool().objects->Allocate(size, nullptr);
    if (!record)
        TAV_FATAL("out of memory for a string record");
    return record;
}

void TavStringSystem::FreeObject(void* record)
{
    if (record)
        Pool().objects->Free(record);
}

void TavStringSystem::Lock()
{
    Pool().mutex.LockRecursive();
}

void TavStringSystem::Unlock()
{
    Pool().mutex.UnlockRecursive();
}

TavMemoryBlockAllocator* TavStringSystem::GetDataAllocator()
{
    return Pool().data;
}

TavMemoryBlockAllocator* TavStringSystem::GetObjectAllocator()
{
    return Pool().objects;
}

TavMemoryId* TavStringSystem::GetMemoryId()
{
    return &Pool().memoryId;
}
