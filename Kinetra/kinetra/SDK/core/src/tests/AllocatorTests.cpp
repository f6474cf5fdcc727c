#include "QMP/FastHeapAllocator.h"
#include "QMP/FreelistMemoryAllocator.h"
#include "QMP/HeapAllocator.h"
#include "QMP/Memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <utility>
#include <vector>

namespace {

using QMP::FreelistMemoryAllocator;

struct FreelistCase
{
    size_t size;
    uint32_t alignment;
    int classIndex; // -1: an exact pool
    uint32_t poolBlockSize;
    uint32_t poolAlignment;
};

TEST(FreelistMemoryAllocator, PicksSizeClassOrExactPool)
{
    const FreelistCase cases[] = {
        {65, 4, 0, 128, 16},   {128, 16, 0, 128, 16},  {129, 8, 1, 256, 16}, {1024, 16, 3, 1024, 16},
        {64, 16, -1, 64, 16},  {1025, 4, -1, 1025, 4}, {100, 32, -1, 100, 32},
    };
    for (const FreelistCase& c : cases)
    {
        FreelistMemoryAllocator allocator;
        void* block = allocator.allocate(c.size, c.alignment);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % c.poolAlignment, 0u) << c.size;
        const FreelistMemoryAllocator::Pool* pool = nullptr;
        if (c.classIndex >= 0)
        {
            pool = allocator.getClassPool(static_cast<uint32_t>(c.classIndex));
            EXPECT_EQ(allocator.getExactPools(), nullptr);
        }
        else
        {
            ASSERT_NE(allocator.getExactPools(), nullptr);
            pool = allocator.getExactPools()->pool;
        }
        ASSERT_NE(pool, nullptr) << c.size;
        EXPECT_EQ(pool->blockSize, c.poolBlockSize) << c.size;
        EXPECT_EQ(pool->alignment, c.poolAlignment) << c.size;
        allocator.term();
    }
}

TEST(FreelistMemoryAllocator, SharesOneClassBetween65And128Bytes)
{
    FreelistMemoryAllocator allocator;
    allocator.allocate(65, 4);
    allocator.allocate(128, 4);
    const FreelistMemoryAllocator::Pool* pool = allocator.getClassPool(0);
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(pool->totalBlocks, 128u);
    EXPECT_EQ(allocator.getClassPool(1), nullptr);
    allocator.term();
}

TEST(FreelistMemoryAllocator, GrowsByAChunkAfter128Blocks)
{
    FreelistMemoryAllocator allocator;
    std::vector<void*> blocks;
    for (int i = 0; i < 128; ++i)
        blocks.push_back(allocator.allocate(100, 16));
    const FreelistMemoryAllocator::Pool* pool = allocator.getClassPool(0);
    EXPECT_EQ(pool->blocksPerChunk, 0x4000u / 128u);
    EXPECT_EQ(FreelistMemoryAllocator::countChunks(*pool), 1u);
    blocks.push_back(allocator.allocate(100, 16));
    EXPECT_EQ(FreelistMemoryAllocator::countChunks(*pool), 2u);
    EXPECT_EQ(pool->totalBlocks, 256u);
    // Every block is distinct and 128 bytes from any other in its chunk.
    for (size_t i = 1; i < 128; ++i)
        EXPECT_EQ(std::llabs(static_cast<uint8_t*>(blocks[i]) - static_cast<uint8_t*>(blocks[i - 1])), 128);
    allocator.term();
}

TEST(FreelistMemoryAllocator, ReusesLastFreedFirst)
{
    FreelistMemoryAllocator allocator;
    void* a = allocator.allocate(300, 8);
    void* b = allocator.allocate(300, 8);
    allocator.free(a);
    allocator.free(b);
    EXPECT_EQ(allocator.allocate(300, 8), b);
    EXPECT_EQ(allocator.allocate(300, 8), a);
    int foreign = 0;
    allocator.free(&foreign); // ignored
    allocator.term();
}

