#pragma once

// The engine's frame clock: the time between two calls of Update (made once
// per frame by the engine's system update, before anything else of the
// frame), handed out as the frame time; and the system uptime that touch time
// stamps use.
//
// The clock is a microsecond counter read through a settable source: by
// default a monotonic clock, so a change of the system time never enters the
// frame time; tests install their own source to make frames deterministic.
// Waits that pace frames go through a settable sleep of the same clock: by
// default a real sleep; a clock that only moves when its driver moves it (a
// headless run) installs a sleep that returns at once.
//
// Frame time rules:
//   - 1/60 s (0.016666668) after Initialise and after the first Update; the
//     first Update only starts the measurement.
//   - Otherwise the microseconds between the last two Updates times 0.000001
//     (taken in double precision with the single-precision constant), as a
//     float.
//   - A clock that went backwards gives 0.
//   - A step longer than kMaxFrameTime (1 s) gives kMaxFrameTime: a long pause
//     (the application in the background, a slow loading frame) shows up as
//     one long frame of at most 1 s, so per-frame integrations stay sane.
//
// The record is engine-global. Update runs on the main thread; the frame time
// may be read from any thread.

#include <cstdint>

// A microsecond counter; only differences between readings matter.
using TavTimerClock = uint64_t (*)();
// Seconds since the device booted.
using TavUptimeSource = double (*)();
// Waits the given microseconds on the clock.
using TavTimerSleep = void (*)(uint64_t microseconds);

class TavTimer {
public:
    static constexpr float kNominalFrameTime = 1.0f / 60.0f;
    static constexpr float kMaxFrameTime = 1.0f;

    // Previous time = now, frame time 1/60 s, not started. Answers 1.
    static int32_t Initialise();
    // Measures the frame that just ended (see the rules above). Answers 1.
    static int32_t Update();
    // The last frame's duration in seconds.
    static float GetFrameTime();
    // Seconds since the device booted (the clock of touch time stamps).
    static double GetSystemUptime();

    // The current reading of the clock source, in microseconds.
    static uint64_t GetTimeMicroseconds();

    // Replaces the clock source; null restores the monotonic clock. Call
    // Initialise afterwards so that no frame spans two sources.
    static void SetClock(TavTimerClock clock);
    // Replaces the uptime source; null restores the system's.
    static void SetUptimeSource(TavUptimeSource source);

    // Waits through the sleep source (any thread).
    static void Sleep(uint64_t microseconds);
    // Replaces the sleep source; null restores the real sleep.
    static void SetSleep(TavTimerSleep sleep);

    // The default sources.
    static uint64_t MonotonicMicroseconds();
    static double BootUptimeSeconds();
    static void RealSleep(uint64_t microseconds);
};
