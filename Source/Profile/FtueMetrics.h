#pragma once

// The player's first-run steps reported to the analytics: a game-event
// listener that logs an "FTUE_" event with the step's name, the active quest
// term, the total play time and a success value. Four of the events are
// reported once per profile; the names already reported are saved as
// "ftue_metrics"."loggedEvents". A once-only name is noted only when the
// analytics took the event, so a step reported while they were not loaded
// is reported again later.

#include <cstdint>
#include <string>
#include <vector>

struct TavDictionaryEntry;
class GameEventValue;

class FtueMetrics {
public:
    // The listener: the current profile's record (nothing while none exists).
    static void OnGameEvent(int32_t id, GameEventValue* const* values, int32_t count);

    struct AnalyticsParams {
        std::string name;
        std::string category;
        float dur = 0.0f;
        int32_t success = 0;
    };
    // What the reports read from the game above the profile: the program
    // implements it. Every answer left as it is reads as "none": no state
    // known, no active term, no analytics section loaded, nothing logged.
    class Game {
    public:
        virtual ~Game() = default;
        // The game-state machine's current state (-1: not known); in
        // Deinitialise Game (5) nothing is reported.
        virtual int32_t CurrentState() { return -1; }
        // The identifier of the quest progress record's active term; false
        // when no term is active.
        virtual bool GetActiveTerm(std::string* /*outId*/) { return false; }
        virtual bool IsAnalyticsLoaded() { return false; }
        // The event named for a first-run key; null when there is none.
        virtual const char* FtueEventName(const char* /*key*/) { return nullptr; }
        virtual void LogEvent(const char* /*event*/, const AnalyticsParams& /*params*/) {}
    };
    // The game (not owned; it outlives its use); null: every answer "none".
    static void SetGame(Game* game);
    static FtueMetrics* Get();

    void ApplyGameEvent(int32_t id, GameEventValue* const* values, int32_t count);
    // "FTUE_QuestMenuOpened" with only the play time; every call logs.
    void LogQuestMenuOpened();
    void Write(TavDictionaryEntry* root) const;
    // The saved names in order (strings only).
    void Read(const TavDictionaryEntry* root);
    void Reset()
    {
        loggedEvents.clear();
        balloonsInflated = balloonsAttached = balloonsPopped = 0;
    }

    std::vector<std::string> loggedEvents;
    // The balloon steps reported since the profile was made (not saved): the
    // analytics' first-run counters. Counted with the step's own condition
    // (tied to the Tumbo; torn loose from the Tumbo).
    int32_t balloonsInflated = 0;
    int32_t balloonsAttached = 0;
    int32_t balloonsPopped = 0;
};
