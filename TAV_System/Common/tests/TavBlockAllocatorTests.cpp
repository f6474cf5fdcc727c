/*
 * Exercises the block allocator: the choice of a size class, pages that open and close, the heap
 * for requests above the largest class, and the checks that stop the process. The fixture shares
 * one set of eight classes and a recursive mutex, while the other tests create small allocators
 * shaped for a single case. Destroy stops the process if pages are still in use, so outside the
 * death test every block is freed first.
 */
#include "TavBlockAllocator.h"

#include "TavMemory.h"
#include "TavMutex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

TavMemoryId s_testMemoryId("TavBlockAllocatorTests");

// Each entry is a block size in bytes and the number of such blocks in one page, so a page of the
// 20-byte class holds 512 blocks.
TavMemoryBlockAllocator::BlockSizeList StringClasses()
{
    // Given out of order on purpose: creation sorts them.
    TavMemoryBlockAllocator::BlockSizeList sizes;
    sizes.Add(72, 256);
    sizes.Add(20, 512);
    sizes.Add(36, 256);
    sizes.Add(136, 128);
    sizes.Add(264, 64);
    sizes.Add(520, 64);
    sizes.Add(2056, 16);
    sizes.Add(1032, 32);
    return sizes;
}

class BlockAllocatorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The allocator is given the address of this mutex, so the mutex is made ready first and
        // destroyed last.
        m_mutex.InitialiseRecursive();
        m_allocator = TavMemoryBlockAllocator::Create("Test Strings", &s_testMemoryId, StringClasses(), &m_mutex, 0);
    }
    void TearDown() override
    {
        // This fails hard on a block that a test forgot to free, so each test has to hand back
        // everything it took.
        TavMemoryBlockAllocator::Destroy(m_allocator);
        m_mutex.DestroyRecursive();
    }

    TavMutex m_mutex;
    TavMemoryBlockAllocator* m_allocator = nullptr;
};

} // namespace

TEST_F(BlockAllocatorTest, RequestsTakeTheSmallestClassThatFits)
{
    struct Case {
        uint32_t request;
        uint32_t size;
    };
    // Above 2056 bytes: the heap, with a quarter more, rounded up to 16
    // (3000 + 750 = 3750 -> 3760).
    const Case cases[] = {{1, 20},    {0, 20},     {20, 20},     {21, 36},     {36, 36},    {37, 72},
                          {129, 136}, {520, 520},  {521, 1032},  {2056, 2056}, {3000, 3760}, {2057, 2576}};
    // A request of 0 still gets a real block of the smallest class. 2057 is the first size beyond
    // the last class: 2057 + 514 = 2571, rounded up to 2576.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request);
        uint32_t size = 0;
        void* block = m_allocator->Allocate(c.request, &size);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(size, c.size);
        // The size can be found again from the pointer alone, for blocks from a page and from the
        // heap alike.
        EXPECT_EQ(m_allocator->GetBlockSize(block), c.size);
        // Fills the whole reported size and not just the request, since the surplus belongs to the
        // caller too.
        std::memset(block, 0xAB, size);
        m_allocator->Free(block);
    }
    EXPECT_EQ(m_allocator->GetPageCount(), 0u);
    EXPECT_EQ(m_allocator->GetClassCount(), 8u);
    // Index 0 is the smallest class although 72 was added first, which shows the sorting.
    EXPECT_EQ(m_allocator->GetClassBlockSize(0), 20u);
    EXPECT_EQ(m_allocator->GetClassBlockSize(7), 2056u);
}

