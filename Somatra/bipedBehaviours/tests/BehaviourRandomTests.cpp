/*
 * Pins down how RandomGenerator turns a seed into one state per stream, what range its draws cover
 * and when two generators repeat each other. A stream's state starts as the seed xored with that
 * stream's key, and draws advance it, so equal seeds and equal draw counts give equal values. The
 * state sits inside the object, which lets a byte copy carry on the same sequence.
 */
#include "QMBipedBehaviours/Network/Blocks.h"
#include "QMBipedBehaviours/Behaviours/BehaviourRandom.h"
#include "QMBipedBehaviours/Network/Modules.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using QMBipedBehaviours::RandomGenerator;

TEST(BehaviourRandom, SeedingNeverLeavesAStreamAtZero)
{
    const struct
    {
        uint32_t seed;
        uint32_t stream;
        uint32_t state;
    } cases[] = {
        {0x70DCB7DCu, 0, 1u},           // the seed equals stream 0's key
        {0x5CDCFAA7u, 8, 1u},           // and stream 8's
        {0u, 0, 0x70DCB7DCu},           // seed 0 leaves the key itself
        {0x70DCB7DCu, 1, 0x70DCB7DCu ^ 0x5A76F899u},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.seed);
        RandomGenerator generator;
        generator.seed(c.seed);
        // The state is seed xor key unless that gives 0, in which case 1 is stored: 0x70DCB7DC xor
        // itself is 0, so stream 0 gets 1.
        EXPECT_EQ(generator.getStream(c.stream).state, c.state);
    }
}

TEST(BehaviourRandom, LargestDrawStaysBelowOne)
{
    // The low 23 bits are scaled by 1/8388608, so the top value is 8388607/8388608, which a float
    // holds exactly and which does not round up to 1.
    EXPECT_EQ(RandomGenerator::unitFromWord(0xFFFFFFFFu), 8388607.0f * (1.0f / 8388608.0f));
    EXPECT_LT(RandomGenerator::unitFromWord(0xFFFFFFFFu), 1.0f);
    EXPECT_EQ(RandomGenerator::unitFromWord(0x00800000u), 0.0f);  // bit 23 and above do not count

    RandomGenerator generator;
    generator.seed(12345u);
    float largest = 0.0f;
    for (int i = 0; i < 200000; ++i)
    {
        const float u = generator.nextFloat(0);
        ASSERT_GE(u, 0.0f);
        ASSERT_LT(u, 1.0f);
        largest = u > largest ? u : largest;
    }
    EXPECT_GT(largest, 0.99f);
}

TEST(BehaviourRandom, SameSeedSameSequenceOnEveryStream)
{
    RandomGenerator a, b;
    a.seed(0xDEADBEEFu);
    b.seed(0xDEADBEEFu);
    for (uint32_t stream = 0; stream < RandomGenerator::kStreamCount; ++stream)
        for (int i = 0; i < 100; ++i)
            ASSERT_EQ(a.nextFloat(stream), b.nextFloat(stream)) << "stream " << stream << " draw " << i;

    // The streams of one generator differ from each other.
    RandomGenerator c;
    c.seed(7u);
    float first[RandomGenerator::kStreamCount];
    for (uint32_t stream = 0; stream < RandomGenerator::kStreamCount; ++stream)
        first[stream] = c.nextFloat(stream);
    for (uint32_t i = 0; i < RandomGenerator::kStreamCount; ++i)
        for (uint32_t j = i + 1; j < RandomGenerator::kStreamCount; ++j)
            EXPECT_NE(first[i], first[j]) << i << " " << j;

    // A different seed gives a different sequence.
    RandomGenerator d;
    d.seed(8u);
    RandomGenerator e;
    e.seed(7u);
    EXPECT_NE(d.nextFloat(0), e.nextFloat(0));
}

TEST(BehaviourRandom, UnseededGeneratorIsSeededWithTheDefault)
{
    // The first generator is given no seed before its draws, and must then act as if it had been
    // seeded with the constant below.
    RandomGenerator unseeded, seeded;
    seeded.seed(0x5BD1E995u);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(unseeded.nextFloat(3), seeded.nextFloat(3));
}

// A stored data block carries its generator: a copy repeats the choices.
TEST(BehaviourRandom, CopiedGeneratorRepeatsItsDraws)
{
    RandomGenerator original;
    original.seed(99u);
    // Draw once before copying, so the stored bytes hold a sequence under way and not a freshly
    // seeded one.
    original.nextFloat(0);
    unsigned char stored[sizeof(RandomGenerator)];
    std::memcpy(stored, &original, sizeof stored);
    const float next = original.nextFloat(0);
    RandomGenerator restored;
    std::memcpy(&restored, stored, sizeof stored);
    EXPECT_EQ(restored.nextFloat(0), next);
}

TEST(BehaviourRandom, RangeIsNotReordered)
{
    RandomGenerator a, b;
    a.seed(5u);
    b.seed(5u);
    for (int i = 0; i < 50; ++i)
    {
        const float u = a.nextFloat(0);
        const float v = b.nextFloatInRange(3.0f, -1.0f, 0);
        // The first bound is where u = 0 lands and the second is approached but not reached: 3 +
        // (-1 - 3) * u, so u = 0.25 gives 2.
        EXPECT_FLOAT_EQ(v, 3.0f - 4.0f * u);
        EXPECT_LE(v, 3.0f);
        EXPECT_GT(v, -1.0f);
    }
}

TEST(BehaviourRandom, OutOfRangeStreamDrawsFromTheLast)
{
    RandomGenerator a, b;
    a.seed(11u);
    b.seed(11u);
    // Stream 100 is held to the last index, and the check below shows that stream 0 was not drawn
    // from.
    EXPECT_EQ(a.nextFloat(100), b.nextFloat(RandomGenerator::kStreamCount - 1));
    EXPECT_EQ(a.getStream(0).state, b.getStream(0).state);
}

TEST(BehaviourRandom, SeedingFromTheRootAdvancesItsCounter)
{
    QMBipedBehaviours::MyNetwork network(0x70DCB7DCu);
    RandomGenerator first, second;
    QMBipedBehaviours::seedFromRoot(first, network);
    QMBipedBehaviours::seedFromRoot(second, network);
    EXPECT_EQ(first.getStream(0).state, 1u);
    // The root's seed went up by one, so it differs from stream 0's key in the lowest bit and the
    // xor gives 1 without the replacement that gave the first generator its 1. After two seedings
    // the counter stands at the start value plus 2.
    EXPECT_EQ(second.getStream(0).state, 0x70DCB7DCu ^ 0x70DCB7DDu);
    EXPECT_EQ(network.getSeed(), 0x70DCB7DEu);
}

}  // namespace
