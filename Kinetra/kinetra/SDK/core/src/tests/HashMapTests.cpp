/*
 * Exercises an open-addressing hash map through its public counters as well as its lookups.
 * Inserting uses up the remaining count, and an insert that finds it at zero grows the table. Each
 * home slot records how far its keys may lie from it, which is what bounds a search. The literal
 * capacities 53 and 97 tie these tests to the map's size steps.
 */
#include "QMP/HashMap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

TEST(HashMap, HashOfAKeyByHand)
{
    // k = 1: (1 ^ 0 ^ 0xE995) * 9 = 0x83634; ^ >> 4 = 0x8B557; * 0x27D4EB2D and ^ >> 15 give 0x6D0A675E.
    EXPECT_EQ(QMP::hashUInt32(1), 0x6D0A675Eu);
}

TEST(HashMap, GrowsOnThe43rdKeyAndFindsEveryKey)
{
    QMP::hash_map<uint32_t, uint32_t> map;
    EXPECT_EQ(map.capacity(), 53u);
    EXPECT_EQ(map.remaining(), 42u);
    for (uint32_t k = 0; k < 42; ++k)
        map.insert(k * 7919u, k);
    EXPECT_EQ(map.capacity(), 53u);
    EXPECT_EQ(map.remaining(), 0u);
    map.insert(42u * 7919u, 42);
    EXPECT_EQ(map.capacity(), 97u);
    // The limits fit a load of four fifths, rounded down: 42 of 53 slots and 77 of 97. The 43
    // stored keys count against the new limit.
    EXPECT_EQ(map.remaining(), 77u - 43u);
    EXPECT_EQ(map.size(), 43u);
    for (uint32_t k = 0; k < 43; ++k)
    {
        const uint32_t* value = map.find(k * 7919u);
        ASSERT_NE(value, nullptr) << k;
        EXPECT_EQ(*value, k);
    }
    EXPECT_EQ(map.find(5), nullptr);
}

TEST(HashMap, ExistingKeyKeepsItsValue)
{
    QMP::hash_map<uint32_t, uint32_t> map;
    map.insert(10, 1);
    map.insert(10, 2);
    // The second insert neither overwrites the value nor uses another slot.
    EXPECT_EQ(*map.find(10), 1u);
    EXPECT_EQ(map.size(), 1u);
}

TEST(HashMap, ProbeLengthsBoundLookups)
{
    QMP::hash_map<uint32_t, uint32_t> map;
    // Keys that share a home slot are stored one after another.
    std::vector<uint32_t> sameHome;
    const uint32_t home = QMP::hash_map<uint32_t, uint32_t>::hashKey(0) % 53;
    for (uint32_t k = 0; sameHome.size() < 4; ++k)
        if (QMP::hash_map<uint32_t, uint32_t>::hashKey(k) % 53 == home)
            sameHome.push_back(k);
    for (uint32_t k : sameHome)
        map.insert(k, k + 100);
    // The probe length is the distance to the farthest key, not a count: four keys in a row from
    // their home slot reach 3.
    EXPECT_EQ(map.entry(home).probeLength, 3u);
    for (uint32_t k : sameHome)
        EXPECT_EQ(*map.find(k), k + 100);
    // Every stored key lies within its home's probe length.
    for (uint32_t slot = 0; slot < map.capacity(); ++slot)
    {
        if (!map.isSlotUsed(slot))
            continue;
        const uint32_t keyHome = QMP::hash_map<uint32_t, uint32_t>::hashKey(map.entry(slot).key) % 53;
        // Adding 53 before subtracting keeps the unsigned difference from wrapping when a key has
        // run past the table's end: slot 2 with home 51 gives 4.
        EXPECT_LE((slot + 53 - keyHome) % 53, map.entry(keyHome).probeLength);
    }
}

TEST(HashMap, PointerKeysAreKeptWhole)
{
    // Two pointers that differ only above bit 31 stay apart.
    QMP::hash_map<const void*, int> map;
    const void* low = reinterpret_cast<const void*>(uintptr_t{0x1000});
    // Cut to 32 bits, both keys would be 0x1000 and the second insert would keep the value 1.
    const void* high = reinterpret_cast<const void*>((uintptr_t{1} << 40) | 0x1000);
    map.insert(low, 1);
    map.insert(high, 2);
    EXPECT_EQ(*map.find(low), 1);
    EXPECT_EQ(*map.find(high), 2);
}

TEST(HashMap, RehashToTheSameCapacityKeepsEntries)
{
    QMP::hash_map<uint32_t, uint32_t> map;
    for (uint32_t k = 0; k < 20; ++k)
        map.insert(k, k);
    map.rehashInternal(53);
    EXPECT_EQ(map.capacity(), 53u);
    EXPECT_EQ(map.size(), 20u);
    EXPECT_EQ(map.remaining(), 42u - 20u);
    map.rehashInternal(12); // 17 is smaller than 53: nothing happens
    EXPECT_EQ(map.capacity(), 53u);
}

} // namespace
