#pragma once

// How long a game frame is and how many physics sub-steps it holds, and the
// frame floor.
//
// Mode 2 (the default): every frame advances the game by 1/30 s and the
// world by two steps of 1/60 s, whatever the real frame time was; the engine
// runs at 30 frames per second. Mode 1: 1/60 s frames, one step, 60 per
// second. Mode 0: the engine's measured frame time, one step, 60 per second.
//
// The frame floor: a frame that finished in under 20 ms sleeps for the rest
// (whole milliseconds, rounded up, at most 20). It is measured and slept on
// the engine timer's clock (TavTimer), which is the application's clock: in a
// window the machine's, so frames keep real-time pacing; headless the fixed
// clock that the driver moves one refresh at a time, whose sleep returns at
// once. The clock and the sleep are injectable so that tests run frames
// without sleeping. Main thread only.

#include <cstdint>

namespace FrameTiming {

inline constexpr int32_t kModeMeasured = 0;
inline constexpr int32_t kModeFullRate = 1;
inline constexpr int32_t kModeHalfRate = 2;

// Sets the reconfigure flag, then does what Update does.
void Initialise();
// Recomputes the steps from the mode (an unknown mode is a fatal stop); when
// reconfiguring, hands the engine the maximum update rate (30 in mode 2, 60
// otherwise) through a copy of its start-up record.
void Update();

float GetFrameStep();
float GetPhysicsStep();
int32_t GetSubStepCount();
int32_t GetMode();
void SetMode(int32_t mode);

// The frame floor's clock (monotonic microseconds) and sleep (microseconds).
using FloorClock = uint64_t (*)();
using FloorSleep = void (*)(uint64_t microseconds);
// Null restores the default (the engine timer's clock and sleep).
void SetFloorClock(FloorClock clock, FloorSleep sleep);
uint64_t FloorNow();
// The sleep for a frame that ran from start to end (microseconds): 0 when it
// took 20 ms or more, else ceil(20 - elapsed ms) whole milliseconds, at most
// 20 ms.
uint64_t FloorSleepMicroseconds(uint64_t startMicroseconds, uint64_t endMicroseconds);
// Sleeps what FloorSleepMicroseconds gives for a frame that started at start.
void ApplyFrameFloor(uint64_t startMicroseconds);

// Back to the start values (tests).
void Reset();

} // namespace FrameTiming
