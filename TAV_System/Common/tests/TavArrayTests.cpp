/*
 * Pins down how TavArray grows, which memory id and allocator its storage uses, and when its
 * elements are built and destroyed. RecordingAllocator notes each request and free and keeps a
 * balance in live, while Counted does the same for elements. The last test looks below the array,
 * at the header the engine heap keeps for the block.
 */
#include "TavArray.h"

#include "TavContainerTests.h"
#include "TavMemory.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TavMemoryId s_arrayId("Array Test");
// Ids are compared by address, so moving storage from one id to another needs a second object.
TavMemoryId s_otherId("Array Test Other");

TEST(TavArrayTest, DefaultArrayIsEmptyWithTheContainerDefaults)
{
    TavArray<int> array;
    EXPECT_EQ(array.GetCount(), 0u);
    EXPECT_EQ(array.GetCapacity(), 0u);
    EXPECT_EQ(array.GetData(), nullptr);
    EXPECT_EQ(array.GetAllocator(), TavContainer::GetDefaultAllocator());
    EXPECT_EQ(array.GetMemoryId(), TavContainer::GetDefaultMemoryId());
    EXPECT_STREQ(TavContainer::GetDefaultMemoryId()->GetName(), "TavContainer Default");
}

TEST(TavArrayTest, ReserveGrowsToTheLargerOfTheRequestAndOneAndAHalfTimes)
{
    struct Case {
        uint32_t capacity;
        uint32_t request;
        uint32_t expected;
    };
    // The new capacity is the larger of the request and capacity + capacity / 2 in whole numbers.
    // 4 gives 4 + 2 = 6, which beats a request of 5; 10 gives 15, which loses to 40; 1 gives 1 +
    // 0, so the request of 2 wins.
    const Case cases[] = {{4, 5, 6}, {10, 40, 40}, {10, 11, 15}, {0, 1, 1}, {1, 2, 2}, {3, 4, 4}};
    for (const Case& c : cases) {
        TavArray<int> array(&s_arrayId);
        ASSERT_TRUE(array.Reserve(c.capacity));
        // Growing from 0 has no half to add, so the first request is met exactly and sets up the
        // case.
        ASSERT_EQ(array.GetCapacity(), c.capacity);
        ASSERT_TRUE(array.Reserve(c.request));
        EXPECT_EQ(array.GetCapacity(), c.expected) << c.capacity << " -> " << c.request;
    }
}

TEST(TavArrayTest, RequestUnderTheCapacityChangesNothingUnlessTheMemoryIdChanges)
{
    // Declared outside the inner scope so that live can be checked after the array's destructor
    // has freed its storage.
    RecordingAllocator allocator;
    {
        TavArray<int> array(&s_arrayId, &allocator);
        ASSERT_TRUE(array.Reserve(10));
        array.PushBack(7);
        int* storage = array.GetData();

        ASSERT_TRUE(array.Reserve(&s_arrayId, 5));
        EXPECT_EQ(array.GetData(), storage);
        EXPECT_EQ(array.GetCapacity(), 10u);
        // The one request is the first Reserve; neither PushBack nor the smaller Reserve asked for
        // more.
        EXPECT_EQ(allocator.requests.size(), 1u);

        ASSERT_TRUE(array.Reserve(&s_otherId, 5));
        EXPECT_NE(array.GetData(), storage);
        // A change of id forces new storage, and the growth rule applies to it as well: the larger
        // of 5 and 10 + 5 is 15.
        EXPECT_EQ(array.GetCapacity(), 15u);
        EXPECT_EQ(array.GetMemoryId(), &s_otherId);
        EXPECT_EQ(array[0], 7);
        ASSERT_EQ(allocator.requests.size(), 2u);
        EXPECT_EQ(allocator.requests[1].memoryId, &s_otherId);
        EXPECT_EQ(allocator.requests[1].size, 15 * sizeof(int));
        // The old storage goes back under the id it was taken under.
        ASSERT_EQ(allocator.frees.size(), 1u);
        EXPECT_EQ(allocator.frees[0], &s_arrayId);
    }
    EXPECT_EQ(allocator.live, 0);
}

TEST(TavArrayTest, PushBackGrowsByHalfAndKeepsTheElementsInOrder)
{
    TavArray<int> array(&s_arrayId);
    std::vector<uint32_t> capacities;
    for (int i = 0; i < 7; ++i) {
        ASSERT_TRUE(array.PushBack(i * 10));
        capacities.push_back(array.GetCapacity());
    }
    // Every push into a full array asks for one more element: 2 -> 3, 3 -> 4, 4 -> 6. The sixth
    // push still fits in 6, and the seventh gives 6 + 3 = 9.
    EXPECT_EQ(capacities, (std::vector<uint32_t>{1, 2, 3, 4, 6, 6, 9}));
    ASSERT_EQ(array.GetCount(), 7u);
    for (uint32_t i = 0; i < 7; ++i)
        EXPECT_EQ(array[i], int(i) * 10);
}

