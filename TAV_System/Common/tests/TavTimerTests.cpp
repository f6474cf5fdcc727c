/*
 * Steps a fake microsecond clock by hand and checks the frame time that Update derives from it.
 * The fixture installs the clock, then calls Initialise; the first Update after that just sets the
 * reference, so a test needs two updates before it measures anything. TearDown passes null to
 * bring back the default sources, since the timer's state is shared by the whole process and would
 * carry over into other tests.
 */
#include "TavTimer.h"

#include <gtest/gtest.h>

namespace {

uint64_t g_now = 0;

uint64_t FakeClock()
{
    return g_now;
}

double FakeUptime()
{
    return 12.5;
}

class TavTimerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Starts well above zero so that the test that subtracts 5'000'000 from this unsigned
        // value does not wrap.
        g_now = 1'000'000'000;
        TavTimer::SetClock(&FakeClock);
        TavTimer::Initialise();
    }
    void TearDown() override
    {
        TavTimer::SetClock(nullptr);
        TavTimer::SetUptimeSource(nullptr);
        TavTimer::Initialise();
    }
};

TEST_F(TavTimerTest, FrameTimeIsASixtiethUntilTheSecondUpdate)
{
    EXPECT_EQ(TavTimer::GetFrameTime(), 0.016666668f);
    g_now += 50'000;
    EXPECT_EQ(TavTimer::Update(), 1);
    EXPECT_EQ(TavTimer::GetFrameTime(), 0.016666668f);
    g_now += 50'000;
    TavTimer::Update();
    EXPECT_FLOAT_EQ(TavTimer::GetFrameTime(), 0.05f);
}

TEST_F(TavTimerTest, UpdatesThirtyThreeThousandMicrosecondsApart)
{
    TavTimer::Update();
    g_now += 33'333;
    TavTimer::Update();
    EXPECT_NEAR(TavTimer::GetFrameTime(), 0.033333, 1e-6);
    // Exactly the product with the single-precision microsecond.
    EXPECT_EQ(TavTimer::GetFrameTime(), static_cast<float>(33333.0 * static_cast<double>(0.000001f)));
}

TEST_F(TavTimerTest, UpdatesInTheSameMicrosecondGiveZero)
{
    TavTimer::Update();
    TavTimer::Update();
    EXPECT_EQ(TavTimer::GetFrameTime(), 0.0f);
}

TEST_F(TavTimerTest, ABackwardsStepGivesZeroAndTheNextFrameIsNormal)
{
    TavTimer::Update();
    g_now -= 5'000'000;
    TavTimer::Update();
    EXPECT_EQ(TavTimer::GetFrameTime(), 0.0f);
    // The backwards reading became the new reference, so 16'667 later measures 0.016667 s rather
    // than a difference against the older, larger time.
    g_now += 16'667;
    TavTimer::Update();
    EXPECT_NEAR(TavTimer::GetFrameTime(), 0.016667, 1e-6);
}

TEST_F(TavTimerTest, ALongStepIsCappedAtOneSecond)
{
    TavTimer::Update();
    g_now += 1'000'000;
    TavTimer::Update();
    // One million times the single-precision 0.000001f falls just below 1, hence 0.99999994.
    EXPECT_FLOAT_EQ(TavTimer::GetFrameTime(), 0.99999994f);  // a real 1 s frame, kept
    g_now += 3'600'000'000ull;
    TavTimer::Update();
    EXPECT_EQ(TavTimer::GetFrameTime(), TavTimer::kMaxFrameTime);
}

TEST_F(TavTimerTest, InitialiseRestartsTheMeasurement)
{
    TavTimer::Update();
    g_now += 40'000;
    TavTimer::Update();
    TavTimer::Initialise();
    EXPECT_EQ(TavTimer::GetFrameTime(), 0.016666668f);
    g_now += 40'000;
    // First update since Initialise, so the 40'000 step is not measured and the sixtieth stands.
    TavTimer::Update();
    EXPECT_EQ(TavTimer::GetFrameTime(), 0.016666668f);
}

TEST_F(TavTimerTest, DefaultClockIsMonotonic)
{
    TavTimer::SetClock(nullptr);
    const uint64_t first = TavTimer::GetTimeMicroseconds();
    const uint64_t second = TavTimer::GetTimeMicroseconds();
    EXPECT_GE(second, first);
    EXPECT_GT(first, 0u);
}

TEST_F(TavTimerTest, SystemUptimeComesFromItsSource)
{
    EXPECT_GT(TavTimer::GetSystemUptime(), 0.0);
    TavTimer::SetUptimeSource(&FakeUptime);
    EXPECT_EQ(TavTimer::GetSystemUptime(), 12.5);
    TavTimer::SetUptimeSource(nullptr);
    EXPECT_NE(TavTimer::GetSystemUptime(), 12.5);
}

}  // namespace
