#pragma once

// How the player character is found when the main game is entered: walking
// in, dropping from balloons, asleep in its bag, doing press-ups, dizzy...
// The scenarios come from "Media/Profile/TumboInitialisation.json"; one is
// chosen at random with weights by the current level, named by the local
// notification that opened the game, or chosen ahead by a level change, and
// is then staged: the character is placed at a random spot, its entrance
// started, and the world fast-forwarded so that the scene is under way when
// the player first sees it.
//
// The unit also watches the application go to the background and come back:
// a short absence resumes through the ReturnToApp state, one over 36 hours
// (or a clock that went backwards) restarts the game.
//
// Main thread, except PlayStartScenario, which the ReturnToApp worker also
// runs while the main thread only draws the loading screen.

#include "TavString.h"

#include <cstdint>
#include <span>
#include <vector>

struct TavAppCallbackData;
struct TavDictionaryEntry;
class BalloonWorld;
class NotificationManager;
class PlayerRoutines;
class PlayerSource;

namespace StartScenarios {

inline constexpr const char* kPath = "Media/Profile/TumboInitialisation.json";
// Seconds away after which the game restarts instead of resuming.
inline constexpr int64_t kRestartSeconds = 129600;
// Seconds away within which nothing new is staged.
inline constexpr float kResumeSeconds = 60.0f;

struct StartScenario {
    TavStringT name;
    TavStringT environment; // the level it applies to; empty: every level
    int32_t factor = 0;     // weight of the random choice; negative counts as 0
    float skipSeconds = 0.0f;
    bool environmentSwitch = false; // played after a level change, not at a start
};

// The frame timing the fast-forward steps with (the game's frame timing,
// which the program implements; left as it is one sub-step of 1/60 s a
// frame).
class FrameTiming {
public:
    virtual ~FrameTiming() = default;
    virtual int32_t SubStepsPerFrame() { return 1; }
    virtual float FrameStep() { return 1.0f / 60.0f; }   // seconds of a frame
    virtual float PhysicsStep() { return 1.0f / 60.0f; } // seconds of a sub-step
};
// The timing (not owned; it outlives its use); null: the answers above.
void SetFrameTiming(FrameTiming* timing);

// Reads the file into the list (appending); a missing file or "Scenarios"
// array leaves it as it is.
void Load();
// Reads a parsed file's root the same way.
void LoadFrom(const TavDictionaryEntry* root);
void Clear();
const std::vector<StartScenario>& GetScenarios();

// The main game is entered (or ReturnToApp ends): the background and
// foreground callbacks and the notification situation "situation" (with the
// game's notifications).
void OnEnterMainGame(NotificationManager& notifications);
// The main game is left (or ReturnToApp starts): the callbacks go and the
// in-background flag is cleared.
void OnLeaveMainGame();
void OnEnterBackground(int32_t event, const TavAppCallbackData* data);
void OnEnterForeground(int32_t event, const TavAppCallbackData* data);
// A notification's data with "gamestate" {"situation": name} selects the
// first scenario of that name.
void OnSituation(const TavDictionaryEntry* data);

// Stages the selected scenario, else (unless back within 60 seconds) a
// chosen one. showProgress: the loading bar follows the fast-forward.
// 1 when one was staged. A situation of the notifications that came due
// while away is applied first. The staging places and drives player's Tumbo
// and asks its director (routines) for the scenario's routine; the balloons
// it ties to it ask `balloons`.
int32_t PlayStartScenario(int32_t showProgress, NotificationManager& notifications, const PlayerSource& player,
                          const PlayerRoutines& routines, BalloonWorld& balloons);
// The level changed: selects an environment-switch scenario for the new
// level, staged by the next PlayStartScenario.
void ChooseEnvironmentSwitchScenario();
// The random choice for the current level (the "Sleeping" scenario while the
// sleep timer runs); -1 for none.
int32_t ChooseStartScenario();
// The weighted walk over factors with the random value r: r modulo
// (sum + 1), then the first non-zero factor that brings it to 0 or below.
// The sum is taken in 64 bits and negative factors count as 0. -1 when no
// factor is positive.
int32_t PickWeighted(std::span<const int32_t> factors, uint32_t r);

// Steps the world quickly by seconds (the placement updated once, the world
// stepped (int)(sub-steps x 60 x seconds) times, the camera settled).
void FastForward(float seconds, bool showProgress);
// While the world is fast-forwarded (animals put themselves at their goal).
bool IsFastForwarding();

int32_t GetSelectedIndex();
void SetSelectedIndex(int32_t index);
int64_t GetBackgroundTime();
bool IsInBackground();
// Back to the start values and an empty list (tests).
void Reset();

} // namespace StartScenarios
