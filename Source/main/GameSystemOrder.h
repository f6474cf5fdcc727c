#pragma once

// The order the game's systems start and stop in when the game is made and
// released: the one place it is written down (the engine services of the
// boot are in GameBoot.cpp, the per-frame order in MainGameUpdate.cpp, the
// listeners' order in GameListeners.cpp). A system that lands takes its
// stand-in's place here.

#include <atomic>

class BalloonWorld;
class CompositionPart;
class GameAutosave;
class GameParticles;
class GestureDispatch;
class TimerManager;
class GameEngineCalls;
class NotificationManager;
namespace InteractionCamera {
class View;
}

namespace GameSystemOrder {

// The Initialise Game worker's work: the systems, the online services (a
// first run, or a run after a crash that is not a restart, waits for the
// portal), the managers, the game manager's world and the world's game-wide
// data, the world; events 119, 116 (a new session) and 120 (not restarting,
// seconds taken). Writes DOCUMENTS:first.run when missing.
//
// A stop asked for (a quit while the loading screen shows) is looked at
// between the loading's steps: the loading then ends at once with what it has
// made so far, and DeinitialiseGame releases that like a whole game.
void InitialiseGame(bool (*crashedLastRun)());
// Any thread. Asked on the main thread by a quit during the loading; cleared
// (false) before the next loading starts.
void SetLoadingStopRequested(bool stop);
bool IsLoadingStopRequested();
// The request itself, for a long step that looks at it as it goes.
const std::atomic<bool>& LoadingStopRequest();
// True when the last InitialiseGame ended early for a stop; the game never
// entered its main state then. Read on the main thread once the worker ended.
bool WasLoadingStopped();
// The Deinitialise Game worker's work: event 118 (not when restarting), then
// every system released; the flow queue cleared.
void DeinitialiseGame();

// The root's composition (CompositionPart.h): the wiring's implementations of
// the seams, each kept in a slot of its own from its first install to the
// process's end. ComposeBoot is the boot's wiring, in its order: the listeners, the
// renderers, the player character and its routines' worlds, the walk-through,
// the character's answers and the screens' sources. ComposeOnline connects the
// content prompts, the online hub, the notifications and the marketing: at the boot and again with
// each game (a test may run the states without the boot). The game's own
// parts (hint facts, camera view, interactions, animals) are installed with
// each game by InitialiseGame.
//
// ComposeBoot also makes what the root holds from the boot to its shutdown
// (the particles, the autosave); ReleaseBoot lets it go once the shutdown has
// run (or with a reset), so a game booted again in the same process starts
// from nothing.
void ComposeBoot();
void ReleaseBoot();
void ComposeOnline();
// The online settings' marketing members, read again into the composition's
// marketing table (LoadMarketingSettings).
void LoadMarketingSettings();
// The engine the game calls (GameEngine.h): the composition's program
// engine, unless a launcher composes another before the boot (a test's
// recording engine, kept by reference); null goes back to the program's. The
// boot's callbacks and the states, which the engine and the state table call
// without a context, take it from here and hand it to what they run.
void ComposeEngine(GameEngineCalls* engine);
GameEngineCalls& Engine();
// The game's local notifications, which the composition holds for the whole
// process (the push prompt's flag outlives a game); the states, which run
// without a context, take them from here and hand them on.
NotificationManager& LocalNotifications();
// The main game's entry and frame (the state's update, MainGameUpdate.cpp),
// handed the engine, the renderers' part it draws the world's objects through
// and the root's autosave.
void EnterMainGame();
void UpdateMainGame();

// What a launcher sees of the game it booted (a game test's fixture looks
// into it through this): the renderers' part of the composition, null
// before ComposeBoot. The game's own code is handed the part it needs.
// The particles and the autosave, null outside a boot; the gesture dispatch
// the fingers reach, null outside a game; the main camera as the fingers see
// it, null before the game's systems are first made.
struct BootedGame {
    CompositionPart* render = nullptr;
    GameParticles* particles = nullptr;
    GameAutosave* autosave = nullptr;
    GestureDispatch* gestures = nullptr;
    InteractionCamera::View* camera = nullptr;
};
BootedGame GetBootedGame();

// The play statistics and timer displays of the player's profile; made with
// the profile, released with the game. Null outside a game.
TimerManager* GetTimerManager();

// What the game's balloons ask of it: made with the game's objects,
// released with the game. Only inside a game.
BalloonWorld& Balloons();

} // namespace GameSystemOrder
