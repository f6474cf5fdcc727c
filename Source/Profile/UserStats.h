#pragma once

// The player's statistics, saved as the profile's "stats" object: counters of
// quests, terms, moves and minigames, the currencies won, earned, bought and
// spent, running time totals (seconds), the push-permission prompt counters,
// and the times at which generated resources became ready until the
// analytics take them. Game events and the per-frame update change it; the
// analytics, the first-run milestones and the push prompts read it.
//
// Times of day are 64-bit seconds since 1970 in memory; the members stored as
// 32-bit integers are written with a range check. Main thread only.

#include <cstdint>
#include <string>
#include <vector>

struct TavDictionaryEntry;
class GameEventValue;
class ProfileClock;
class NotificationManager;
class TutorialHooks;

struct ResourceTiming {
    std::string name;
    int32_t type = 0;
    int64_t readyTime = 0; // the timer time it became ready
};

class UserStats {
public:
    // The listener and the per-frame update of the current profile's record
    // (nothing while no profile exists).
    static void OnGameEvent(int32_t id, GameEventValue* const* values, int32_t count);
    static void Update(float dt);
    // "iaps_made" back to 0 at every play-session start.
    static void ResetSessionCounter();

    // What the listener does for one event; other ids change nothing.
    void ApplyGameEvent(int32_t id, GameEventValue* const* values, int32_t count);
    // One frame of dt seconds.
    void AddFrameTime(float dt);
    void ResetSession() { iapsMade = 0; }

    // Game event 30: a timing for the name and type (the first argument and
    // the second) unless one exists; nothing with fewer than two arguments.
    void AddNewResourceTime(int32_t id, GameEventValue* const* values, int32_t count);
    // Seconds since the resource became ready, the timing removed; 0 when it
    // was never started.
    int32_t TakeResourceTime(const char* name, int32_t type);
    // Seconds since the current play session started.
    int32_t GetSessionTime() const;

    // Received currency by source kind: 0 and 2 won, 3 earned, 4 bought (and
    // one purchase more); other kinds and negative amounts are not counted.
    // The currency counters and "iaps_made" saturate at the 32-bit maximum.
    void AddCurrencyReceived(bool gems, int32_t amount, int32_t sourceKind);
    void AddCurrencySpent(bool gems, int32_t amount);
    // The starting balances counted as won (while the balance never changed).
    void SetCurrencyWon(int32_t softWon, int32_t hardWon);

    void Reset();
    // Reset, then the "stats" object; without one the won counters are the
    // balances given.
    void LoadUserStats(const TavDictionaryEntry* root, int32_t coins, int32_t gems);
    // Appends "stats"; "time_when_last_session_closed" is the save's time.
    void SaveUserStats(TavDictionaryEntry* root) const;

    // The session facts the game manager notes at each new play session.
    void SetLastSessionTime(int64_t seconds) { lastSessionTime = seconds; }
    void AddSessionCount(int32_t count) { sessionCount += count; }

    int32_t cohortDate = 0;
    uint32_t questsCompleted = 0;
    uint32_t termsCompleted = 0;
    float ftueTime = 0.0f;
    std::vector<ResourceTiming> resourceTimings;
    float totalTimeInGame = 0.0f;
    float timeSinceLastMoveUnlock = -1.0f; // -1: not started
    float timeSinceLastLevelup = 0.0f;
    int64_t timeWhenLastSessionClosed = 0;
    int32_t numSuccessfulMoves = 0;
    int32_t numMissedMoves = 0;
    int32_t hardCurrencyWon = 0;
    int32_t hardCurrencyEarned = 0;
    int32_t hardCurrencyBought = 0;
    int32_t hardCurrencySpent = 0;
    int32_t softCurrencyWon = 0;
    int32_t softCurrencyEarned = 0;
    int32_t softCurrencyBought = 0;
    int32_t softCurrencySpent = 0;
    int32_t iapsMade = 0;
    int64_t cleanup = 0;
    float timeSinceLastQualityMove = -1.0f; // -1: not started
    int32_t totalMinigamesCompleted = 0;
    // Not saved.
    int32_t sessionMinigames = 0;
    float customisationTime = 0.0f;
    bool customisationRunning = false;
    float minigameTime = 0.0f;
    bool minigameRunning = false;
    int64_t sessionStart = 0;
    int64_t lastSessionTime = 0;
    int32_t sessionCount = 0;
    // Saved.
    int32_t pushnRepairCount = 0;
    int32_t pushnDisplayCount = 0;

    // The game clock the session and resource times are read from, handed by
    // the profile (null: the system time). Kept by Reset.
    void SetClock(ProfileClock* clock) { m_clock = clock; }
    // The notifications asked for the push prompt after each repair, handed
    // by the profile (null: none asked). Kept by Reset.
    void SetNotifications(NotificationManager* notifications) { m_notifications = notifications; }
    // The tutorials whose running time counts as first-run time, handed by
    // the profile (null: none runs). Kept by Reset.
    void SetTutorials(TutorialHooks* tutorials) { m_tutorials = tutorials; }

private:
    ProfileClock* m_clock = nullptr;
    NotificationManager* m_notifications = nullptr;
    TutorialHooks* m_tutorials = nullptr;
};
