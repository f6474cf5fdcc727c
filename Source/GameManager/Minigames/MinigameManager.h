#pragma once

// The one door to training: owns the six minigames, runs at most one at a
// time, forwards game events, character messages and object removals to the
// running one, shows the training item's progress bar and runs the deferred
// level-up check after a session. Module state, set up by the game
// manager's initialisation and shut down with it. Main thread only.

#include "Minigames/Minigame.h"

#include <cstdint>

class DeflectRoutineSource;
class DynamicObject;
class GameEventValue;
class ObjectUsage;
class PlayerRoutines;
class PlayerSource;
class ProfileSource;
class TrampolineRoutineSource;

namespace MinigameManager {

// The minigames read and write the player's training records and items
// through profile, watch and drive the player's Tumbo through player and ask
// its director for its routines through routines; the deflect and
// trampoline trainings find their routines through deflectRoutines and
// trampolineRoutines. All five outlive the minigames.
void Initialise(const ProfileSource& profile, const PlayerSource& player, const PlayerRoutines& routines,
                DeflectRoutineSource& deflectRoutines, TrampolineRoutineSource& trampolineRoutines);
void Deinitialise();
void Update(float dt);
// Start rules: a running minigame is not restarted; skating is never
// pre-empted; type 0 aborts the running one; nothing starts while the
// Tumbo is angry. item may be null.
void StartMinigame(int32_t type, const MinigameItem* item);
int32_t GetActiveMinigameType();
Minigame* GetActiveMinigame();
// The minigame of that type (1..6); null otherwise or before Initialise.
Minigame* GetMinigame(int32_t type);
// Cancels the Tumbo's training routines and stops the running minigame.
void AbortActiveMinigame();
void StopActiveMinigame();
// Every minigame forgets its cached training record.
void ClearItems();
// The training item's progress bar shows again on the next update (the
// full-screen UI that covered it has gone).
void ResetShownProgress();
void OnObjectRemoved(DynamicObject* object);
void OnGameEvent(int32_t id, GameEventValue* const* values, int32_t count);
void OnCharacterMessage(int32_t message, void* data, float value);
ObjectUsage* GetActiveTrainingProgress();
bool IsInitialised();

} // namespace MinigameManager
