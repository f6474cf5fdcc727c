/*
 * Drives a chained hash map through creation, growth, lookup, replacement, removal, failed
 * allocation and iteration. Keys are picked so that bucket and growth arithmetic can be worked out
 * by hand, mostly against the default of 11 buckets. A recording allocator stands in where a test
 * must see memory requests or refuse them, and a counting value type shows when nodes are
 * destroyed. The allocator is declared before the map that uses it, so it outlives that map's
 * destructor.
 */
#include "TavHashMap.h"

#include "TavContainerTests.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(TavHashMapTest, FreshMapHasElevenBucketsAndAllocatesNothing)
{
    RecordingAllocator allocator;
    // The map reports 11 buckets although nothing has been requested from the allocator yet, so a
    // bucket count is no proof that a table exists in memory.
    TavHashMap<int, int> map(&allocator);
    EXPECT_EQ(map.GetBucketCount(), 11u);
    EXPECT_EQ(map.GetNextResize(), 11u);
    EXPECT_EQ(map.GetCount(), 0u);
    EXPECT_FLOAT_EQ(map.GetMaxLoadFactor(), 1.0f);
    EXPECT_FLOAT_EQ(map.GetGrowthFactor(), 2.0f);
    EXPECT_TRUE(allocator.requests.empty());
}

TEST(TavHashMapTest, GrowsToTheNextPrimeOfTwiceTheBuckets)
{
    TavHashMap<int, int> map;
    for (int i = 0; i < 11; ++i)
        ASSERT_NE(map.Insert(i, i * 2), nullptr);
    EXPECT_EQ(map.GetBucketCount(), 11u);
    // Load factor 1 lets 11 elements sit in 11 buckets. The 12th asks for at least 11 * 2 = 22
    // buckets, and the first prime from there is 23.
    map.Insert(11, 22);  // the 12th element
    EXPECT_EQ(map.GetBucketCount(), 23u);
    EXPECT_EQ(map.GetNextResize(), 23u);
    for (int i = 12; i < 24; ++i)
        map.Insert(i, i * 2);
    // The 24th element (key 23) exceeded 23, so the map asked for 46 and got 47. The loop below
    // shows that both rehashes kept the keys reachable with their values.
    EXPECT_EQ(map.GetBucketCount(), 47u);
    EXPECT_EQ(map.GetNextResize(), 47u);
    EXPECT_EQ(map.GetCount(), 24u);
    for (int i = 0; i < 24; ++i) {
        ASSERT_NE(map.Find(i), nullptr) << i;
        EXPECT_EQ(*map.Find(i), i * 2);
    }
}

TEST(TavHashMapTest, SizeHintChoosesTheFirstPrimeNotBelowIt)
{
    TavHashMap<int, int> map(100u);
    EXPECT_EQ(map.GetBucketCount(), 103u);  // the table goes 97, 103
    EXPECT_EQ(map.GetNextResize(), 103u);
}

TEST(TavHashMapTest, NewNodesGoToTheHeadOfTheirChain)
{
    TavHashMap<int, int> map;
    // 1, 12 and 23 share bucket 1 of 11.
    map.Insert(1, 10);
    map.Insert(12, 120);
    map.Insert(23, 230);
    ASSERT_EQ(map.GetBucketOf(1), 1u);
    ASSERT_EQ(map.GetBucketOf(12), 1u);
    // Integer keys land at key % 11 here: 12 and 23 both leave 1. The chain reads newest first,
    // 23, 12, 1, and ends in null.
    auto* head = map.GetBucketHead(1);
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->key, 23);
    ASSERT_NE(head->next, nullptr);
    EXPECT_EQ(head->next->key, 12);
    ASSERT_NE(head->next->next, nullptr);
    EXPECT_EQ(head->next->next->key, 1);
    EXPECT_EQ(head->next->next->next, nullptr);
}

