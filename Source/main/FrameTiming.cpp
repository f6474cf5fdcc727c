/*
 * Turns a timing mode into the frame step, physics step and sub-step count that the rest of the
 * game reads, and pads short frames with a sleep. SetMode only stores the mode: the steps follow
 * at the next Update, and the engine's rate limit is sent only by an Update that finds the flag
 * raised by Initialise. The clock and sleep used for padding are replaceable function pointers.
 */
#include "FrameTiming.h"

#include "TavAppStartUp.h"
#include "TavAssert.h"
#include "TavTimer.h"

#include <cmath>

namespace FrameTiming {

namespace {

// The root's frame timing: the mode and the steps it gives every frame.
int32_t g_mode = kModeHalfRate;
// These start as the half-rate values, so the getters agree with the starting mode even before the
// first Update.
float g_frameStep = 1.0f / 30.0f;
float g_physicsStep = 1.0f / 60.0f;
int32_t g_subSteps = 2;
bool g_reconfigure = false;

uint64_t TimerMicroseconds()
{
    return TavTimer::GetTimeMicroseconds();
}

void TimerSleep(uint64_t microseconds)
{
    TavTimer::Sleep(microseconds);
}

// The root's clock and sleep for the frame floor.
FloorClock g_clock = TimerMicroseconds;
FloorSleep g_sleep = TimerSleep;

} // namespace

void Initialise()
{
    g_reconfigure = true;
    Update();
}

void Update()
{
    switch (g_mode) {
    case kModeHalfRate:
        g_frameStep = 1.0f / 30.0f;
        g_physicsStep = 1.0f / 60.0f;
        g_subSteps = 2;
        break;
    case kModeFullRate:
        g_frameStep = 1.0f / 60.0f;
        g_physicsStep = 1.0f / 60.0f;
        g_subSteps = 1;
        break;
    case kModeMeasured:
        g_frameStep = TavTimer::GetFrameTime();
        g_physicsStep = g_frameStep;
        g_subSteps = 1;
        break;
    default:
        TAV_FATAL("frame timing mode %d does not exist", g_mode);
    }
    if (g_reconfigure) {
        // The current record is fetched and one field changed, so the other settings go back as
        // they were. Clearing the flag makes this happen once per Initialise.
        TavAppStartUp record = TavGetAppConfig();
        record.maximumUpdateRate = g_mode == kModeHalfRate ? 30 : 60;
        TavApplyStartUpConfig(&record);
        g_reconfigure = false;
    }
}

float GetFrameStep()
{
    return g_frameStep;
}

float GetPhysicsStep()
{
    return g_physicsStep;
}

int32_t GetSubStepCount()
{
    return g_subSteps;
}

int32_t GetMode()
{
    return g_mode;
}

void SetMode(int32_t mode)
{
    g_mode = mode;
}

void SetFloorClock(FloorClock clock, FloorSleep sleep)
{
    g_clock = clock ? clock : TimerMicroseconds;
    g_sleep = sleep ? sleep : TimerSleep;
}

uint64_t FloorNow()
{
    return g_clock();
}

uint64_t FloorSleepMicroseconds(uint64_t startMicroseconds, uint64_t endMicroseconds)
{
    // A clock that went backwards counts as no time spent.
    const uint64_t spent = endMicroseconds > startMicroseconds ? endMicroseconds - startMicroseconds : 0;
    const float elapsedMs = static_cast<float>(spent * 1000) / 1000000.0f;
    if (!(elapsedMs < 20.0f))
        return 0;
    // A frame of 5300 microseconds is 5.3 ms, which leaves 14.7, rounded up to 15, so the result
    // is 15000.
    const float wholeMs = std::ceil(20.0f - elapsedMs);
    return wholeMs > 20.0f ? 20000 : static_cast<uint64_t>(wholeMs) * 1000;
}

void ApplyFrameFloor(uint64_t startMicroseconds)
{
    const uint64_t sleep = FloorSleepMicroseconds(startMicroseconds, g_clock());
    if (sleep > 0)
        g_sleep(sleep);
}

// This restores the values here but sends nothing to the engine, whose update rate stays as last
// applied.
void Reset()
{
    g_mode = kModeHalfRate;
    g_frameStep = 1.0f / 30.0f;
    g_physicsStep = 1.0f / 60.0f;
    g_subSteps = 2;
    g_reconfigure = false;
    SetFloorClock(nullptr, nullptr);
}

} // namespace FrameTiming
