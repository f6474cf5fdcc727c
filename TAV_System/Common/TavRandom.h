#pragma once

// Multiply-with-carry random-number generator with 32-bit state.
//
// One step: t = x * multiplierLow + c (64-bit); x = low 32 bits of t;
// c = high 32 bits of t + x * multiplierHigh. Every draw makes exactly one step
// and derives its result from the new x. Not locked: a generator belongs to
// one thread. The process-wide generator behind the Global functions is
// created on first use and is meant for the main thread.

#include <cstdint>

class TavRandom {
public:
    static constexpr uint32_t kCarryStart = 183597;       // 0x2CD2D
    static constexpr uint32_t kMultiplier = 0x249EB0B2u;  // 614379698

    // Seeds from the clock: x = 183597 * (local seconds, 0-59) + 256 * (the
    // number of clock-seeded generators made before this one).
    TavRandom();
    // x = seed, c = 183597 + offset.
    static TavRandom TavRandomSeeded(uint32_t seed, uint32_t offset);

    // x = seed, c = 183597 + offset; the multiplier is kept.
    void SetSeed(uint32_t seed, uint32_t offset);

    // One step; the new x in the low 32 bits, the new c in the high 32 bits.
    uint64_t Next();
    // One step; the top 16 bits of x (0-65535).
    uint32_t GetUInt16();
    // One step; bits 16-23 of x (0-255).
    uint32_t GetUInt8();
    // One step; (x >> 16) / 65535 in single precision: 0 to 1, both included.
    float GetFloat();
    // One step; (x >> 16) / -32767.5 + 1 in single precision: 1 down to -1,
    // both included.
    float GetFloatSigned();

    uint32_t GetState() const { return m_x; }
    uint32_t GetCarry() const { return m_c; }

    // The same draws on the process-wide generator.
    static uint64_t GlobalNext();
    static uint64_t GlobalNextB();
    static uint32_t GlobalGetUInt16();
    static uint32_t GlobalGetUInt8();
    static float GlobalGetFloat();
    static float GlobalGetFloatSigned();

    // srand(time(NULL)), or srand of the fixed clock (FixClock).
    static void SeedStandardLibrary();

    // A reproducible run (a test, a replay): the clock seeding reads
    // `seconds` (0-59) in place of the local clock, and srand takes it in
    // place of time(NULL). The process-wide generator is seeded anew as
    // number 0 of the clock-seeded generators (those made after it count on
    // from 1), and the C library's too. A negative value goes back to the
    // clock for generators made from then on.
    static void FixClock(int32_t seconds);

    // Derives x from a seconds value and an instance number, as the clock
    // seeding does (exposed so that the formula can be checked without a
    // clock).
    static uint32_t ClockSeed(uint32_t seconds, int32_t instance);

private:
    struct SeededTag {};
    TavRandom(SeededTag, uint32_t seed, uint32_t offset);
    void Step();

    uint32_t m_x;
    uint32_t m_c;
    uint32_t m_multiplierLow = kMultiplier;
    uint32_t m_multiplierHigh = 0;
};
