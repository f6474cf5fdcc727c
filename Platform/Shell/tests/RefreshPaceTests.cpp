#include "RefreshPace.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

namespace {

using platform::shell::RefreshPace;
using Clock = RefreshPace::Clock;
using std::chrono::milliseconds;
using std::chrono::nanoseconds;

const Clock::time_point kStart = Clock::time_point(std::chrono::hours(1));

// A refresh period at 60 a second, in whole nanoseconds as the pace counts.
nanoseconds Periods(uint64_t k)
{
    return nanoseconds(k * 1'000'000'000ull / 60);
}

// A driver's loop over the pace: each refresh waits for its due time when
// that is still to come and then takes `work` of the machine's time. Returns
// when each refresh started.
std::vector<Clock::time_point> Play(RefreshPace& pace, Clock::time_point& now, const std::vector<milliseconds>& work)
{
    std::vector<Clock::time_point> started;
    for (const milliseconds w : work) {
        const Clock::time_point due = pace.Next(now);
        if (now < due)
            now = due;
        started.push_back(now);
        now += w;
    }
    return started;
}

TEST(RefreshPaceTest, RefreshesComeOnePeriodApartFromTheStart)
{
    RefreshPace pace(60, kStart);
    Clock::time_point now = kStart;
    const std::vector<Clock::time_point> started = Play(pace, now, std::vector<milliseconds>(120, milliseconds(5)));
    for (uint64_t k = 0; k < started.size(); ++k)
        EXPECT_EQ(started[k], kStart + Periods(k)) << "refresh " << k;
}

// What comes after a stretch that took the machine `held` (a slow frame, a
// loading, a stopped process), with or without the game's asking the pace to
// start again when it ends.
struct AfterAHoldCase
{
    const char* name;
    milliseconds held;
    bool restart;
    // Refreshes that start at once when the hold ends: the first after it
    // and those it makes up for.
    int atOnce;
};

TEST(RefreshPaceTest, AHeldRefreshIsMadeUpForUnlessTheRunStalledOrThePaceStartsAgain)
{
    const AfterAHoldCase cases[] = {
        // 100 ms held: the six refreshes due by its end come at once.
        {"a slow frame", milliseconds(100), false, 6},
        // A loading of 1.5 s that then starts play: only the next refresh.
        {"a loading that starts play", milliseconds(1500), true, 1},
        // The same loading without the ask: 90 refreshes at once.
        {"a loading left alone", milliseconds(1500), false, 90},
        // More than two seconds behind: the pace starts again by itself.
        {"a stopped process", milliseconds(2500), false, 1},
    };
    for (const AfterAHoldCase& c : cases) {
        RefreshPace pace(60, kStart);
        Clock::time_point now = kStart;
        Play(pace, now, std::vector<milliseconds>(10, milliseconds(1)));
        // Refresh 10 holds the machine.
        Play(pace, now, {c.held});
        if (c.restart)
            pace.Restart();
        const Clock::time_point resumed = now;
        const std::vector<Clock::time_point> started = Play(pace, now, std::vector<milliseconds>(200, milliseconds(0)));
        size_t atOnce = 0;
        while (atOnce < started.size() && started[atOnce] == resumed)
            ++atOnce;
        EXPECT_EQ(atOnce, static_cast<size_t>(c.atOnce)) << c.name;
        // From then on the refreshes are a period apart again.
        for (size_t k = atOnce + 1; k < started.size(); ++k)
            ASSERT_LE(std::chrono::abs(started[k] - started[k - 1] - Periods(1)), nanoseconds(1))
                << c.name << ": refresh " << k << " after the hold";
    }
}

TEST(RefreshPaceTest, ARestartedPaceCountsItsPeriodsFromTheRestart)
{
    RefreshPace pace(60, kStart);
    Clock::time_point now = kStart + milliseconds(700);
    pace.Restart();
    const std::vector<Clock::time_point> started = Play(pace, now, std::vector<milliseconds>(61, milliseconds(2)));
    for (uint64_t k = 0; k < started.size(); ++k)
        EXPECT_EQ(started[k], kStart + milliseconds(700) + Periods(k)) << "refresh " << k;
}

} // namespace
