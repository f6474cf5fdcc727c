/*
 * Produces repeatable pseudo-random floats from streams that advance independently. Seeding mixes
 * one 32-bit word with a different key per stream and hashes the result into the carry, so the
 * seed alone fixes the later draws. A draw changes only the stream it names.
 */
#include "QMBipedBehaviours/Behaviours/BehaviourRandom.h"

#include "SR/Module.h"

namespace QMBipedBehaviours {

namespace {

constexpr uint32_t kStreamKeys[RandomGenerator::kStreamCount] = {
    0x70DCB7DCu, 0x5A76F899u, 0x56470DA9u, 0x6A364C22u, 0x62AFDC7Au,
    0x7549D83Bu, 0x5FBCF1A6u, 0x4019CF16u, 0x5CDCFAA7u,
};

constexpr uint64_t kMultiplier = 0x7A3FFD4Bu;

uint32_t hashWord(uint32_t value)
{
    uint32_t h = value ^ (value >> 16);
    h ^= 0x0000E995u;
    h += h << 3;
    h ^= h >> 4;
    h *= 0x27D4EB2Du;
    h ^= h >> 15;
    return h;
}

}  // namespace

RandomGenerator::RandomGenerator()
{
    for (Stream& s : m_streams)
    {
        s.state = 0x0060000Du;
        s.carry = 0x0680D426u;
    }
    seed(0x5BD1E995u);
}

void RandomGenerator::seed(uint32_t seedValue)
{
    for (uint32_t i = 0; i < kStreamCount; ++i)
    {
        // A seed equal to the stream's key would give state 0, which a
        // multiply-with-carry stream never leaves; it gets 1 instead.
        const uint32_t state = (seedValue ^ kStreamKeys[i]) + (seedValue == kStreamKeys[i] ? 1u : 0u);
        m_streams[i].state = state;
        m_streams[i].carry = hashWord(state);
    }
}

float RandomGenerator::nextFloat(uint32_t stream)
{
    Stream& s = m_streams[clampStream(stream)];
    // Two 32-bit factors plus a 32-bit carry reach at most (2^32 - 1) · 2^32, so the sum fits 64
    // bits. Its low half becomes the new state, its high half the next carry.
    const uint64_t t = uint64_t(s.state) * kMultiplier + uint64_t(s.carry);
    s.state = uint32_t(t);
    s.carry = uint32_t(t >> 32);
    return unitFromWord(s.state);
}

float RandomGenerator::nextFloatInRange(float minValue, float maxValue, uint32_t stream)
{
    // Reversed bounds still interpolate: 2 and 1 with a draw of 0.25 give 1.75.
    return minValue + (maxValue - minValue) * nextFloat(stream);
}

void seedFromRoot(RandomGenerator& generator, SR::RootModule& root)
{
    const uint32_t value = root.getSeed();
    generator.seed(value);
    // Unsigned addition, so a counter of 0xFFFFFFFF is followed by 0.
    root.setSeed(value + 1u);
}

}  // namespace QMBipedBehaviours
