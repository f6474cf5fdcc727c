#pragma once

// The behaviour modules' own small pseudo-random generator: nine independent
// multiply-with-carry streams. A module that wants variation (where a look
// goes next, how a writhing limb moves, how an idle character fidgets) keeps
// one inside its data block, so storing and restoring the block repeats its
// choices. It is unrelated to the engine's generator.

#include <cstdint>

namespace SR {
class RootModule;
}

namespace QMBipedBehaviours {

class RandomGenerator
{
public:
    static constexpr uint32_t kStreamCount = 9;

    struct Stream
    {
        uint32_t state;  // the last 32-bit value produced
        uint32_t carry;
    };

    // Every stream starts from fixed words and is then seeded with
    // 0x5BD1E995, so an unseeded generator is still a valid one.
    RandomGenerator();

    // Resets all nine streams; no stream is ever left with state 0.
    void seed(uint32_t seedValue);

    // A float in [0, 1) from the stream (0 to 8): 8,388,608 equally spaced
    // values, the largest 8388607 · 2^-23. An index past the last stream
    // draws from the last one.
    float nextFloat(uint32_t stream = 0);
    // min + (max - min) · u for the same draw; the bounds are not reordered.
    float nextFloatInRange(float minValue, float maxValue, uint32_t stream = 0);

    const Stream& getStream(uint32_t stream) const { return m_streams[clampStream(stream)]; }

    // The draw's value for a produced word: its low 23 bits times 2^-23.
    static float unitFromWord(uint32_t word) { return float(word & 0x7FFFFFu) * (1.0f / 8388608.0f); }

private:
    static uint32_t clampStream(uint32_t stream) { return stream < kStreamCount ? stream : kStreamCount - 1; }

    Stream m_streams[kStreamCount];
};

static_assert(sizeof(RandomGenerator) == 72, "a generator is nine pairs of words, stored with its data block");

// Seeds `generator` with the root's seed counter and advances the counter by
// one, so the modules of one character draw different sequences.
void seedFromRoot(RandomGenerator& generator, SR::RootModule& root);

}  // namespace QMBipedBehaviours
