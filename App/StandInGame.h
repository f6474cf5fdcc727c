#pragma once

// The stand-in game: the program's start-up hook until the real game boots.
// It asks for the system services, input and graphics (flags 7), an RGBA8
// view and 60 frames per second; each frame it runs the engine's system and
// input updates, clears the screen to a colour that drifts with time and
// marks every finger on the screen with a white square; the last gesture
// recognised shows for a moment as a band along the top edge in its colour
// (tap red, double tap blue, pan green, pinch magenta, long press orange) and
// is named on standard output.

#include <cstdint>

struct TavAppStartUp;

namespace standin {

// The clear colour at a time (seconds since the game started): each channel
// 0.5 + 0.5 sin(speed * t + phase), alpha 1.
void ClearColourAt(double seconds, float outRgba[4]);

enum class GestureKind : uint32_t { None, Tap, DoubleTap, Pan, Pinch, LongPress };

// Seconds a gesture's band stays after its last report.
inline constexpr double kGestureShowSeconds = 0.6;

// The band colour of a gesture (RGBA).
void GestureColour(GestureKind kind, float outRgba[4]);
const char* GestureName(GestureKind kind);
// The last gesture recognised since the init callback (None before any).
GestureKind LastGesture();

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
