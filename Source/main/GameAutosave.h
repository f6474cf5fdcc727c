#pragma once

// Progress is saved as it is made. The systems that change what a player
// would mind losing ask for a save themselves (a purchase, a reward, a level,
// a placed object, a quest step, a setting); what grows by itself while the
// game runs (the play time, the session count, the character's and the
// world's state) is saved here on a short timer of play, so that a kill at
// any moment loses at most the last interval.
//
// The saves go through the profile sync's one atomic save. A save that fails
// (a full or read-only disk), whoever asked for it, is shown to the player
// once with a pop-up and retried on a shorter timer until one succeeds; a
// later failure after a success is shown again.
//
// Main thread only.

#include <cstdint>

namespace GameAutosave {

// Seconds of play (by the clock, a frame counting at most one second)
// between two timed saves, and between two retries after a failed save.
inline constexpr float kIntervalSeconds = 10.0f;
inline constexpr float kRetrySeconds = 3.0f;

// The pop-ups' names in the flow queue.
inline constexpr const char* kSaveFailedNotice = "popup_save_failed";
inline constexpr const char* kProfileRestoredNotice = "popup_profile_restored";

// Entering the main game: a profile that the start-up took from its good
// copy (the current file was damaged) is told once; a new session has begun
// (its count and start are in the profile now), so it is saved at once.
void Enter();
// Once a frame of the main game.
void Update();
// Forgets the timer and the failure state (a new run of the game).
void Reset();

// The clock the timer reads, in microseconds (null: the machine's steady
// clock). A repeatable run hands it the shell's, which headless moves one
// refresh period a refresh, so that its timed saves fall on the same frames
// however fast the machine runs them.
using Clock = int64_t (*)();
void SetClock(Clock clock);

} // namespace GameAutosave
