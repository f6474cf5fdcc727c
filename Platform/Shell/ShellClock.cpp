#include "ShellClock.h"

#include <atomic>
#include <cerrno>
#include <ctime>
#include <poll.h>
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

void WakeableClock::Sleep(uint64_t microseconds)
{
    if (m_wake < 0) {
        m_system.Sleep(microseconds);
        return;
    }
    timespec deadline{};
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    const uint64_t end = static_cast<uint64_t>(deadline.tv_sec) * 1'000'000'000ull +
                         static_cast<uint64_t>(deadline.tv_nsec) + microseconds * 1000ull;
    for (;;) {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        const uint64_t at = static_cast<uint64_t>(now.tv_sec) * 1'000'000'000ull + static_cast<uint64_t>(now.tv_nsec);
        if (at >= end)
            return;
        const timespec rest{static_cast<time_t>((end - at) / 1'000'000'000ull),
                            static_cast<long>((end - at) % 1'000'000'000ull)};
        pollfd wake{m_wake, POLLIN, 0};
        // Readable (or closed): woken. A signal only cuts the wait short; a
        // descriptor that cannot be watched leaves a plain sleep.
        const int ready = ppoll(&wake, 1, &rest, nullptr);
        if (ready > 0)
            return;
        if (ready < 0 && errno != EINTR) {
            m_system.Sleep((end - at) / 1000ull);
            return;
        }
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
