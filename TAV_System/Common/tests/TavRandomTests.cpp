#include "TavRandom.h"

#include <array>
#include <cstdlib>

#include <gtest/gtest.h>

namespace {

struct Step {
    uint32_t x;
    uint32_t c;
};

struct SeedCase {
    uint32_t seed;
    uint32_t offset;
    Step steps[3];
};

// Worked by hand from t = x * 0x249EB0B2 + c: x = low word, c = high word.
// (1, 0): t = 0x249EB0B2 + 0x2CD2D = 0x24A17DDF, carry 0.
const SeedCase kSeedCases[] = {
    {1, 0, {{0x24a17ddf, 0x0}, {0x8a74d50e, 0x53d6aa7}, {0x13972e63, 0x13ce41a2}}},
    {0, 0, {{0x0002cd2d, 0x0}, {0xe4c7994a, 0x6696}, {0x4fd7dc0a, 0x20b9e2a7}}},
    {12345, 7, {{0xe87984d6, 0x6e5}, {0x43e583b1, 0x21413223}, {0x4c9e7335, 0x9b65d09}}},
};

} // namespace

TEST(TavRandomTests, FirstValuesForKnownSeeds)
{
    for (const SeedCase& seedCase : kSeedCases) {
        SCOPED_TRACE(seedCase.seed);
        TavRandom generator = TavRandom::TavRandomSeeded(seedCase.seed, seedCase.offset);
        EXPECT_EQ(generator.GetState(), seedCase.seed);
        EXPECT_EQ(generator.GetCarry(), 183597u + seedCase.offset);
        for (const Step& step : seedCase.steps) {
            const uint64_t next = generator.Next();
            EXPECT_EQ(uint32_t(next), step.x);
            EXPECT_EQ(uint32_t(next >> 32), step.c);
        }
    }
}

TEST(TavRandomTests, SetSeedRestartsTheSequence)
{
    TavRandom generator = TavRandom::TavRandomSeeded(99, 3);
    generator.Next();
    generator.SetSeed(1, 0);
    EXPECT_EQ(uint32_t(generator.Next()), 0x24a17ddfu);
}

TEST(TavRandomTests, DrawsComeFromTheNewState)
{
    // The first step of seed (1, 0) gives x = 0x24A17DDF.
    TavRandom a = TavRandom::TavRandomSeeded(1, 0);
    TavRandom b = TavRandom::TavRandomSeeded(1, 0);
    TavRandom c = TavRandom::TavRandomSeeded(1, 0);
    const uint32_t word16 = a.GetUInt16();
    const uint32_t word8 = b.GetUInt8();
    EXPECT_EQ(word16, 0x24a1u);
    EXPECT_EQ(word8, 0xa1u);
    EXPECT_EQ(word16 & 0xFF, word8);
    EXPECT_FLOAT_EQ(c.GetFloat(), float(0x24a1) / 65535.0f);
}

TEST(TavRandomTests, FloatRangeEndsAreExact)
{
    // Seeds whose first x has its top 16 bits all set / all clear.
    TavRandom top = TavRandom::TavRandomSeeded(167554, 0);
    TavRandom topSigned = TavRandom::TavRandomSeeded(167554, 0);
    TavRandom bottom = TavRandom::TavRandomSeeded(20378, 0);
    TavRandom bottomSigned = TavRandom::TavRandomSeeded(20378, 0);
    EXPECT_EQ(top.GetFloat(), 1.0f);
    EXPECT_EQ(topSigned.GetFloatSigned(), -1.0f);
    EXPECT_EQ(bottom.GetFloat(), 0.0f);
    EXPECT_EQ(bottomSigned.GetFloatSigned(), 1.0f);
}

TEST(TavRandomTests, ManyDrawsStayInRange)
{
    TavRandom generator = TavRandom::TavRandomSeeded(7, 0);
    for (int i = 0; i < 100000; ++i) {
        const float unit = generator.GetFloat();
        ASSERT_GE(unit, 0.0f);
        ASSERT_LE(unit, 1.0f);
        const float signedUnit = generator.GetFloatSigned();
        ASSERT_GE(signedUnit, -1.0f);
        ASSERT_LE(signedUnit, 1.0f);
        ASSERT_LE(generator.GetUInt16(), 65535u);
        ASSERT_LE(generator.GetUInt8(), 255u);
    }
}

TEST(TavRandomTests, ClockSeedingSpacesGeneratorsBy256)
{
    EXPECT_EQ(TavRandom::ClockSeed(0, 0), 0u);
    EXPECT_EQ(TavRandom::ClockSeed(59, 2), 183597u * 59 + 512);
    // Two generators made in the same second differ by 256; a second
    // boundary between them is possible, so allow a few tries.
    bool spaced = false;
    for (int attempt = 0; attempt < 5 && !spaced; ++attempt) {
        TavRandom first;
        TavRandom second;
        spaced = second.GetState() - first.GetState() == 256u;
        EXPECT_EQ(first.GetCarry(), 183597u);
    }
    EXPECT_TRUE(spaced);
}

// A fixed clock replays a run's draws: generators made in the same order,
// the process-wide one and the C library's give the same numbers again.
TEST(TavRandomTests, AFixedClockReplaysEveryGeneratorsDraws)
{
    const auto draws = [] {
        TavRandom::FixClock(17);
        TavRandom first;
        TavRandom second;
        return std::array<uint64_t, 4>{first.GetState(), second.Next(), TavRandom::GlobalNext(),
                                       static_cast<uint64_t>(std::rand())};
    };
    const std::array<uint64_t, 4> once = draws();
    TavRandom::GlobalNext();
    std::rand();
    EXPECT_EQ(draws(), once);
    // The process-wide generator is number 0.
    EXPECT_EQ(once[0], TavRandom::ClockSeed(17, 1));
    TavRandom::FixClock(-1);
}

TEST(TavRandomTests, GlobalGeneratorDraws)
{
    const float value = TavRandom::GlobalGetFloat();
    EXPECT_GE(value, 0.0f);
    EXPECT_LE(value, 1.0f);
    const uint64_t a = TavRandom::GlobalNext();
    const uint64_t b = TavRandom::GlobalNextB();
    EXPECT_NE(a, b);
}