TEST_F(BlockAllocatorTest, The513thSmallBlockOpensASecondPage)
{
    std::vector<void*> blocks;
    for (int i = 0; i < 512; ++i)
        blocks.push_back(m_allocator->Allocate(20, nullptr));
    // Exactly 512 blocks fit, so the page is full but no second one has been opened yet.
    EXPECT_EQ(m_allocator->GetPageCount(), 1u);
    // The full page left the class's list.
    EXPECT_EQ(m_allocator->GetCurrentPageUsed(0), 0u);
    // The argument 0 of GetCurrentPageUsed below is a class index, here the 20-byte class.
    blocks.push_back(m_allocator->Allocate(20, nullptr));
    EXPECT_EQ(m_allocator->GetPageCount(), 2u);
    EXPECT_EQ(m_allocator->GetCurrentPageUsed(0), 1u);

    // Freeing a block of the full first page makes it the current page.
    m_allocator->Free(blocks[100]);
    EXPECT_EQ(m_allocator->GetCurrentPageUsed(0), 511u);
    // The freed block is the next one handed out.
    EXPECT_EQ(m_allocator->Allocate(20, nullptr), blocks[100]);

    // The second page's only block: freeing it gives the page back at once.
    m_allocator->Free(blocks[512]);
    EXPECT_EQ(m_allocator->GetPageCount(), 1u);
    // Block 100 was freed above but then handed out again, so freeing it here is its one
    // outstanding free.
    for (int i = 0; i < 512; ++i)
        m_allocator->Free(blocks[size_t(i)]);
    EXPECT_EQ(m_allocator->GetPageCount(), 0u);
}

TEST_F(BlockAllocatorTest, BlocksDoNotOverlapAndKeepTheirContents)
{
    std::vector<std::pair<uint8_t*, uint32_t>> blocks;
    for (uint32_t i = 0; i < 3000; ++i) {
        uint32_t size = 0;
        // The requests run from 1 to 600 bytes in a scattered order, so neighbouring calls come
        // from different classes, up to the 1032-byte one.
        auto* block = static_cast<uint8_t*>(m_allocator->Allocate(1 + (i * 37) % 600, &size));
        std::memset(block, int(i & 0xFF), size);
        blocks.push_back({block, size});
    }
    // Compared only after all 3000 blocks have been filled, so a block that overlaps a later one
    // shows the later pattern.
    for (uint32_t i = 0; i < blocks.size(); ++i)
        for (uint32_t k = 0; k < blocks[i].second; ++k)
            ASSERT_EQ(blocks[i].first[k], uint8_t(i & 0xFF));
    // Taking every second block first leaves pages partly used; the next loop then empties them
    // from that state.
    for (size_t i = 0; i < blocks.size(); i += 2)
        m_allocator->Free(blocks[i].first);
    for (size_t i = 1; i < blocks.size(); i += 2)
        m_allocator->Free(blocks[i].first);
    EXPECT_EQ(m_allocator->GetPageCount(), 0u);
}

TEST(TavBlockAllocatorTests, PageArrayGrowsPastItsFirst512Pages)
{
    // One block per page: every allocation opens a page, so 1500 blocks need
    // 1500 page entries.
    TavMemoryBlockAllocator::BlockSizeList sizes;
    // Two classes used in turn mix their pages in the one page array.
    sizes.Add(8, 1);
    sizes.Add(16, 1);
    // Neither a memory id nor a mutex is passed, so this also covers an allocator without both.
    TavMemoryBlockAllocator* allocator = TavMemoryBlockAllocator::Create("One per page", nullptr, sizes, nullptr, 0);
    std::vector<uint64_t*> blocks;
    for (uint64_t i = 0; i < 1500; ++i) {
        auto* block = static_cast<uint64_t*>(allocator->Allocate(i % 2 ? 16 : 8, nullptr));
        ASSERT_NE(block, nullptr);
        *block = i;
        blocks.push_back(block);
    }
    EXPECT_EQ(allocator->GetPageCount(), 1500u);
    EXPECT_GE(allocator->GetPageCapacity(), 1500u);
    // The order has to survive the growth of the array as well as the insertions.
    EXPECT_TRUE(allocator->IsPageArraySorted());
    for (uint64_t i = 0; i < blocks.size(); ++i) {
        // Each block holds its own index, so a page lost or shared during growth shows up as a
        // wrong value.
        ASSERT_EQ(*blocks[i], i);
        ASSERT_EQ(allocator->GetBlockSize(blocks[i]), i % 2 ? 16u : 8u);
    }
    // Free in a scattered order; every page is found and returned.
    for (size_t step = 0; step < 7; ++step)
        for (size_t i = step; i < blocks.size(); i += 7)
            allocator->Free(blocks[i]);
    EXPECT_EQ(allocator->GetPageCount(), 0u);
    TavMemoryBlockAllocator::Destroy(allocator);
}