TEST(TavArrayTest, PushBackOfItsOwnElementSurvivesTheMove)
{
    TavArray<Counted> array(&s_arrayId);
    array.PushBack(Counted(5));
    ASSERT_EQ(array.GetCapacity(), 1u);
    // The array is full, so this push moves the storage while its argument still refers to the old
    // one. The value has to be copied before the old element is destroyed.
    array.PushBack(array[0]);
    ASSERT_EQ(array.GetCount(), 2u);
    EXPECT_EQ(array[1].value, 5);
}

TEST(TavArrayTest, ElementsAreConstructedAndDestroyedExactlyOnce)
{
    const int before = Counted::alive;
    {
        TavArray<Counted> array(&s_arrayId);
        for (int i = 0; i < 20; ++i)
            array.PushBack(Counted(i));
        // The temporaries passed to PushBack die at the end of each statement, so only elements
        // held by the array remain in the balance.
        EXPECT_EQ(Counted::alive - before, 20);
        array.PopBack();
        array.RemoveAt(0);
        EXPECT_EQ(Counted::alive - before, 18);
        EXPECT_EQ(array[0].value, 1);
        // RemoveAt(0) left 1, 2, 3 and so on; the insertion shifts 2 and its followers up by one,
        // giving 1, 100, 2.
        array.Insert(1, Counted(100));
        EXPECT_EQ(array[1].value, 100);
        EXPECT_EQ(array[2].value, 2);
        EXPECT_EQ(Counted::alive - before, 19);
    }
    EXPECT_EQ(Counted::alive, before);
}

TEST(TavArrayTest, ReleaseLeavesCountAndCapacityZero)
{
    RecordingAllocator allocator;
    TavArray<int> array(&s_arrayId, &allocator);
    array.PushBack(1);
    array.PushBack(2);
    array.Release();
    EXPECT_EQ(array.GetCount(), 0u);
    EXPECT_EQ(array.GetCapacity(), 0u);
    EXPECT_EQ(array.GetData(), nullptr);
    // Checked while the array still exists, so Release itself must have freed the storage and not
    // the destructor.
    EXPECT_EQ(allocator.live, 0);
}

TEST(TavArrayTest, AnAllocatorWithoutRoomLeavesTheArrayUnchanged)
{
    RecordingAllocator allocator;
    TavArray<int> array(&s_arrayId, &allocator);
    array.PushBack(1);
    allocator.refuse = true;
    // Count and capacity are both 1, so this push needs new storage. The old block must not be
    // given up before the new one is there.
    EXPECT_FALSE(array.PushBack(2));
    EXPECT_FALSE(array.Reserve(10));
    EXPECT_EQ(array.GetCount(), 1u);
    EXPECT_EQ(array.GetCapacity(), 1u);
    EXPECT_EQ(array[0], 1);
    allocator.refuse = false;
}

TEST(TavArrayTest, CopiesAreDeepAndMovesTakeTheStorage)
{
    TavArray<int> array(&s_arrayId);
    for (int i = 0; i < 5; ++i)
        array.PushBack(i);
    TavArray<int> copy(array);
    copy[0] = 99;
    EXPECT_EQ(array[0], 0);
    EXPECT_EQ(copy.GetCount(), 5u);

    int* storage = array.GetData();
    TavArray<int> moved(std::move(array));
    // The same address shows that nothing was allocated or copied for the move.
    EXPECT_EQ(moved.GetData(), storage);
    EXPECT_EQ(array.GetCount(), 0u);  // NOLINT: moved-from state is specified
}

TEST(TavArrayTest, StorageComesFromTheEngineHeapUnderTheArraysId)
{
    TavArray<int> array(&s_arrayId);
    array.Reserve(4);
    const TavMemoryBlockHeader* header = TavMemory::GetHeader(array.GetData());
    // The header records the requested size in bytes, not the element count.
    EXPECT_EQ(header->size, int32_t(4 * sizeof(int)));
    EXPECT_EQ(header->flags, 1);
    EXPECT_EQ(TavHeap::FromRegistryIndex(header->heapIndex), TavHeap::GetDefaultVirtualHeap());
}

}  // namespace