TEST(FreelistMemoryAllocator, FreeFindsTheRightChunkAcrossManyPools)
{
    // A small chunk target packs several chunks into one address granule and
    // spreads a large block over many; every block must still go back to its
    // own chunk, and a freed block is handed out again before any other.
    struct Request
    {
        size_t size;
        uint32_t alignment;
    };
    const Request requests[] = {{8, 4}, {100, 16}, {700, 8}, {5000, 16}, {40, 64}, {300, 4}};
    for (uint32_t chunkTarget : {256u, 0x4000u})
    {
        FreelistMemoryAllocator allocator(chunkTarget);
        std::vector<std::pair<void*, size_t>> blocks;
        for (int round = 0; round < 40; ++round)
            for (const Request& r : requests)
                blocks.emplace_back(allocator.allocate(r.size, r.alignment), r.size);
        const int64_t counted = QMP::Memory::allocatedBytes();
        // Free in a scrambled order; each free is undone at once by an
        // allocation of the same request, which must return that block.
        for (size_t i = 0; i < blocks.size(); ++i)
        {
            const size_t k = (i * 7919) % blocks.size();
            allocator.free(blocks[k].first);
            const Request& r = requests[k % std::size(requests)];
            EXPECT_EQ(allocator.allocate(r.size, r.alignment), blocks[k].first) << chunkTarget << " " << k;
        }
        // Pointers no pool holds change nothing: a stack address, one byte
        // before a chunk's blocks and the first byte after them.
        int foreign = 0;
        allocator.free(&foreign);
        const FreelistMemoryAllocator::Pool* pool = allocator.getClassPool(0);
        ASSERT_NE(pool, nullptr);
        allocator.free(pool->firstChunk->blocksStart - 1);
        allocator.free(pool->firstChunk->blocksEnd);
        auto freeInPool = [pool] {
            uint32_t count = 0;
            for (const FreelistMemoryAllocator::Chunk* chunk = pool->firstChunk; chunk; chunk = chunk->next)
                count += chunk->freeCount;
            return count;
        };
        EXPECT_EQ(freeInPool(), pool->totalBlocks - 40u); // the forty 100-byte blocks are out
        // Freeing everything returns every block to its chunk.
        for (const auto& block : blocks)
            allocator.free(block.first);
        EXPECT_EQ(freeInPool(), pool->totalBlocks);
        EXPECT_EQ(QMP::Memory::allocatedBytes(), counted);
        allocator.term();
    }
}

TEST(FreelistMemoryAllocator, AllocatesFromTheFirstChunkWithAFreeBlock)
{
    FreelistMemoryAllocator allocator;
    std::vector<void*> blocks;
    for (int i = 0; i < 256; ++i)
        blocks.push_back(allocator.allocate(128, 16));
    ASSERT_EQ(FreelistMemoryAllocator::countChunks(*allocator.getClassPool(0)), 2u);
    void* inSecond = blocks[200];
    void* inFirst = blocks[10];
    allocator.free(inSecond);
    allocator.free(inFirst);
    EXPECT_EQ(allocator.allocate(128, 16), inFirst);
    EXPECT_EQ(allocator.allocate(128, 16), inSecond);
    allocator.term();
}

TEST(FreelistMemoryAllocator, TermGivesEverythingBack)
{
    const int64_t before = QMP::Memory::allocatedBytes();
    FreelistMemoryAllocator* allocator = FreelistMemoryAllocator::create();
    for (size_t size : {8u, 100u, 700u, 5000u, 100u})
        allocator->allocate(size, 16);
    allocator->allocate(40, 64);
    EXPECT_GT(QMP::Memory::allocatedBytes(), before);
    FreelistMemoryAllocator::destroy(allocator);
    EXPECT_EQ(QMP::Memory::allocatedBytes(), before);
}

