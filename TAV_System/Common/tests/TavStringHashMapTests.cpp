/*
 * Checks a map from strings to strings that starts with 11 buckets and grows as entries arrive.
 * FindOrInsert returns the stored value for a key, creating an empty one if needed, and Find
 * returns null for an absent key. Keys are copied on insertion. The hash covers the raw bytes of
 * the text.
 */
#include "TavStringHashMap.h"

#include <gtest/gtest.h>

#include <string>

TEST(TavStringHashMapTests, FindOrInsertAddsOneEmptyValue)
{
    TavStringHashMap map;
    TavStringT key("colour");
    TavStringT* value = map.FindOrInsert(key);
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(map.GetCount(), 1u);
    EXPECT_EQ(value->GetLength(), 0u);
    EXPECT_GE(value->GetCapacity(), 16u);
    value->AssignCString("blue");
    // The same key finds the same value, without a second node.
    TavStringT again("colour");
    EXPECT_EQ(map.FindOrInsert(again), value);
    EXPECT_EQ(map.GetCount(), 1u);
    EXPECT_STREQ(map.Find(again)->CStr(), "blue");
    // The key is a copy: changing the caller's string changes nothing.
    key.AssignCString("other");
    EXPECT_NE(map.Find(again), nullptr);
    EXPECT_EQ(map.Find(key), nullptr);
}

TEST(TavStringHashMapTests, ManyKeysGrowTheTableAndClearReleasesThem)
{
    TavStringHashMap map;
    EXPECT_EQ(map.GetBucketCount(), 11u);
    for (int i = 0; i < 200; ++i) {
        TavStringT key;
        key.Printf("key-%d-\xC3\xA9", i);
        TavStringT value;
        value.Printf("value %d", i * 3);
        map.Set(key, value);
    }
    EXPECT_EQ(map.GetCount(), 200u);
    // Going from 11 buckets to more than 200 means the entries were carried into larger tables;
    // the lookups below check that each kept its value.
    EXPECT_GT(map.GetBucketCount(), 200u);
    for (int i = 0; i < 200; ++i) {
        TavStringT key;
        key.Printf("key-%d-\xC3\xA9", i);
        const TavStringT* value = map.Find(key);
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(std::string(value->CStr()), "value " + std::to_string(i * 3));
    }
    TavStringT gone("key-7-\xC3\xA9");
    EXPECT_TRUE(map.Erase(gone));
    EXPECT_EQ(map.Find(gone), nullptr);
    map.Clear();
    EXPECT_EQ(map.GetCount(), 0u);
}

TEST(TavStringHashMapTests, HashCoversLengthTimesWidthBytes)
{
    TavStringT narrow("abc");
    EXPECT_EQ(TavStringHashMap::HashString(narrow), TavHashCString("abc"));
    TavStringT empty;
    EXPECT_EQ(TavStringHashMap::HashString(empty), TavMurmurHash2("", 0, kTavHashSeed));
    TavStringT wide;
    wide.AssignFromUtf8(narrow, -1);
    // Three characters of four bytes make 12 bytes; the terminator is left out of the hash.
    EXPECT_EQ(TavStringHashMap::HashString(wide), TavMurmurHash2(wide.GetBuffer(), 12, kTavHashSeed));
}
