#pragma once

// The full-screen picture with a progress bar, a rotating tip and, on the
// first start, a privacy-policy line, shown while a worker game state runs
// (Initialise Game, Deinitialise Game, ReturnToApp). Drawn with the engine's
// 2D drawing, not the UI kit. The worker reports progress; the main thread
// draws a bar that moves smoothly towards it. Begin, End and Render run on the
// main thread under one mutex; SetProgress on the worker, serialised with
// Render by the graphics device's critical section.
//
// A missing image is logged with its path and the screen draws a plain bar on
// white instead: the bar still advances, so the states waiting for it end.

#include <cstdint>

class TavFont;
struct TavGestureData;

namespace LoadingScreen {

enum Style : int32_t { kNone = 0, kDefault = 1, kLevelChange = 2 };

// Stores the arguments, loads the style's three images, resets the tip. The
// progress values stay.
void Begin(int32_t style, bool showTip, bool showPrivacyLink);
// speed = 10 + max(0, (target - shown) x 0.5) + max(0, (percent - target) x 0.7);
// shown = min(percent, shown); target = percent.
void SetProgress(float percent);
// One frame: clears to white, moves the bar one step and draws splash, bar,
// tip and privacy line (a plain bar when an image is missing).
void Render();
// The shown value has reached the target.
bool IsFinished();
// Frees the images; style 0; tip reset.
void End();
// Tap callback: opens the privacy link when the link is shown and the tap's
// normalised position lies in (0.1, 0.01)-(0.9, 0.06). Always 1.
int32_t OnTap(int32_t state, TavGestureData* data, void* userData);

// What the loading screen asks of the game above the UI, implemented by the
// program. Left as they are: a small screen, no fonts, and the link opened
// the device's own way.
class Game {
public:
    virtual ~Game() = default;
    virtual bool IsLargeScreen() { return false; }
    // The game font in a slot; null while it holds none.
    virtual TavFont* GetFont(int32_t /*slot*/) { return nullptr; }
    virtual bool OpenURL(const char* url);
};
// The game (not owned; it outlives its use); null: the answers above.
void SetGame(Game* game);
// The privacy-policy address the link opens.
void SetPrivacyPolicyURL(const char* url);
const char* GetPrivacyPolicyURL();

// The folder and file names of a style's images, for a small or large screen.
const char* GetSplashPath(int32_t style, bool largeScreen);
// The splash for a screen of that many pixels' height: the smallest stored
// picture that shows it without enlarging it (0: the largest).
const char* GetSplashPath(int32_t style, bool largeScreen, int32_t screenHeight);
const char* GetBarPath(int32_t style);
const char* GetBarBackgroundPath(int32_t style);

// State (tests and diagnostics).
float GetShownProgress();
float GetTargetProgress();
float GetSpeed();
int32_t GetStyle();
bool HasImages();
// Moves the shown value one drawn frame (Render does this).
void StepProgress();
// Counts "TXT_LOADING_TIP_001" on until a number is missing.
int32_t CountTips();
int32_t GetTipCount();
int32_t GetTipIndex();
// Back to the start values (tests).
void Reset();

} // namespace LoadingScreen
