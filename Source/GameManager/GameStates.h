#pragma once

// The game-state machine: seven states, each with enter, update and exit
// functions. A request is only stored; the frame callback switches at the
// start of the next frame (SwitchIfRequested) and then runs the current
// state's update (UpdateCurrent). The state functions themselves are
// registered by the game's boot (GameStates::RegisterStates).
//
// Main thread only, except the Deinitialise Game settings, which the online
// features may set from their callbacks on the main thread too.

#include <cstdint>

namespace GameStates {

enum State : int32_t {
    kNone = 0,
    kMainGame = 1,
    kComparisonScene = 2,
    kLevelUpScene = 3,
    kInitialiseGame = 4,
    kDeinitialiseGame = 5,
    kReturnToApp = 6,
    kStateCount = 7,
};

using StateFunction = void (*)();

// Fills one state's three entries (null: none). A state out of range is a
// programming error (fatal stop).
void SetStateFunctions(int32_t state, StateFunction enter, StateFunction update, StateFunction exit);

// Stores the requested state; nothing else happens until the next switch.
void RequestState(int32_t state);
// When the requested state differs from the current one: the current
// state's exit (missing: fatal stop), the current state becomes the previous
// one, the requested one current, and its enter runs when it has one.
void SwitchIfRequested();
// The current state's update (missing: fatal stop).
void UpdateCurrent();

int32_t GetCurrentState();
int32_t GetRequestedState();
int32_t GetPreviousState();

// The state Deinitialise Game requests when its work is done (0: shutdown).
void SetDeinitialiseNextState(int32_t state);
int32_t GetDeinitialiseNextState();
// Stop every online service at the end of Deinitialise Game (set by the Game
// Center reset pop-up's confirmation).
void SetServicesStopFlag(bool on);
bool GetServicesStopFlag();

// Empties the tables and the machine (tests).
void Reset();

} // namespace GameStates