TEST(TavBlockAllocatorTests, FreeingATinyBlockLeavesItsNeighboursAlone)
{
    // These sizes are smaller than a 64-bit pointer, so a plain pointer stored in a freed block
    // would reach into the next one.
    for (const uint32_t tiny : {1u, 2u, 4u, 6u}) {
        TavMemoryBlockAllocator::BlockSizeList sizes;
        sizes.Add(tiny, 8);
        sizes.Add(8, 8);
        auto* allocator = TavMemoryBlockAllocator::Create("Tiny", &s_testMemoryId, sizes, nullptr, 0);
        std::vector<uint8_t*> blocks;
        for (int i = 0; i < 8; ++i) {
            uint32_t size = 0;
            auto* block = static_cast<uint8_t*>(allocator->Allocate(tiny, &size));
            ASSERT_NE(block, nullptr);
            // The allocator may report more than was asked for, so only the first tiny bytes are
            // filled and compared.
            ASSERT_GE(size, tiny);
            std::memset(block, 0x40 + i, tiny);
            blocks.push_back(block);
        }
        // Free every other block: the free-list links must not spill over.
        for (int i = 0; i < 8; i += 2)
            allocator->Free(blocks[i]);
        // The odd blocks are still live and must keep 0x40 + i after their neighbours on both
        // sides were freed.
        for (int i = 1; i < 8; i += 2) {
            for (uint32_t b = 0; b < tiny; ++b)
                EXPECT_EQ(blocks[i][b], 0x40 + i) << "class " << tiny << " block " << i;
        }
        // The freed blocks come back, each once.
        std::vector<uint8_t*> again;
        for (int i = 0; i < 4; ++i)
            again.push_back(static_cast<uint8_t*>(allocator->Allocate(tiny, nullptr)));
        // Sorting brings equal addresses together, so adjacent_find reveals a block that was
        // handed out twice.
        std::sort(again.begin(), again.end());
        EXPECT_EQ(std::adjacent_find(again.begin(), again.end()), again.end());
        for (uint8_t* block : again)
            EXPECT_NE(std::find(blocks.begin(), blocks.end(), block), blocks.end());
        // The even blocks are live again through the list again, so the odd ones and that list
        // together make up all that must be freed.
        for (int i = 1; i < 8; i += 2)
            allocator->Free(blocks[i]);
        for (uint8_t* block : again)
            allocator->Free(block);
        TavMemoryBlockAllocator::Destroy(allocator);
    }
}

TEST(TavBlockAllocatorTests, AnEmptiedPageIsKeptForItsClassesNextBlock)
{
    TavMemoryBlockAllocator::BlockSizeList sizes;
    sizes.Add(20, 512);
    sizes.Add(36, 256);
    auto* allocator = TavMemoryBlockAllocator::Create("Churn", &s_testMemoryId, sizes, nullptr, 0);
    // The only live block, taken and given back: its page is kept, so the
    // same block of the same page comes back each time instead of a fresh
    // page from the heap.
    void* first = allocator->Allocate(10, nullptr);
    allocator->Free(first);
    // The kept page does not count as in use, so the count goes to 0 here and back to 1 with the
    // next block.
    EXPECT_EQ(allocator->GetPageCount(), 0u);
    for (int i = 0; i < 3; ++i) {
        void* again = allocator->Allocate(10, nullptr);
        EXPECT_EQ(again, first);
        EXPECT_EQ(allocator->GetPageCount(), 1u);
        EXPECT_EQ(allocator->GetBlockSize(again), 20u);
        allocator->Free(again);
    }
    // The kept page serves fresh: every block of it can be taken once.
    std::vector<void*> blocks;
    // 512 distinct addresses from a single page prove that its earlier use left no block lost or
    // listed twice.
    for (int i = 0; i < 512; ++i)
        blocks.push_back(allocator->Allocate(20, nullptr));
    EXPECT_EQ(allocator->GetPageCount(), 1u);
    std::sort(blocks.begin(), blocks.end());
    EXPECT_EQ(std::adjacent_find(blocks.begin(), blocks.end()), blocks.end());
    for (void* block : blocks)
        allocator->Free(block);
    // Destroying frees the kept page: nothing is in use.
    TavMemoryBlockAllocator::Destroy(allocator);
}

