/*
 * Draws pseudo-random numbers by advancing a state and a carry in Step, from which each getter
 * takes its bits. Generators start either from explicit seeds or from the clock seconds mixed with
 * a shared instance count. The Global functions forward to one lazily made generator, and FixClock
 * replaces the clock and restarts the count so that runs repeat.
 */
#include "TavRandom.h"

#include <atomic>
#include <cstdlib>
#include <ctime>

namespace {

std::atomic<int32_t> g_instanceCount{0};
// The seconds the clock seeding reads while fixed; negative: the clock's.
std::atomic<int32_t> g_fixedSeconds{-1};

TavRandom& Global()
{
    // A function-local static: the first caller seeds it, under the
    // language's first-use guard.
    static TavRandom generator;
    return generator;
}

} // namespace

uint32_t TavRandom::ClockSeed(uint32_t seconds, int32_t instance)
{
    // Second 2 with instance 3 gives 367194 + 768 = 367962. The instance term separates generators
    // made within the same second.
    return kCarryStart * seconds + 256u * uint32_t(instance);
}

TavRandom::TavRandom() : m_c(kCarryStart)
{
    int32_t seconds = g_fixedSeconds.load(std::memory_order_relaxed);
    if (seconds < 0) {
        const time_t now = time(nullptr);
        struct tm local{};
        localtime_r(&now, &local);
        seconds = local.tm_sec;
    }
    // The atomic increment gives generators made on different threads different numbers.
    // Explicitly seeded ones take no number and so do not shift this sequence.
    m_x = ClockSeed(uint32_t(seconds), g_instanceCount.fetch_add(1));
}

TavRandom::TavRandom(SeededTag, uint32_t seed, uint32_t offset) : m_x(seed), m_c(kCarryStart + offset) {}

TavRandom TavRandom::TavRandomSeeded(uint32_t seed, uint32_t offset)
{
    return TavRandom(SeededTag{}, seed, offset);
}

void TavRandom::SetSeed(uint32_t seed, uint32_t offset)
{
    m_x = seed;
    m_c = kCarryStart + offset;
}

void TavRandom::Step()
{
    // The widest product plus carry still fits 64 bits. From x = 1 and c = 183597, t is 614563295,
    // so x becomes that value and c becomes 0.
    const uint64_t t = uint64_t(m_x) * m_multiplierLow + m_c;
    const uint32_t previous = m_x;
    m_x = uint32_t(t);
    // The carry needs the old x, which the line above has already replaced.
    m_c = uint32_t(t >> 32) + previous * m_multiplierHigh;
}

uint64_t TavRandom::Next()
{
    Step();
    return uint64_t(m_c) << 32 | m_x;
}

uint32_t TavRandom::GetUInt16()
{
    Step();
    return m_x >> 16;
}

uint32_t TavRandom::GetUInt8()
{
    Step();
    return (m_x >> 16) & 0xFF;
}

float TavRandom::GetFloat()
{
    Step();
    return float(m_x >> 16) / 65535.0f;
}

float TavRandom::GetFloatSigned()
{
    Step();
    return float(m_x >> 16) / -32767.5f + 1.0f;
}

uint64_t TavRandom::GlobalNext() { return Global().Next(); }
uint64_t TavRandom::GlobalNextB() { return Global().Next(); }
uint32_t TavRandom::GlobalGetUInt16() { return Global().GetUInt16(); }
uint32_t TavRandom::GlobalGetUInt8() { return Global().GetUInt8(); }
float TavRandom::GlobalGetFloat() { return Global().GetFloat(); }
float TavRandom::GlobalGetFloatSigned() { return Global().GetFloatSigned(); }

void TavRandom::SeedStandardLibrary()
{
    const int32_t fixed = g_fixedSeconds.load(std::memory_order_relaxed);
    srand(fixed >= 0 ? unsigned(fixed) : unsigned(time(nullptr)));
}

void TavRandom::FixClock(int32_t seconds)
{
    // Stored before any generator is made below, as the constructor reads it; 75 is kept as 15.
    g_fixedSeconds.store(seconds < 0 ? -1 : seconds % 60, std::memory_order_relaxed);
    if (seconds < 0)
        return;
    // The process-wide generator made first, so that it always takes
    // number 0 and the generators made after it 1, 2, ...
    TavRandom& global = Global();
    g_instanceCount.store(0);
    global = TavRandom();
    SeedStandardLibrary();
}
