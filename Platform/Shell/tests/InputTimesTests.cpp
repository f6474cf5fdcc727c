#include "InputTimes.h"
#include "RefreshPace.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <vector>

namespace {

using platform::shell::HeldInput;
using platform::shell::InputTimes;
using platform::shell::RefreshPace;
using InputClock = InputTimes::Clock;
using std::chrono::milliseconds;

const InputClock::time_point kFirstTouch = InputClock::time_point(std::chrono::hours(5));

// The window system's stamp of a moment of this clock, its own clock being
// `offset` milliseconds ahead (modulo 2^32, as its stamps wrap).
uint32_t StampOf(InputClock::time_point t, int64_t offset)
{
    return static_cast<uint32_t>(std::chrono::duration_cast<milliseconds>(t.time_since_epoch()).count() + offset);
}

struct ClockCase
{
    const char* name;
    int64_t offset;
};

TEST(InputTimesTest, AnEventReadLateIsPutWhenItCameOnceOneWasReadPromptly)
{
    const ClockCase cases[] = {
        {"the same clock", 0},
        {"a clock far ahead", 3'000'000'000},
        {"a clock behind", -123'456'789},
        // Its stamps wrap at 2^32 between the two events.
        {"a clock about to wrap", (int64_t{1} << 32) - 18'000'000 - 40},
    };
    for (const ClockCase& c : cases) {
        InputTimes times;
        // A touch read 2 ms after it came: nothing is known of the clocks
        // yet, so it is put when it was read.
        const InputClock::time_point first = kFirstTouch;
        EXPECT_EQ(times.When(StampOf(first, c.offset), first + milliseconds(2)), first + milliseconds(2)) << c.name;
        // One read at once sets how the clocks relate.
        const InputClock::time_point second = kFirstTouch + milliseconds(500);
        EXPECT_EQ(times.When(StampOf(second, c.offset), second), second) << c.name;
        // One read 90 ms late, as a run catching up on a slow frame reads it.
        const InputClock::time_point third = kFirstTouch + milliseconds(700);
        EXPECT_EQ(times.When(StampOf(third, c.offset), third + milliseconds(90)), third) << c.name;
    }
}

TEST(InputTimesTest, AnEventIsNeverPutAfterItWasRead)
{
    InputTimes times;
    // Read late first: the lag taken as the clocks' difference is too long...
    EXPECT_EQ(times.When(StampOf(kFirstTouch, 0), kFirstTouch + milliseconds(40)), kFirstTouch + milliseconds(40));
    // ...and one read sooner after it came corrects it, put when read.
    const InputClock::time_point next = kFirstTouch + milliseconds(100);
    EXPECT_EQ(times.When(StampOf(next, 0), next + milliseconds(1)), next + milliseconds(1));
    // Read 11 ms after it came, it is put 1 ms after, as late as the
    // promptest read so far.
    EXPECT_EQ(times.When(StampOf(next + milliseconds(50), 0), next + milliseconds(61)), next + milliseconds(51));
}

// A run at 60 refreshes a second whose refresh 10 takes 100 ms: the six
// refreshes due meanwhile come at once after it, each reading the window
// system's queue. Touches made during the slow frame reach the refresh of
// their time, not the first of those that come at once.
TEST(InputTimesTest, TouchesMadeWhileTheRunCatchesUpReachTheRefreshesOfTheirTimes)
{
    RefreshPace pace(60, kFirstTouch);
    InputTimes times;
    HeldInput<int> held;
    // The touches: their number, and when they were made.
    struct Touch
    {
        int id;
        InputClock::time_point made;
    };
    // Made a few milliseconds from the refreshes' due times, as the stamps
    // count whole milliseconds.
    const std::vector<Touch> touches = {
        // At refresh 4's due time, read at once: the clocks' relation.
        {1, kFirstTouch + std::chrono::nanoseconds(66'666'666)},
        {2, kFirstTouch + milliseconds(170)}, // during the slow frame: refresh 11 (due at 183 ms)
        {3, kFirstTouch + milliseconds(198)}, // refresh 12 (200 ms)
        {4, kFirstTouch + milliseconds(203)}, // refresh 13 (217 ms)
        {5, kFirstTouch + milliseconds(240)}, // refresh 15 (250 ms), read as the run catches up
    };
    const std::vector<int> expected = {4, 11, 12, 13, 15};
    std::vector<int> reached(touches.size(), -1);
    InputClock::time_point now = kFirstTouch;
    size_t next = 0;
    for (int refresh = 0; refresh < 30; ++refresh) {
        const InputClock::time_point due = pace.Next(now);
        if (now < due)
            now = due;
        // The queue holds what was made by now; each is read now.
        while (next < touches.size() && touches[next].made <= now) {
            held.Hold(touches[next].id, times.When(StampOf(touches[next].made, 0), now));
            ++next;
        }
        held.TakeUntil(due, [&](int id) { reached[static_cast<size_t>(id - 1)] = refresh; });
        now += refresh == 10 ? milliseconds(100) : milliseconds(1);
    }
    for (size_t i = 0; i < touches.size(); ++i)
        EXPECT_EQ(reached[i], expected[i]) << "touch " << touches[i].id;
}

TEST(InputTimesTest, HeldEventsKeepTheirOrder)
{
    HeldInput<int> held;
    held.Hold(1, kFirstTouch + milliseconds(20));
    // Put earlier than the one before it, it still waits behind it.
    held.Hold(2, kFirstTouch + milliseconds(10));
    held.Hold(3, kFirstTouch + milliseconds(30));
    std::vector<int> taken;
    held.TakeUntil(kFirstTouch + milliseconds(15), [&](int id) { taken.push_back(id); });
    EXPECT_TRUE(taken.empty());
    held.TakeUntil(kFirstTouch + milliseconds(20), [&](int id) { taken.push_back(id); });
    EXPECT_EQ(taken, (std::vector<int>{1, 2}));
    held.TakeUntil(kFirstTouch + milliseconds(30), [&](int id) { taken.push_back(id); });
    EXPECT_EQ(taken, (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(held.Empty());
}

} // namespace