TEST(TavBlockAllocatorTests, NullAndForeignPointers)
{
    TavMemoryBlockAllocator::BlockSizeList sizes;
    // 16 bytes is the only class, so the request for 100 below has to go to the heap.
    sizes.Add(16, 4);
    TavMemoryBlockAllocator* allocator = TavMemoryBlockAllocator::Create("Small", &s_testMemoryId, sizes, nullptr, 0);
    // Null is accepted: freeing it does nothing and its size is 0.
    allocator->Free(nullptr);
    EXPECT_EQ(allocator->GetBlockSize(nullptr), 0u);
    uint32_t size = 0;
    void* large = allocator->Allocate(100, &size);
    EXPECT_EQ(size, 128u); // 100 + 25 = 125, rounded up to 16
    EXPECT_EQ(allocator->GetBlockSize(large), 128u);
    // Heap blocks belong to no page and leave the page count alone.
    EXPECT_EQ(allocator->GetPageCount(), 0u);
    allocator->Free(large);
    TavMemoryBlockAllocator::Destroy(allocator);
    TavMemoryBlockAllocator::Destroy(nullptr);
}

TEST(TavBlockAllocatorTests, AllocatorsAreListedWhileAlive)
{
    TavMemoryBlockAllocator::BlockSizeList sizes;
    sizes.Add(16, 4);
    // The list is shared by the process, so the test compares against the count it found.
    const uint32_t before = TavMemoryBlockAllocator::GetAllocatorList().GetCount();
    TavMemoryBlockAllocator* allocator =
        TavMemoryBlockAllocator::Create("A name longer than thirty-one characters", nullptr, sizes, nullptr, 0);
    EXPECT_EQ(TavMemoryBlockAllocator::GetAllocatorList().GetCount(), before + 1);
    // The name is cut to 31 characters.
    EXPECT_STREQ(allocator->GetName(), "A name longer than thirty-one c");
    TavMemoryBlockAllocator::Destroy(allocator);
    EXPECT_EQ(TavMemoryBlockAllocator::GetAllocatorList().GetCount(), before);
}

TEST(TavBlockAllocatorDeathTest, ProgrammingErrorsStop)
{
    // In this style the child process runs the test binary afresh instead of going on from a fork,
    // which matters once other threads exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    TavMemoryBlockAllocator::BlockSizeList odd;
    odd.Add(8, 4);
    odd.Add(18, 4);
    // 8 passes, and 18 leaves a remainder of 2.
    EXPECT_DEATH(TavMemoryBlockAllocator::Create("Odd", nullptr, odd, nullptr, 0), "not a multiple of 4");

    // The statement runs in the child, so the block left allocated on purpose never exists in this
    // process.
    EXPECT_DEATH(
        {
            TavMemoryBlockAllocator::BlockSizeList sizes;
            sizes.Add(16, 4);
            auto* allocator = TavMemoryBlockAllocator::Create("Busy", nullptr, sizes, nullptr, 0);
            allocator->Allocate(4, nullptr);
            TavMemoryBlockAllocator::Destroy(allocator);
        },
        "destroyed with 1 pages in use");
}
