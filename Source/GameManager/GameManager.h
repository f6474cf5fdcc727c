#pragma once

// The life cycle of the game world and the flags of its restart: restart
// requested or under way, a pending single world step, and the game's main
// thread (world paused and touches blocked are GameFlags.h). It creates and
// releases the world, counts a new play session after a long absence, handles
// the application going to the background, changes the level (a restart) and
// shows the two reset pop-ups. The order the other systems start and stop in
// around it is GameMain's (GameSystemOrder.h).
//
// Initialise, CreateWorld and Deinitialise run on the state workers while the
// main thread only draws the loading screen; everything else runs on the main
// thread. The flags are atomics: the workers read the restarting flag.
//
// Session times are all on the game clock (GameTime::GetCurrentTime): the
// session start and the time it is compared with come from the same clock.

#include "FlowEvent.h"

#include <cstdint>
#include <thread>

struct TavAppCallbackData;
class BalloonWorld;
class NotificationManager;
class PlayerRoutines;
class PlayerSource;
class ProfileSource;

namespace GameManager {

// On the Initialise Game worker: level 0 when none is chosen, the world of
// the current level (the world's game-wide data follows in GameSystemOrder).
void Initialise();
// Reads "Seconds between sessions" of the base metadata section: an integer
// as it is, a float truncated; anything else leaves the gap unchanged.
void LoadMetadata();
// Populates the world, with the saved objects of profile's profile.
void CreateWorld(const ProfileSource& profile);
// On the Deinitialise Game worker: releases the world Initialise made.
void Deinitialise();

// Initialise Game's exit (main thread): the calling thread becomes the main
// thread; touches, input hooks, UI canvas, start scenarios; the single-step
// flag is set. The start scenarios are handed the game's notifications and
// stage player's Tumbo through its director (routines), tying their
// balloons in `balloons`; the profile's Facebook login location is reset.
void OnEnterMainGame(NotificationManager& notifications, const ProfileSource& profile, const PlayerSource& player,
                     const PlayerRoutines& routines, BalloonWorld& balloons);
// Deinitialise Game's enter: undoes OnEnterMainGame; no main thread after.
void OnLeaveMainGame();

// The game's main thread; a default id while the main game is not running.
std::thread::id GetMainThread();
void SetMainThread(std::thread::id thread);

// The application-event callback (events 1 entered background, 2 entering
// foreground with the time spent away, 3 became active).
void OnAppEvent(int32_t event, const TavAppCallbackData* data);

// Game-clock seconds since the last counted session start.
int64_t GetSecondsSinceResume();
// Notes the program's start as the first session start.
void NoteProgramStart();
int64_t GetLastSessionStart();
int32_t GetSessionGap();

// One world sub-step: runs when the world is not paused or a single step is
// pending (which it consumes), and only with a positive step.
void StepWorld(float physicsStep);
// When a restart was requested: Deinitialise Game with next state 4.
void CheckRestartRequest();
// The object-placement update.
void UpdatePlacement(float dt);

// Switches to the named level (a restart), unless it is the current one.
void ChangeLevel(const char* levelName);
// The "popup_gc_reset" pop-up (priority 4, pushed) unless one exists.
void ShowGameCenterResetPopup();
// The "popup_dlc_install" pop-up (priority 3, queued; unique). body null:
// "TXT_DLC_RESET".
void ShowResetPopup(const char* body, PopupResultCallback result);

// Flags.
bool IsRestartRequested();
void RequestRestart();
bool IsRestarting();
void SetRestarting(bool on);
bool IsSingleStepPending();
void SetSingleStep(bool on);
int32_t GetCurrentLevel();
void SetCurrentLevel(int32_t level);
bool HasWorld();

// Back to the start values (tests).
void Reset();

} // namespace GameManager
