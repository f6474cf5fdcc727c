#pragma once

// The device performance benchmark, as far as the launch and the boot flow
// need it: its start, its per-frame step, whether it has a result, a restart,
// and the device-class mask of the result (a set of performance classes, 0
// until a result exists).
//
// Until the benchmark's scenes and its cached result ("CACHE:PerfResults.sav")
// arrive with the graphics device, a stand-in runs: a restart runs it for a
// number of frames, after which it reports the stand-in's class mask as its
// result. Tests set both (SetStandInRun) or give it a result at once
// (SetResult), as a cached result would.

#include <cstdint>

class TavPerf {
public:
    // Frames a stand-in run takes, and the class mask it reports, by default.
    static constexpr uint32_t kDefaultStandInFrames = 4;
    static constexpr uint32_t kDefaultStandInClassMask = 1;

    // Creates the benchmark and reads its cached result when there is one.
    static void Initialise();
    static uint8_t IsInitialised();
    // One frame of a running benchmark; nothing when it is not running.
    static void Update();
    // 1 once a result exists (read from the cache or measured).
    static uint8_t IsFinished();
    // Drops the result and runs the benchmark again from its start.
    static void Restart();
    // 1 while a run is in progress.
    static uint8_t IsRunning();

    // 0 until a result exists.
    static uint32_t GetDeviceClassMask();
    // Sets the mask as a result would (tests, and the cached result once read).
    static void SetDeviceClassMask(uint32_t mask);
    // A finished result with this class mask, as a cached result gives.
    static void SetResult(uint32_t mask);
    // What the next stand-in run takes (frames, at least 1) and reports.
    static void SetStandInRun(uint32_t frames, uint32_t classMask);
    // Restarts since Initialise (tests).
    static uint32_t GetRestartCount();

    static void Reset();
};
