/*
 * Pins the exact results of the hash functions and of the prime table that picks bucket counts.
 * Expected values are either fixed constants or worked out in the test from the same arithmetic,
 * so a change to seed, mixing, shift or sign handling shows up as a mismatch. Where the GNU C++
 * library is in use, the prime table is also walked in step with that library's own bucket policy.
 */
#include "TavHash.h"

#include <gtest/gtest.h>

#include <cstring>
#include <unordered_map>

namespace {

// The length is stored beside the text because the byte hash takes an explicit count and does not
// look for a terminator.
struct MurmurCase {
    const char* text;
    size_t length;
    uint32_t expected;
};

TEST(TavHashTest, MurmurHash2WithTheEngineSeedMatchesKnownValues)
{
    // The first value is a published vector for this seed; the others come
    // from an independent implementation and cover every tail length.
    const MurmurCase cases[] = {
        {"Lorem ipsum dolor sit amet, consectetur adipisicing elit", 56, 0xb3bf597eu},
        {"", 0, 0x106e08d9u},
        {"a", 1, 0xa2d0b27cu},
        {"ab", 2, 0x12d8262au},
        {"abc", 3, 0x1c94221bu},
        {"abcd", 4, 0xb11ab5f4u},
        {"abcde", 5, 0x1b897eddu},
        {"hello, world", 12, 0x32e6f3a9u},
        {"\xff\x80\x01", 3, 0x3dae9dafu},
    };
    // The lengths cover tails of 1, 2 and 3 bytes, whole blocks, and a block plus a tail (5). The
    // case with bytes 0xff and 0x80 would come out differently if the tail were read as signed
    // characters.
    for (const MurmurCase& c : cases) {
        EXPECT_EQ(TavHashBytes(c.text, c.length), c.expected) << c.text;
        EXPECT_EQ(TavMurmurHash2(c.text, c.length, kTavHashSeed), c.expected) << c.text;
    }
}

TEST(TavHashTest, EmptyInputIsTheSeedThroughTheFinalMix)
{
    // With no bytes to mix in, only the closing shift, multiply and shift act on the seed. A zero
    // seed stays 0 through those steps.
    uint32_t h = kTavHashSeed;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    EXPECT_EQ(TavHashBytes("", 0), h);
    EXPECT_EQ(TavMurmurHash2("", 0, 0), 0u);
}

TEST(TavHashTest, CStringHashCoversTheTextWithoutItsTerminator)
{
    EXPECT_EQ(TavHashCString("abcde"), 0x1b897eddu);
    // A null pointer hashes like empty text instead of being read.
    EXPECT_EQ(TavHashCString(nullptr), TavHashBytes("", 0));
}

TEST(TavHashTest, NameHashShiftsEachSignedCharacterByThreeBitsPerPosition)
{
    EXPECT_EQ(TavHashName("AB"), 65u + (66u << 3));
    EXPECT_EQ(TavHashName("AB"), 593u);
    // The ninth character starts again at shift 0.
    uint32_t nine = 0;
    // Positions 0 to 7 shift by 0, 3, up to 21 bits. The ninth character is then added unshifted.
    for (int i = 0; i < 8; ++i)
        nine += 65u << (3 * i);
    nine += 65u;
    // 0xff counts as -1, so the sum is 65 + (-1 * 8) = 57. A lone 0x80 is -128, which wraps to
    // 0xffffff80.
    EXPECT_EQ(TavHashName("AAAAAAAAA"), nine);
    // Bytes from 0x80 up are negative.
    EXPECT_EQ(TavHashName("A\xff"), uint32_t(65 - 8));
    EXPECT_EQ(TavHashName("\x80"), 0xffffff80u);
    EXPECT_EQ(TavHashName(""), 0u);
    EXPECT_EQ(TavHashName(nullptr), 0u);
}

TEST(TavHashTest, UpperNameHashIgnoresCase)
{
    // Letters are raised to upper case before summing: "ab" gives 65 + 66 * 8 = 593, while the
    // plain name hash would give 97 + 98 * 8 = 881.
    EXPECT_EQ(TavHashNameUpper("ab"), 593u);
    EXPECT_EQ(TavHashNameUpper("aB"), TavHashName("AB"));
    EXPECT_NE(TavHashName("ab"), TavHashName("AB"));
}

TEST(TavHashTest, PrimeTableAnswersTheFirstPrimeNotBelow)
{
    EXPECT_EQ(TavHashPrimeAtLeast(0), 2u);
    EXPECT_EQ(TavHashPrimeAtLeast(10), 11u);
    EXPECT_EQ(TavHashPrimeAtLeast(11), 11u);
    EXPECT_EQ(TavHashPrimeAtLeast(12), 13u);
    EXPECT_EQ(TavHashPrimeAtLeast(22), 23u);
    EXPECT_EQ(TavHashPrimeAtLeast(46), 47u);
    EXPECT_EQ(TavHashPrimeAtLeast(4294967291ull), 4294967291u);
    // 4294967291 is the largest prime below 2^32, so a larger request is clamped to it. A caller
    // can therefore get fewer buckets than it asked for.
    EXPECT_EQ(TavHashPrimeAtLeast(4294967292ull), 4294967291u);
}

#if defined(__GLIBCXX__)
TEST(TavHashTest, PrimeTableIsTheStandardLibrarysBucketTable)
{
    // This policy class is internal to libstdc++, hence the guard on __GLIBCXX__.
    std::__detail::_Prime_rehash_policy policy(1.0f);
    uint64_t n = 14;  // below 14 the standard library uses a shortcut table
    uint32_t steps = 0;
    for (;;) {
        const uint32_t ours = TavHashPrimeAtLeast(n);
        ASSERT_EQ(ours, policy._M_next_bkt(n)) << n;
        ++steps;
        if (ours == 4294967291u)
            break;
        // Asking for one more than the last prime steps to the next entry, so no entry can be
        // passed over unnoticed.
        n = uint64_t(ours) + 1;
    }
    // The walk starts at 17, leaving out the six smaller entries 2, 3, 5, 7, 11 and 13.
    EXPECT_EQ(steps, 256u - 6u);  // every entry from 17 up
}
#endif

}  // namespace
