#pragma once

// The program's debug view, called by the game at the end of every frame over
// what it drew (the world or a scene and the UI). It always names each
// gesture recognised on standard output ("Gesture: tap"), as it does every
// life-cycle event ("Life cycle: entered background"), and draws the
// navigation lines when asked for (DebugNavigation.h).
//
// The debug overlay is off until shown (ShowOverlay, the --debug-overlay
// option, or the command URL kDebugOverlayCommandURL that the window's F3 key
// opens): it then draws the player character's bones (DebugBones.h), marks
// every finger on the screen with a square in the colour of what the game
// made of it; the last gesture recognised shows for a moment as a band along
// the top edge in its colour (tap red, double tap blue, pan green, pinch
// magenta, long press orange). The engine's measured frame time shows as
// white text ("33.3 ms") in the bottom left corner with five lines of the
// game's state above it, drawn with the engine's default bitmap font
// ("fonts/default" in the bundle) through the font module; without that font
// the text is left out. A photo never shows the overlay: the game draws its
// photos into a target of their own.

#include <cstddef>
#include <cstdint>

namespace debugoverlay {

enum class GestureKind : uint32_t { None, Tap, DoubleTap, Pan, Pinch, LongPress };

// What the game made of a finger (its touch manager's record), shown by the
// marker's colour: undecided white, tap red, hold yellow, taken by an
// interaction cyan. Fingers the game has no record of (outside the main game,
// or begun while input was blocked) are white.
enum class FingerState : uint32_t { Undecided, Tap, Hold, Interaction };
void FingerColour(FingerState state, float outRgba[4]);

// Seconds a gesture's band stays after its last report.
inline constexpr double kGestureShowSeconds = 0.6;

// The band colour of a gesture (RGBA).
void GestureColour(GestureKind kind, float outRgba[4]);
const char* GestureName(GestureKind kind);
// The name a life-cycle event (kTavAppEvent...) is logged under.
const char* LifeCycleEventName(int32_t event);
// The last gesture recognised since the init callback (None before any).
GestureKind LastGesture();

// Shown or hidden; the command URL kDebugOverlayCommandURL (KeyCommands.h)
// flips it.
void ShowOverlay(bool show);
bool IsOverlayShown();

// Frames the game has run.
uint64_t FrameCount();
// Side of a finger's square in pixels for a screen height.
int32_t MarkerSize(int32_t screenHeight);

// The bitmap font of the frame-time text (bundle path without extension).
inline constexpr const char* kFrameTimeFont = "fonts/default";
// Pixels between the frame-time text and the screen's left and bottom edges.
inline constexpr float kFrameTimeMargin = 4.0f;
// The frame-time text of a frame time in seconds: milliseconds with one
// decimal ("33.3 ms"), cut to fit size bytes (NUL included).
void FormatFrameTime(float seconds, char* out, size_t size);
// The progress line above it: "Level 3  XP 40  Coins 25  Next 1:02:03"
// (hours, minutes and seconds of the soonest timer, "Next -" without one, an
// overdue timer as 0:00:00), cut to fit size bytes.
void FormatProgress(int32_t level, int32_t xp, int32_t coins, const int64_t* soonestSeconds, char* out, size_t size);
// "Training: none", or the running minigame (by type), its item and, with a
// training record, its progress in whole percent.
void FormatTraining(int32_t type, const char* item, const float* percent, char* out, size_t size);

// When on, the program's first frame waits for its drawing to finish and
// prints "First frame: T C" on standard output: T the CLOCK_MONOTONIC time
// and C the processor time the main thread has used, both in nanoseconds
// (scripts/first_frame.sh measures start-up with it).
void PrintFirstFrameTime(bool print);

// Hands the view to the game (GameBoot::SetDebugOverlay), with the overlay
// hidden; its clock and frame count start again.
void Install();

// Back to the state before the view was installed (tests).
void Reset();

} // namespace debugoverlay
