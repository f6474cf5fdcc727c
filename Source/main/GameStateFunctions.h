#pragma once

// The functions of the seven game states, registered by
// GameStates::RegisterStates.
//
// Initialise Game (4), Deinitialise Game (5) and ReturnToApp (6) do their
// heavy work once on a worker thread of the same name while the main thread
// draws the loading screen and polls; the worker broadcasts game events 116,
// 118, 119 and 120 from that thread. On shutdown (next state 0) Deinitialise
// Game works on the main thread. The comparison (2) and level-up (3) scenes
// pause the world; the main game (1) runs the full frame.

#include <cstdint>

namespace GameStates {

// Fills the tables: state 0 with an empty function, 1-6 with theirs.
void RegisterStates();
// The smoke transition movie: loaded when not loaded, told to start.
void StartSmokeTransition();
// The smoke movie's "SmokeCleared" callback: unloads and forgets it.
void OnSmokeCleared();
bool IsSmokeMovieLoaded();

} // namespace GameStates

namespace InitialiseGameState {
void Enter();
void Update();
void Exit();
// The work of the "Initialise Game" thread.
void Worker(void* argument);
// Whether the previous run crashed (default: the crash logger's answer).
// optional: a test seam; null, the crash logger's answer
void SetCrashedLastRunQuery(bool (*query)());
// On: the frame that starts the loading worker waits for it to finish instead of
// drawing the loading screen while it works, so that the frames before the
// main game, and the game clock at its start, do not depend on how long the
// loading takes on this machine (a repeatable run). Off by default.
void SetWaitForLoading(bool wait);
} // namespace InitialiseGameState

class CompositionPart;
class GameAutosave;
class GameEngineCalls;

namespace MainGameState {
// Entering the main game, with the root's autosave (null outside a boot: no
// save at the entry). The composition hands it over:
// GameSystemOrder::EnterMainGame.
void Enter(GameAutosave* autosave);
// The frame, through the engine's calls, drawing the world's objects through
// the renderers' part and timing the autosave (null outside a boot); the
// composition hands them over: GameSystemOrder::UpdateMainGame.
void Update(GameEngineCalls& engine, CompositionPart* render, GameAutosave* autosave);
// The world's picture of the frame last updated (the UI is drawn over it
// after), through the engine's calls: the frame draws it itself unless it
// was let leave it undrawn.
void Draw(GameEngineCalls& engine);
// Whether the frames that follow may leave their picture undrawn, for
// refreshes nobody sees (GameBoot's update callback). Such a frame still
// draws where the game needs its picture (GameRender::NeedsPicture).
void SetDrawingOptional(bool optional);
// Whether the frame last updated left its picture undrawn.
bool LeftPictureUndrawn();
void Exit();
// The engine reported a failed data-file check (application event 10).
void SetDataCheckFailed(bool failed);
} // namespace MainGameState

namespace ComparisonSceneState {
void Enter();
void Update();
void Exit();
} // namespace ComparisonSceneState

namespace LevelUpSceneState {
void Enter();
void Update();
void Exit();
} // namespace LevelUpSceneState

namespace DeinitialiseGameState {
void Enter();
void Update();
void Exit();
void Worker(void* argument);
} // namespace DeinitialiseGameState

namespace ReturnToAppState {
void Enter();
void Update();
void Exit();
void Worker(void* argument);
} // namespace ReturnToAppState

// Back to the state before the first frame: threads ended, flags cleared
// (tests).
void ResetGameStateFunctions();