TEST(TavHashMapTest, InsertKeepsAnExistingValueAndSetReplacesIt)
{
    TavHashMap<int, int> map;
    map.Insert(5, 50);
    // A duplicate Insert hands back the stored 50 and drops the offered 51, so a non-null result
    // does not mean that the new value went in.
    EXPECT_EQ(*map.Insert(5, 51), 50);
    EXPECT_EQ(*map.Set(5, 52), 52);
    EXPECT_EQ(*map.Find(5), 52);
    EXPECT_EQ(map.GetCount(), 1u);
    // A missing key gets a value-initialised element, 0 for int, and the count rises to 2.
    EXPECT_EQ(*map.FindOrInsert(6), 0);
    EXPECT_EQ(map.GetCount(), 2u);
}

TEST(TavHashMapTest, EraseAndClearDestroyNodes)
{
    RecordingAllocator allocator;
    const int before = Counted::alive;
    {
        TavHashMap<int, Counted> map(&allocator);
        for (int i = 0; i < 30; ++i)
            map.Insert(i, Counted(i));
        EXPECT_EQ(Counted::alive - before, 30);
        // The first Erase destroys the node at once, taking the live count from 30 to 29. The
        // repeat finds nothing and reports false.
        EXPECT_TRUE(map.Erase(7));
        EXPECT_FALSE(map.Erase(7));
        EXPECT_EQ(map.Find(7), nullptr);
        EXPECT_EQ(map.GetCount(), 29u);
        EXPECT_EQ(Counted::alive - before, 29);
        const uint32_t buckets = map.GetBucketCount();
        map.Clear();
        EXPECT_EQ(map.GetCount(), 0u);
        EXPECT_EQ(map.GetBucketCount(), buckets);  // never shrinks
        EXPECT_EQ(Counted::alive, before);
    }
    // Checked after the inner scope closes, so the table released by the map's destructor is
    // included.
    EXPECT_EQ(allocator.live, 0);
    for (const auto& request : allocator.requests)
        EXPECT_STREQ(request.memoryId->GetName(), "TavHashMap");
}

TEST(TavHashMapTest, CStringKeysCompareByText)
{
    TavHashMap<const char*, int> map;
    const std::string a = "alpha";
    const std::string b = "alpha";
    map.Insert(a.c_str(), 1);
    ASSERT_NE(map.Find(b.c_str()), nullptr);
    EXPECT_EQ(*map.Find(b.c_str()), 1);
    EXPECT_EQ(map.Find("beta"), nullptr);
    // The bucket comes from hashing the characters, not the pointer, which is why two separate
    // buffers holding "alpha" find the same element.
    EXPECT_EQ(map.GetBucketOf("alpha"), TavHashCString("alpha") % 11u);
}

TEST(TavHashMapTest, AnAllocatorWithoutRoomLeavesTheMapUnchanged)
{
    RecordingAllocator allocator;
    TavHashMap<int, int> map(&allocator);
    map.Insert(1, 1);
    allocator.refuse = true;
    EXPECT_EQ(map.Insert(2, 2), nullptr);
    EXPECT_EQ(map.GetCount(), 1u);
    allocator.refuse = false;
    // Refused growth keeps the old table.
    for (int i = 2; i <= 11; ++i)
        map.Insert(i, i);
    allocator.refuse = true;
    // Eleven elements fill the table, so this insert needs growth as well as a node. It returns
    // null, and both counts stay at 11.
    EXPECT_EQ(map.Insert(12, 12), nullptr);
    EXPECT_EQ(map.GetBucketCount(), 11u);
    EXPECT_EQ(map.GetCount(), 11u);
    allocator.refuse = false;
}

TEST(TavHashMapTest, ForEachVisitsEveryElement)
{
    TavHashMap<int, int> map;
    for (int i = 0; i < 40; ++i)
        map.Insert(i, i);
    int sum = 0;
    int visits = 0;
    map.ForEach([&](const int& key, int& value) {
        sum += key + value;
        ++visits;
    });
    EXPECT_EQ(visits, 40);
    // Keys 0 to 39 add up to 780 and the equal values add 780 more, so a skipped or repeated
    // element would change the 1560.
    EXPECT_EQ(sum, 2 * (39 * 40 / 2));
}

}  // namespace
