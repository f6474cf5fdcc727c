#include "TavHashId.h"

#include "TavString.h"
#include "TavStringHashMap.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// Expected ids worked out step by step from MurmurHash2's definition
// (m = 0x5bd1e995, r = 24, seed 0x9747b28c), independently of the engine.
struct HashCase {
    const char* name;
    uint32_t id;
    const char* what;
};

const HashCase kCases[] = {
    // h = seed ^ 0 = 0x9747b28c; h ^= h >> 13 -> 0x974625d1; h *= m -> 0x106e3a1d (mod 2^32);
    // h ^= h >> 15 -> 0x106e08d9.
    {"", 0x106e08d9u, "empty: the seed mixed by the final steps only"},
    // One block "abcd" = 0x64636261, no tail.
    {"abcd", 0xb11ab5f4u, "4 bytes: one block, no tail step"},
    // One block "abcd", then the 1-byte tail 'e'.
    {"abcde", 0x1b897eddu, "5 bytes: one block and a 1-byte tail"},
    // One block "Defa", then the 3-byte tail "ult".
    {"Default", 0xf5e5c260u, "7 bytes: one block and a 3-byte tail"},
    {"a", 0xa2d0b27cu, "1 byte: tail only"},
};

} // namespace

TEST(TavHashIdTest, MatchesHandComputedMurmurHash2Vectors)
{
    for (const HashCase& c : kCases)
        EXPECT_EQ(TavHashId(c.name).GetId(), c.id) << c.what;
}

TEST(TavHashIdTest, EqualsTheEngineHashMapHashOfTheSameName)
{
    TavStringT key("Default");
    EXPECT_EQ(TavHashId("Default").GetId(), TavStringHashMap::HashString(key));
    TavStringT ambience("AmbienceShared12");
    EXPECT_EQ(TavHashId("AmbienceShared12").GetId(), TavStringHashMap::HashString(ambience));
}

TEST(TavHashIdTest, NullIdIsZeroAndDistinctFromTheEmptyName)
{
    EXPECT_EQ(kTavHashIdNull.GetId(), 0u);
    EXPECT_TRUE(kTavHashIdNull.IsNull());
    EXPECT_FALSE(TavHashId("").IsNull());
    EXPECT_EQ(TavHashId(nullptr), TavHashId(""));
    EXPECT_NE(TavHashId("SFX"), TavHashId("sfx"));
}
