/*
 * Checks how the frame timing picks its steps for each mode and how long the frame floor sleeps.
 * The mode tests set a mode, run Initialise or Update, then read the steps and the application's
 * update rate. The floor tests work in microseconds, first on the plain calculation and then
 * through replaced clocks and sleeps. Timing and application settings are global, so the fixture
 * resets both around each test.
 */
#include "FrameTiming.h"

#include "TavAppStartUp.h"
#include "TavTimer.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Copies the float's bytes into an integer, so a comparison fails on even the last bit.
uint32_t Bits(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

class FrameTimingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FrameTiming::Reset();
        TavGetAppConfig() = TavAppStartUp{};
    }
    void TearDown() override
    {
        FrameTiming::Reset();
        TavGetAppConfig() = TavAppStartUp{};
    }
};

} // namespace

TEST_F(FrameTimingTest, DefaultModeIsHalfRateWithTwoPhysicsSteps)
{
    // Starts from 60, so the 30 expected below must come from Initialise.
    TavGetAppConfig().maximumUpdateRate = 60;
    FrameTiming::Initialise();
    // The single-precision values nearest 1/30 and 1/60.
    EXPECT_EQ(Bits(FrameTiming::GetFrameStep()), 0x3d088889u);   // 0.0333333351
    EXPECT_EQ(Bits(FrameTiming::GetPhysicsStep()), 0x3c888889u); // 0.0166666675
    EXPECT_FLOAT_EQ(FrameTiming::GetFrameStep(), 0.0333333351f);
    EXPECT_FLOAT_EQ(FrameTiming::GetPhysicsStep(), 0.0166666675f);
    EXPECT_EQ(FrameTiming::GetSubStepCount(), 2);
    EXPECT_EQ(TavGetAppConfig().maximumUpdateRate, 30u);
    // The rate is handed over once; a later change of the engine's rate stays.
    TavGetAppConfig().maximumUpdateRate = 45;
    // Update would put 30 back if it handed the rate over again.
    FrameTiming::Update();
    EXPECT_EQ(TavGetAppConfig().maximumUpdateRate, 45u);
}

TEST_F(FrameTimingTest, FullRateAndMeasuredModes)
{
    FrameTiming::SetMode(FrameTiming::kModeFullRate);
    FrameTiming::Initialise();
    EXPECT_EQ(FrameTiming::GetFrameStep(), 1.0f / 60.0f);
    EXPECT_EQ(FrameTiming::GetPhysicsStep(), 1.0f / 60.0f);
    EXPECT_EQ(FrameTiming::GetSubStepCount(), 1);
    EXPECT_EQ(TavGetAppConfig().maximumUpdateRate, 60u);

    // Switching modes takes effect at the next Update, without another Initialise.
    FrameTiming::SetMode(FrameTiming::kModeMeasured);
    FrameTiming::Update();
    EXPECT_EQ(FrameTiming::GetFrameStep(), TavTimer::GetFrameTime());
    EXPECT_EQ(FrameTiming::GetPhysicsStep(), TavTimer::GetFrameTime());
    EXPECT_EQ(FrameTiming::GetSubStepCount(), 1);
}

TEST_F(FrameTimingTest, AnUnknownModeIsAFatalStop)
{
    // SetMode accepts the number; the stop comes when Update uses it. EXPECT_DEATH runs that in a
    // child process, so the test run goes on.
    FrameTiming::SetMode(3);
    EXPECT_DEATH(FrameTiming::Update(), "frame timing mode 3 does not exist");
}

TEST_F(FrameTimingTest, FloorTable)
{
    struct Case {
        uint64_t spent; // microseconds
        uint64_t sleep; // microseconds
    };
    const Case cases[] = {
        {12300, 8000},  // 20 - 12.3 = 7.7 -> 8 ms
        {400, 20000},   // 19.6 -> 20 ms
        {0, 20000},     // nothing spent: the whole floor, never more
        {19999, 1000},  // 0.001 ms left -> 1 ms
        {19000, 1000},  // exactly 1 ms left
        {20000, 0},     // exactly 20 ms: no sleep
        {35000, 0},
    };
    // The start is not zero, so the result must depend on the difference. For 12300 spent, 20000 -
    // 12300 = 7700, rounded up to whole milliseconds: 8000.
    for (const Case& c : cases)
        EXPECT_EQ(FrameTiming::FloorSleepMicroseconds(1000000, 1000000 + c.spent), c.sleep) << c.spent;
    // A clock that went backwards counts as no time spent.
    EXPECT_EQ(FrameTiming::FloorSleepMicroseconds(5000, 1000), 20000u);
}

TEST_F(FrameTimingTest, FloorSleepsOnTheInjectedClock)
{
    // Static, because lambdas without captures can still reach them; they are set again below so a
    // repeated run starts afresh.
    static uint64_t s_now = 0;
    static uint64_t s_slept = 0;
    s_now = 100000;
    s_slept = 0;
    FrameTiming::SetFloorClock([] { return s_now; }, [](uint64_t us) { s_slept += us; });
    const uint64_t start = FrameTiming::FloorNow();
    s_now += 12300;
    FrameTiming::ApplyFrameFloor(start);
    EXPECT_EQ(s_slept, 8000u);
    // Measured from the same start, 12300 + 30000 = 42300 have now passed. That is over 20000, so
    // the total slept stays at 8000.
    s_now += 30000;
    FrameTiming::ApplyFrameFloor(start);
    EXPECT_EQ(s_slept, 8000u);
}

TEST_F(FrameTimingTest, ByDefaultTheFloorMeasuresAndSleepsOnTheEngineTimer)
{
    // The engine timer is the application's clock: a headless run's fixed
    // clock, whose sleep returns at once, or the machine's.
    static uint64_t s_now = 0;
    static uint64_t s_slept = 0;
    static int s_sleeps = 0;
    s_now = 5000000;
    s_slept = 0;
    s_sleeps = 0;
    TavTimer::SetClock([] { return s_now; });
    TavTimer::SetSleep([](uint64_t us) {
        s_slept += us;
        ++s_sleeps;
    });
    const uint64_t start = FrameTiming::FloorNow();
    EXPECT_EQ(start, 5000000u);
    s_now += 3000;
    FrameTiming::ApplyFrameFloor(start);
    EXPECT_EQ(s_sleeps, 1);
    // 20000 - 3000 = 17000, already whole milliseconds, slept in one call.
    EXPECT_EQ(s_slept, 17000u);
    // The fixture does not reset the engine timer, so the test takes its own clock and sleep out
    // again.
    TavTimer::SetClock(nullptr);
    TavTimer::SetSleep(nullptr);
}
