#include "RefreshPace.h"

namespace platform::shell {

RefreshPace::RefreshPace(int rate, Clock::time_point start)
    : m_rate(rate > 0 ? static_cast<uint64_t>(rate) : 1), m_start(start)
{
}

RefreshPace::Clock::time_point RefreshPace::Next(Clock::time_point now)
{
    // Whole nanoseconds that add up exactly: refresh k is due k/rate s after
    // the start.
    Clock::time_point due =
        m_start + std::chrono::duration_cast<Clock::duration>(std::chrono::nanoseconds(m_scheduled * 1'000'000'000ull / m_rate));
    if (m_restart || now - due > kMostBehind) {
        m_restart = false;
        m_start = now;
        m_scheduled = 0;
        due = now;
    }
    ++m_scheduled;
    return due;
}

} // namespace platform::shell
