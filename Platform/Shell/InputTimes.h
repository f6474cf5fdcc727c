#pragma once

// When the window system's input happened, on the machine's steady clock,
// and which refresh it belongs to. A refresh takes the input that came by
// its due time, as a display's frame shows the touches made before it; but
// the program reads the window system's queue only when a refresh comes to
// it, and a run that fell behind (a slow frame) reads late and then makes
// its refreshes at once: without the input's own times, a touch made while
// the run catches up would reach the first of those refreshes, an earlier
// frame than the one it was made for.
//
// The window system stamps each input event on its own clock (milliseconds,
// wrapping at 32 bits), which need not be this one. An event read `lag`
// milliseconds of this clock after its stamp (both taken as counts modulo
// 2^32) was read that long after it came, plus the constant difference of
// the two clocks; the least lag seen stands for that difference alone (that
// event was read at once). So an event happened (lag − least lag) before it
// was read: never earlier than it can have come, and, once one event has
// been read promptly, when it came to within the stamps' millisecond.
// Nothing here reads a clock.

#include <chrono>
#include <cstdint>
#include <deque>
#include <utility>

namespace platform::shell {

class InputTimes
{
public:
    using Clock = std::chrono::steady_clock;

    // When an event stamped `stampMilliseconds` on the window system's clock,
    // read from its queue at `read`, happened: at `read` or before.
    Clock::time_point When(uint32_t stampMilliseconds, Clock::time_point read);

private:
    bool m_known = false;
    uint32_t m_leastLag = 0;
};

// Events held until the refresh they belong to: they go out in the order
// they came, each with the first refresh due at or after its time.
template <typename Event>
class HeldInput
{
public:
    using Clock = InputTimes::Clock;

    void Hold(const Event& event, Clock::time_point when) { m_held.emplace_back(event, when); }

    // Hands `take` the held events that came by `due`, oldest first; an event
    // after one still held waits with it, so the order never changes.
    template <typename Take>
    void TakeUntil(Clock::time_point due, Take&& take)
    {
        while (!m_held.empty() && m_held.front().second <= due) {
            const Event event = m_held.front().first;
            m_held.pop_front();
            take(event);
        }
    }

    bool Empty() const { return m_held.empty(); }

private:
    std::deque<std::pair<Event, Clock::time_point>> m_held;
};

} // namespace platform::shell
