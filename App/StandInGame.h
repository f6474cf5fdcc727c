#pragma once

// The stand-in game: the program's start-up hook until the real game boots.
// It asks for the system services, input and graphics (flags 7), an RGBA8
// view and 60 frames per second; each frame it runs the engine's system and
// input updates, clears the screen to a colour that drifts with time and
// marks every finger on the screen with a white square.

#include <cstdint>

struct TavAppStartUp;

namespace standin {

// The clear colour at a time (seconds since the game started): each channel
// 0.5 + 0.5 sin(speed * t + phase), alpha 1.
void ClearColourAt(double seconds, float outRgba[4]);

// Seconds of game time so far: the sum of the engine's frame times.
double ElapsedSeconds();
// Frames the game has run.
uint64_t FrameCount();
// Side of a finger's square in pixels for a screen height.
int32_t MarkerSize(int32_t screenHeight);

// Back to the state before the init callback (tests).
void Reset();

} // namespace standin

uint32_t* FillApplicationDescription(TavAppStartUp* record);
