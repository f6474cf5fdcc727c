/*
 * Turns a microsecond counter into a per-frame duration: Initialise records a starting time, and
 * Update stores the clamped difference to the previous reading for GetFrameTime. Clock, uptime and
 * sleep go through replaceable function pointers that are never null, since the setters put the
 * default back for null. The values are separate atomics, so a reader on another thread gets a
 * whole value of each.
 */
#include "TavTimer.h"

#include <cerrno>
#include <time.h>

#include <atomic>

namespace {

std::atomic<TavTimerClock> g_clock{&TavTimer::MonotonicMicroseconds};
std::atomic<TavUptimeSource> g_uptime{&TavTimer::BootUptimeSeconds};
std::atomic<TavTimerSleep> g_sleep{&TavTimer::RealSleep};
std::atomic<uint64_t> g_previousTime{0};
std::atomic<float> g_frameTime{TavTimer::kNominalFrameTime};
std::atomic<bool> g_started{false};

// The single-precision value of 0.000001, as the frame time has always used.
constexpr double kMicrosecondToSecond = static_cast<double>(0.000001f);

}  // namespace

int32_t TavTimer::Initialise()
{
    g_previousTime.store(GetTimeMicroseconds());
    g_frameTime.store(kNominalFrameTime);
    g_started.store(false);
    return 1;
}

int32_t TavTimer::Update()
{
    const uint64_t now = GetTimeMicroseconds();
    if (g_started.load()) {
        const uint64_t previous = g_previousTime.load();
        float frameTime = 0.0f;
        // The times are unsigned, so a clock that stepped back would wrap to a huge difference if
        // it were subtracted without this test.
        if (now > previous) {
            const double seconds = static_cast<double>(now - previous) * kMicrosecondToSecond;
            // A step of 20,000 microseconds gives about 0.02 s; one of 2,500,000 is cut to 1 s.
            frameTime = seconds > kMaxFrameTime ? kMaxFrameTime : static_cast<float>(seconds);
        }
        g_frameTime.store(frameTime);
    }
    g_previousTime.store(now);
    g_started.store(true);
    return 1;
}

float TavTimer::GetFrameTime()
{
    return g_frameTime.load();
}

double TavTimer::GetSystemUptime()
{
    return g_uptime.load()();
}

uint64_t TavTimer::GetTimeMicroseconds()
{
    return g_clock.load()();
}

void TavTimer::SetClock(TavTimerClock clock)
{
    g_clock.store(clock ? clock : &TavTimer::MonotonicMicroseconds);
}

void TavTimer::SetUptimeSource(TavUptimeSource source)
{
    g_uptime.store(source ? source : &TavTimer::BootUptimeSeconds);
}

void TavTimer::Sleep(uint64_t microseconds)
{
    g_sleep.load()(microseconds);
}

void TavTimer::SetSleep(TavTimerSleep sleep)
{
    g_sleep.store(sleep ? sleep : &TavTimer::RealSleep);
}

uint64_t TavTimer::MonotonicMicroseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000000u + static_cast<uint64_t>(now.tv_nsec) / 1000u;
}

double TavTimer::BootUptimeSeconds()
{
    timespec now{};
    // Unlike CLOCK_MONOTONIC, this clock also counts the time the device was suspended.
    clock_gettime(CLOCK_BOOTTIME, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

void TavTimer::RealSleep(uint64_t microseconds)
{
    timespec delay{};
    delay.tv_sec = static_cast<time_t>(microseconds / 1000000u);
    // 1,500,000 microseconds become 1 s and 500,000,000 ns; the remainder keeps tv_nsec below the
    // one second nanosleep accepts.
    delay.tv_nsec = static_cast<long>(microseconds % 1000000u) * 1000;
    // A signal cuts a sleep short; the rest is slept.
    while (nanosleep(&delay, &delay) != 0 && errno == EINTR) {
    }
}
