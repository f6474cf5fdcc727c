#include "TavStringSystem.h"

#include "TavAssert.h"
#include "TavBlockAllocator.h"
#include "TavMemory.h"
#include "TavMutex.h"
#include "TavString.h"

namespace {

struct StringPool {
    TavMemoryId memoryId{"TavStringSystem", 0x40000000u};
    TavMutex mutex;
    TavMemoryBlockAllocator* data = nullptr;
    TavMemoryBlockAllocator* objects = nullptr;

    StringPool()
    {
        mutex.InitialiseRecursive();
        TavMemoryBlockAllocator::BlockSizeList sizes;
        sizes.Add(20, 512);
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

} // namespace

void* TavStringSystem::AllocateBuffer(uint32_t characters, uint32_t width, uint32_t* outCapacity)
{
    const uint64_t bytes = (uint64_t(characters) + 2) * width;
    if (bytes > 0x7FFFFFFFu)
        TAV_FATAL("string buffer of %u characters of width %u is too large", characters, width);
    uint32_t actual = 0;
    void* buffer = Pool().data->Allocate(uint32_t(bytes), &actual);
    if (!buffer)
        TAV_FATAL("out of memory for a string buffer of %u bytes", uint32_t(bytes));
    if (outCapacity)
        *outCapacity = actual / width - 2;
    return buffer;
}

void TavStringSystem::FreeBuffer(void* buffer)
{
    if (buffer)
        Pool().data->Free(buffer);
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
