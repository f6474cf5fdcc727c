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
// The root holds one from the boot to its shutdown (GameSystemOrder).
//
// Main thread only.

#include <cstdint>

class GameAutosave {
public:
    // Seconds of play (by the clock, a frame counting at most one second)
    // between two timed saves, and between two retries after a failed save.
    static constexpr float kIntervalSeconds = 10.0f;
    static constexpr float kRetrySeconds = 3.0f;

    // The pop-ups' names in the flow queue.
    static constexpr const char* kSaveFailedNotice = "popup_save_failed";
    static constexpr const char* kProfileRestoredNotice = "popup_profile_restored";

    // A new run of the game: no timer yet, no failure seen; the saves the
    // sync made before it are not its to report.
    GameAutosave();

    // Entering the main game: a profile that the start-up took from its good
    // copy (the current file was damaged) is told once; a new session has
    // begun (its count and start are in the profile now), so it is saved at
    // once.
    void Enter();
    // Once a frame of the main game.
    void Update();

    // The clock the timer reads, in microseconds (null: the machine's steady
    // clock). A repeatable run hands it the shell's, which headless moves one
    // refresh period a refresh, so that its timed saves fall on the same
    // frames however fast the machine runs them.
    using Clock = int64_t (*)();
    static void SetClock(Clock clock);

private:
    void NoteOutcome();
    void SaveNow();

    // Seconds of play since the last save, by the clock on the wall: a slow
    // device's frames are no reason to lose more.
    float m_sinceSave = 0.0f;
    int64_t m_lastFrame = 0;
    bool m_counting = false;
    // The sync's counts as last seen: a change tells whether the saves since
    // (anyone's) were written or failed.
    int32_t m_commitsSeen = 0;
    int32_t m_failuresSeen = 0;
    bool m_failing = false;
    bool m_noticeShown = false;
};
