#pragma once

// The shell's time sources. Everything in the shell that stamps or counts
// time (touch time stamps, display-link times, the wall clock the application
// delegate stores on entering the background) reads the current clock, so a
// test or the headless driver can install a fixed clock and get the same
// numbers on every run.

#include <cstdint>

namespace platform::shell {

class Clock
{
public:
    virtual ~Clock() = default;
    // Wall-clock time: microseconds since 1970 (gettimeofday resolution).
    virtual uint64_t WallMicroseconds() = 0;
    // Time since the machine booted, in seconds: the clock of touch time
    // stamps and of the display link.
    virtual double UptimeSeconds() = 0;
    // Waits until this much time has passed on the clock.
    virtual void Sleep(uint64_t microseconds) = 0;
};

// The real clocks of the machine.
class SystemClock final : public Clock
{
public:
    uint64_t WallMicroseconds() override;
    double UptimeSeconds() override;
    // A real sleep.
    void Sleep(uint64_t microseconds) override;
};

// The system clock whose sleeps also end as soon as a descriptor is readable
// (and every later one at once while it stays so). A headless run paces its
// refreshes on it, woken by an end signal (Application::QuitSignalDescriptor),
// so that a quit asked for between two refreshes is seen at once rather than
// after the rest of the refresh's period. A negative descriptor wakes nothing.
class WakeableClock final : public Clock
{
public:
    explicit WakeableClock(int wakeDescriptor) : m_wake(wakeDescriptor) {}
    uint64_t WallMicroseconds() override { return m_system.WallMicroseconds(); }
    double UptimeSeconds() override { return m_system.UptimeSeconds(); }
    void Sleep(uint64_t microseconds) override;

private:
    SystemClock m_system;
    int m_wake;
};

// A clock that only moves when told to. Wall clock and uptime advance
// together; the wall clock can also be set on its own, for example to model a
// step of the system time.
class FixedClock final : public Clock
{
public:
    explicit FixedClock(uint64_t wallMicroseconds = 1'400'000'000'000'000ull, uint64_t uptimeMicroseconds = 1'000'000ull)
        : m_wall(wallMicroseconds), m_uptime(uptimeMicroseconds)
    {
    }
    uint64_t WallMicroseconds() override { return m_wall; }
    double UptimeSeconds() override { return static_cast<double>(m_uptime) * 1e-6; }
    // Returns at once and leaves the time alone: only the clock's driver
    // moves it (a headless run's refreshes follow one another without real
    // waits). The waits asked for are counted.
    void Sleep(uint64_t microseconds) override
    {
        m_sleptMicroseconds += microseconds;
        ++m_sleeps;
    }

    void Advance(uint64_t microseconds)
    {
        m_wall += microseconds;
        m_uptime += microseconds;
    }
    void SetWallMicroseconds(uint64_t wall) { m_wall = wall; }
    uint64_t UptimeMicroseconds() const { return m_uptime; }
    // The waits asked of the clock so far, and their total.
    uint64_t SleepCount() const { return m_sleeps; }
    uint64_t SleptMicroseconds() const { return m_sleptMicroseconds; }

private:
    uint64_t m_wall;
    uint64_t m_uptime;
    uint64_t m_sleeps = 0;
    uint64_t m_sleptMicroseconds = 0;
};

// The clock the shell reads. Defaults to the system clock; pass null to go
// back to it. The caller keeps the clock alive while it is installed.
Clock& CurrentClock();
void SetCurrentClock(Clock* clock);

} // namespace platform::shell
