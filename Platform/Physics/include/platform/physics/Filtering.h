#pragma once

#include <cstdint>

namespace platform::physics {

// Four words of filter data carried by every shape, once for simulation
// (read by the filter shader) and once for scene queries (read by the word
// test and pre-filters). Their meaning belongs to the game.
struct FilterData
{
    uint32_t word0 = 0;
    uint32_t word1 = 0;
    uint32_t word2 = 0;
    uint32_t word3 = 0;

    constexpr bool operator==(const FilterData&) const = default;
    constexpr bool isZero() const { return (word0 | word1 | word2 | word3) == 0; }
};

// What the shader learns about each side of a pair: the object type in the
// low bits plus the kinematic and trigger bits.
using FilterAttributes = uint32_t;
namespace FilterObject {
inline constexpr FilterAttributes Static = 0;
inline constexpr FilterAttributes Dynamic = 1;
inline constexpr FilterAttributes Articulation = 4;
inline constexpr FilterAttributes TypeMask = 0xf;
inline constexpr FilterAttributes Kinematic = 0x10;
inline constexpr FilterAttributes Trigger = 0x20;
} // namespace FilterObject

// Pair flags: what the simulation does with a kept pair.
using PairFlags = uint16_t;
namespace PairFlag {
inline constexpr PairFlags Resolve = 1;        // the contacts push the bodies apart
inline constexpr PairFlags Modify = 2;         // the contact modify callback sees the pair
inline constexpr PairFlags TouchFound = 4;     // report the first step of touching
inline constexpr PairFlags TouchPersists = 8;  // report every later step of touching
inline constexpr PairFlags ContactPoints = 0x100;  // reports carry contact points
inline constexpr PairFlags Default = Resolve;
} // namespace PairFlag

enum class FilterResult : uint16_t
{
    Keep = 0,
    Suppress = 2,
};

// The simulation filter shader: run for every shape pair whose bounds touch,
// every step, so a change of filter data or flags takes effect at once. It
// must be pure; it may start from `outFlags` = PairFlag::Default.
using FilterShader = FilterResult (*)(FilterAttributes attributes0, FilterData data0, FilterAttributes attributes1,
                                      FilterData data1, PairFlags& outFlags, const void* constantBlock,
                                      uint32_t constantBlockSize);

// Keeps every pair with PairFlag::Default.
FilterResult defaultFilterShader(FilterAttributes attributes0, FilterData data0, FilterAttributes attributes1,
                                 FilterData data1, PairFlags& outFlags, const void* constantBlock,
                                 uint32_t constantBlockSize);

} // namespace platform::physics
