#pragma once

// The pace of a window's display refreshes on the machine's clock, as a
// display's vsync keeps it: refresh k is due k refresh periods after the
// pace started. A refresh that comes late (a slow frame) is made up for by
// the next ones coming at once, so the game's time keeps up with the wall
// clock. The pace starts again from the moment it is asked for instead:
// - when the run is more than kMostBehind behind (a stopped process, a
//   loading that held the refreshes), rather than hurrying through the time
//   it lost;
// - when Restart was called (the game's play begins after a loading): the
//   refreshes held back until then are not made up for.
// Times are the steady clock's; nothing here reads it.

#include <chrono>
#include <cstdint>

namespace platform::shell {

class RefreshPace
{
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::seconds kMostBehind{2};

    // `rate` refreshes a second (at least 1); the pace starts at `start`.
    RefreshPace(int rate, Clock::time_point start);

    // When the next refresh is due, given the time now: its place in the
    // pace (earlier than now when the run is behind, and then due at once),
    // or now when the pace starts again.
    Clock::time_point Next(Clock::time_point now);
    // The next refresh starts the pace again from its own time.
    void Restart() { m_restart = true; }

private:
    uint64_t m_rate;
    Clock::time_point m_start;
    // Refreshes handed out since the pace (re)started.
    uint64_t m_scheduled = 0;
    bool m_restart = false;
};

} // namespace platform::shell