TEST(FastHeapAllocator, BumpsAlignsAndResets)
{
    alignas(16) uint8_t buffer[64];
    QMP::FastHeapAllocator heap(buffer, sizeof(buffer));
    EXPECT_EQ(heap.allocate(10, 16), buffer);
    EXPECT_EQ(heap.allocate(4, 16), buffer + 16);
    EXPECT_EQ(heap.getUsedBytes(), 20u);
    heap.reset();
    EXPECT_EQ(heap.allocate(4, 16), buffer);
}

TEST(FastHeapAllocator, RefusesARequestPastItsEnd)
{
    alignas(16) uint8_t buffer[64];
    QMP::FastHeapAllocator heap(buffer, sizeof(buffer));
    EXPECT_EQ(heap.allocate(40, 16), buffer);
    EXPECT_EQ(heap.allocate(20, 16), nullptr); // 48 + 20 > 64
    EXPECT_EQ(heap.getUsedBytes(), 40u);
    EXPECT_EQ(heap.allocate(16, 16), buffer + 48); // still fits exactly
    EXPECT_EQ(heap.allocate(1, 1), nullptr);
}

TEST(FastHeapAllocator, PositionCanBeWrittenBack)
{
    QMP::FastHeapAllocator* heap = QMP::FastHeapAllocator::create(256);
    ASSERT_NE(heap, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(heap->getStart()) % 16, 0u);
    EXPECT_GE(heap->getStart(), reinterpret_cast<uint8_t*>(heap) + sizeof(QMP::FastHeapAllocator));
    heap->allocate(32, 16);
    uint8_t* mark = heap->getCurrent();
    void* later = heap->allocate(32, 16);
    heap->setCurrent(mark);
    EXPECT_EQ(heap->allocate(32, 16), later);
    QMP::FastHeapAllocator::destroy(heap);
}

size_t g_hostAllocations = 0;
void* countingAllocate(size_t size)
{
    ++g_hostAllocations;
    return std::malloc(size);
}
void* countingAllocateAligned(size_t size, size_t alignment)
{
    ++g_hostAllocations;
    return QMP::Memory::defaultHooks().allocateAligned(size, alignment);
}

TEST(MemoryHooks, HostHooksAreUsedAndShutdownKeepsTheCounter)
{
    QMP::Memory::Hooks hooks = QMP::Memory::defaultHooks();
    hooks.allocate = countingAllocate;
    hooks.allocateAligned = countingAllocateAligned;
    g_hostAllocations = 0;
    QMP::Memory::initialise(hooks);
    EXPECT_TRUE(QMP::Memory::isInitialised());
    const int64_t before = QMP::Memory::allocatedBytes();
    QMP::HeapAllocator heap;
    void* block = heap.allocate(100, 32);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 32, 0u);
    EXPECT_EQ(g_hostAllocations, 1u);
    const int64_t during = QMP::Memory::allocatedBytes();
    EXPECT_GE(during - before, 100);
    QMP::Memory::shutdown();
    EXPECT_FALSE(QMP::Memory::isInitialised());
    EXPECT_EQ(QMP::Memory::allocatedBytes(), during);
    heap.free(block);
    EXPECT_EQ(QMP::Memory::allocatedBytes(), before);
    EXPECT_EQ(QMP::Memory::isPlatformReady(), 1u);
}

TEST(MemoryResource, AlignsAndCountsPadding)
{
    alignas(16) uint8_t buffer[64];
    QMP::Memory::Resource resource{buffer + 4, 60};
    void* p = resource.alignAndIncrement(8, 16);
    EXPECT_EQ(p, buffer + 16);
    EXPECT_EQ(resource.bytesLeft, 60u - 12u - 8u);
}

TEST(MemoryResourceDeathTest, StopsWhenTooSmall)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    alignas(16) uint8_t buffer[32];
    QMP::Memory::Resource resource{buffer, 32};
    EXPECT_DEATH(resource.alignAndIncrement(48, 16), "memory resource too small");
}

} // namespace
