#pragma once

// The order the game's systems start and stop in when the game is made and
// released: the one place it is written down (the engine services of the
// boot are in GameBoot.cpp, the per-frame order in MainGameUpdate.cpp, the
// listeners' order in GameListeners.cpp). A system that lands takes its
// stand-in's place here.

class TimerManager;

namespace GameSystemOrder {

// The Initialise Game worker's work: the systems, the online services (a
// first run, or a run after a crash that is not a restart, waits for the
// portal), the managers, the game manager's world and the world's game-wide
// data, the world; events 119, 116 (a new session) and 120 (not restarting,
// seconds taken). Writes DOCUMENTS:first.run when missing.
void InitialiseGame(bool (*crashedLastRun)());
// The Deinitialise Game worker's work: event 118 (not when restarting), then
// every system released; the flow queue cleared.
void DeinitialiseGame();

// The play statistics and timer displays of the player's profile; made with
// the profile, released with the game. Null outside a game.
TimerManager* GetTimerManager();

} // namespace GameSystemOrder
