#include "ShellClock.h"

#include <atomic>
#include <cerrno>
#include <ctime>
#include <sys/time.h>

namespace platform::shell {

namespace {
SystemClock g_systemClock;
std::atomic<Clock*> g_clock{nullptr};
} // namespace

uint64_t SystemClock::WallMicroseconds()
{
    timeval now{};
    gettimeofday(&now, nullptr);
    return static_cast<uint64_t>(now.tv_sec) * 1'000'000ull + static_cast<uint64_t>(now.tv_usec);
}

double SystemClock::UptimeSeconds()
{
    // CLOCK_BOOTTIME keeps counting while the machine sleeps, as a device's
    // uptime does.
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

void SystemClock::Sleep(uint64_t microseconds)
{
    timespec delay{};
    delay.tv_sec = static_cast<time_t>(microseconds / 1'000'000u);
    delay.tv_nsec = static_cast<long>(microseconds % 1'000'000u) * 1000;
    // A signal cuts a sleep short; the rest is slept.
    while (nanosleep(&delay, &delay) != 0 && errno == EINTR) {
    }
}

Clock& CurrentClock()
{
    Clock* clock = g_clock.load();
    return clock ? *clock : g_systemClock;
}

void SetCurrentClock(Clock* clock)
{
    g_clock.store(clock);
}

} // namespace platform::shell
