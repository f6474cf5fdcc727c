/*
 * Exercises a pool that hands out tile blocks from one fixed arena, from size rounding to the
 * checks that stop the program. A request grows by a 16-byte header and is rounded up to a
 * power-of-two class; a freed block of that class is taken first, and otherwise a new one is cut
 * from the arena. Cut bytes therefore stay put when blocks are freed, while the count in use
 * falls. Blocks have to be given back before their pool goes out of scope, because ending a pool
 * with a live block stops the program.
 */
#include "NavTileDataPool.h"

#include "TavMemory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define TAV_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// Nested rather than joined with &&, because a preprocessor without __has_feature could not parse
// the call on the same line.
#define TAV_TEST_ASAN 1
#endif
#endif

namespace nav_tile_data_pool_tests {

TEST(NavTileDataPool, ABlockTakesTheSmallestClassThatHoldsItAndItsHeader)
{
    // The header decides the edges: 240 + 16 fills 256 exactly, while 241 + 16 = 257 moves up to
    // 512. The largest class is 4 MB, past which the answer is 0. SIZE_MAX has to answer 0 as
    // well, although adding 16 to it would wrap round to 15.
    const struct {
        size_t size;
        size_t block;
    } cases[] = {
        {0, 256},   {1, 256},    {240, 256},     {241, 512},          {1224, 2048},
        {4080, 4096}, {4081, 8192}, {(size_t{1} << 22) - 16, size_t{1} << 22}, {(size_t{1} << 22) - 15, 0},
        {SIZE_MAX, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NavTileDataPool::BlockSizeFor(c.size), c.block) << c.size;
}

TEST(NavTileDataPool, AFreedBlockIsTheNextOfItsClassAndTheArenaIsCutOnlyForNewOnes)
{
    NavTileDataPool pool(8192);
    void* a = pool.Allocate(1000); // 1 KB
    void* b = pool.Allocate(100);  // 256 B
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % NavTileDataPool::kAlignment, 0u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(b) % NavTileDataPool::kAlignment, 0u);
    std::memset(a, 0xab, 1000);
    std::memset(b, 0xcd, 100);
    EXPECT_EQ(pool.GetCutBytes(), 1024u + 256u);
    EXPECT_EQ(pool.GetBlocksInUse(), 2u);
    EXPECT_TRUE(pool.Owns(a));
    EXPECT_EQ(NavTileDataPool::FindOwner(b), &pool);

    pool.Free(a);
    EXPECT_EQ(pool.GetBlocksInUse(), 1u);
    // Another size of the same class takes the freed block; a smaller class
    // does not.
    void* c = pool.Allocate(700);
    EXPECT_EQ(c, a);
    void* d = pool.Allocate(200);
    // b is still live, so a second 256-byte block is cut.
    EXPECT_NE(d, b);
    EXPECT_EQ(pool.GetCutBytes(), 1024u + 256u + 256u);
    EXPECT_EQ(pool.GetHighWaterMark(), 1024u + 256u + 256u);
    pool.Free(b);
    pool.Free(c);
    pool.Free(d);
    pool.Free(nullptr);
    EXPECT_EQ(pool.GetBlocksInUse(), 0u);
    EXPECT_EQ(pool.GetHighWaterMark(), 1024u + 256u + 256u);
}

TEST(NavTileDataPool, AFullArenaOrAnOversizedBlockAnswersNullAndTakesNoHeap)
{
    NavTileDataPool pool(1024);
    // Counted once the pool exists, so the cost of building it is left out.
    const uint64_t heap = TavMemory::GetHeapAllocationCount();
    void* a = pool.Allocate(400); // 512 B
    ASSERT_NE(a, nullptr);
    // 600 + 16 needs a 1 KB block and 512 bytes are left; the two 256-byte blocks below use those
    // up.
    EXPECT_EQ(pool.Allocate(600), nullptr);
    void* b = pool.Allocate(200);
    void* c = pool.Allocate(200);
    ASSERT_NE(b, nullptr);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(pool.Allocate(1), nullptr);
    EXPECT_EQ(pool.Allocate(size_t{1} << 23), nullptr);
    EXPECT_EQ(TavMemory::GetHeapAllocationCount(), heap);
    // Given back, a block is taken again though the arena is cut to its end.
    pool.Free(b);
    EXPECT_EQ(pool.Allocate(10), b);
    pool.Free(a);
    pool.Free(b);
    pool.Free(c);

    NavTileDataPool empty(0);
    EXPECT_EQ(empty.Allocate(1), nullptr);
    // a has been freed by now: ownership goes by the arena an address lies in, not by whether its
    // block is in use.
    EXPECT_EQ(NavTileDataPool::FindOwner(a), &pool);
    EXPECT_EQ(NavTileDataPool::FindOwner(&heap), nullptr);
    EXPECT_EQ(NavTileDataPool::FindOwner(nullptr), nullptr);
}

TEST(NavTileDataPool, EachLivePoolOwnsOnlyItsOwnBlocks)
{
    NavTileDataPool first(4096);
    void* a = first.Allocate(10);
    void* b = nullptr;
    {
        NavTileDataPool second(4096);
        b = second.Allocate(10);
        EXPECT_EQ(NavTileDataPool::FindOwner(a), &first);
        EXPECT_EQ(NavTileDataPool::FindOwner(b), &second);
        EXPECT_FALSE(first.Owns(b));
        second.Free(b);
    }
    // The inner scope has ended the second pool, so its addresses belong to nobody.
    EXPECT_EQ(NavTileDataPool::FindOwner(b), nullptr);
    EXPECT_EQ(NavTileDataPool::FindOwner(a), &first);
    first.Free(a);
}

TEST(NavTileDataPool, ACapacityForAMeshHoldsEveryTileInTwoClassesAbove)
{
    // Twelve tiles of at most 1224 bytes: 2 KB blocks, two more tiles' room
    // for a build, four times the class each.
    EXPECT_EQ(NavTileDataPool::CapacityFor(12, 1224), 14u * 2048u * 4u);
    EXPECT_EQ(NavTileDataPool::CapacityFor(0, 0), 2u * 256u * 4u);
    EXPECT_EQ(NavTileDataPool::CapacityFor(4, size_t{1} << 23), 0u);
}

TEST(NavTileDataPoolDeathTest, ABlockGivenBackTwiceOrNotItsOwnStopsTheProgram)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            NavTileDataPool pool(4096);
            void* a = pool.Allocate(10);
            pool.Free(a);
            pool.Free(a);
        },
        "given back twice");
    EXPECT_DEATH(
        {
            NavTileDataPool pool(4096);
            int outside = 0;
            pool.Free(&outside);
        },
        "did not hand out");
    // The address is inside the arena but is not the start of a block, so the range check alone
    // would let it through.
    EXPECT_DEATH(
        {
            NavTileDataPool pool(4096);
            auto* a = static_cast<unsigned char*>(pool.Allocate(100));
            pool.Free(a + 32);
        },
        "given back twice, or from inside a block");
    EXPECT_DEATH(
        {
            NavTileDataPool pool(4096);
            pool.Allocate(10);
        },
        "still in use");
}

#if defined(TAV_TEST_ASAN)
// Under the address sanitizer a block's bytes past what was asked for, and a
// block given back, are out of bounds as a heap block's would be.
TEST(NavTileDataPoolDeathTest, TheSanitizerSeesPastABlockAndIntoAFreedOne)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // 100 + 16 bytes sit in a 256-byte block, so a[100] is still arena memory and faults only if
    // the unused tail is poisoned. The volatile pointer keeps the write from being optimised away.
    EXPECT_DEATH(
        {
            NavTileDataPool pool(4096);
            auto* volatile a = static_cast<unsigned char*>(pool.Allocate(100));
            a[100] = 1;
        },
        "use-after-poison");
    EXPECT_DEATH(
        {
            NavTileDataPool pool(4096);
            auto* volatile a = static_cast<unsigned char*>(pool.Allocate(100));
            pool.Free(a);
            a[0] = 1;
        },
        "use-after-poison");
}
#endif

} // namespace nav_tile_data_pool_tests
