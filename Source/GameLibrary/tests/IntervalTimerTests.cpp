#include "Audio/IntervalTimer.h"

#include <gtest/gtest.h>

namespace {

TEST(IntervalTimerTest, FreshTimerNeverElapsesAndDoesNotRun)
{
    IntervalTimer timer;
    EXPECT_FALSE(timer.IsRunning());
    EXPECT_FALSE(timer.HasElapsed());
    timer.Update(100.0f);
    EXPECT_EQ(timer.GetElapsed(), 0.0f); // not running: time is not counted
    timer.Start();
    timer.Update(100.0f);
    EXPECT_FALSE(timer.HasElapsed()); // no duration: never elapses
}

TEST(IntervalTimerTest, FixedDurationElapsesWhenReachedAndStopClearsTime)
{
    IntervalTimer timer;
    timer.SetDuration(2.0f);
    timer.Start();
    for (int i = 0; i < 3; ++i)
        timer.Update(0.5f);
    EXPECT_FALSE(timer.HasElapsed());
    timer.Update(0.5f);
    EXPECT_TRUE(timer.HasElapsed()); // elapsed == duration counts
    timer.Stop();
    EXPECT_FALSE(timer.IsRunning());
    EXPECT_EQ(timer.GetElapsed(), 0.0f);
    EXPECT_FALSE(timer.HasElapsed());
    timer.SetDuration(0.0f);
    EXPECT_TRUE(timer.HasElapsed()); // a zero duration has elapsed even when stopped
}

TEST(IntervalTimerTest, StartKeepsElapsedAndRestartClearsIt)
{
    IntervalTimer timer;
    timer.Start();
    timer.Update(1.5f);
    timer.Start();
    EXPECT_FLOAT_EQ(timer.GetElapsed(), 1.5f);
    timer.Restart();
    EXPECT_EQ(timer.GetElapsed(), 0.0f);
    EXPECT_TRUE(timer.IsRunning());
}

TEST(IntervalTimerTest, RandomDurationIsDrawnInItsRangeAtEachStart)
{
    IntervalTimer timer;
    timer.SetRandomDuration(2.0f, 4.0f);
    EXPECT_FLOAT_EQ(timer.GetDuration(), 2.0f); // the minimum until drawn
    bool sawAboveMinimum = false;
    for (int i = 0; i < 50; ++i) {
        timer.Restart();
        EXPECT_GE(timer.GetDuration(), 2.0f);
        EXPECT_LE(timer.GetDuration(), 4.0f);
        sawAboveMinimum |= timer.GetDuration() > 2.0f;
    }
    EXPECT_TRUE(sawAboveMinimum);
    // A fixed duration is overridden by the next draw: the range stays.
    timer.SetDuration(10.0f);
    timer.Restart();
    EXPECT_LE(timer.GetDuration(), 4.0f);
}

TEST(IntervalTimerTest, RangeWithAZeroEndNeverDraws)
{
    IntervalTimer timer;
    timer.SetRandomDuration(0.0f, 5.0f);
    timer.Start();
    EXPECT_EQ(timer.GetDuration(), 0.0f);
    EXPECT_TRUE(timer.HasElapsed());
    timer.ClearDuration();
    EXPECT_FALSE(timer.HasElapsed());
    timer.Restart();
    EXPECT_EQ(timer.GetDuration(), 0.0f); // the range went with ClearDuration
}

} // namespace
