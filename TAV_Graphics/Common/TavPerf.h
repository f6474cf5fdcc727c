#pragma once

// The device performance benchmark, as far as the launch needs it: its start
// and the device-class mask of its result (a set of performance classes, 0
// until a result exists). The benchmark's scenes and its cached result
// ("CACHE:PerfResults.sav") come with the graphics device.

#include <cstdint>

class TavPerf {
public:
    // Creates the benchmark and reads its cached result when there is one.
    static void Initialise();
    static uint8_t IsInitialised();
    // 0 until a result exists.
    static uint32_t GetDeviceClassMask();
    // Sets the mask as a result would (tests, and the cached result once read).
    static void SetDeviceClassMask(uint32_t mask);
    static void Reset();
};
