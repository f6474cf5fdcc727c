#pragma once

// Wait prices, play statistics and the once-a-second timer display refresh.
//
// The wait-price table and the default spawn times are one set for the
// program; the play statistics belong to one TimerManager, which the user
// profile owns. Times are game-clock seconds (GameTime), 64-bit.

#include "TavString.h"

#include <cstdint>
#include <vector>

struct TavDictionaryEntry;

class TimerManager {
public:
    // One entry of the wait-price table: skipping a wait of waitTime seconds
    // costs gemCost gems.
    struct WaitPrice {
        double waitTime = 0.0;
        int32_t gemCost = 0;
    };
    struct SpawnTime {
        TavStringT name;
        int32_t seconds = 0;
    };

    // Reads the default spawn times.
    TimerManager();
    ~TimerManager();
    TimerManager(const TimerManager&) = delete;
    TimerManager& operator=(const TimerManager&) = delete;

    // Reads "Media/Objects/DefaultTimers.json" ("Default spawn times": name
    // -> seconds). A missing file or object leaves the list empty, with a log.
    void Initialise();
    // The same from the file's parsed root (the list is replaced).
    void ReadDefaultSpawnTimes(const TavDictionaryEntry* root);

    // Listens to metadata section 2 ("Waits") and applies its content now.
    static void RegisterWaitsListener();
    // Rebuilds the wait-price table from the section's "Wait" array. A table
    // that is not usable (fewer than two entries, wait times not strictly
    // ascending, a negative cost, no "Wait" array) is refused with a log and
    // the table in use stays.
    static void LoadEventsData(const TavDictionaryEntry* root);
    // The gem cost of skipping a wait (never negative).
    static int32_t GetGemCostForWait(int64_t seconds);
    // The built-in table: (60 s, 1), (3600 s, 10), (86400 s, 100).
    static void ResetWaitPrices();
    static const std::vector<WaitPrice>& GetWaitPrices();

    void BeginTrainingTime();
    // A minigame begins: the last session's length is forgotten.
    void ClearLastTrainingDuration() { m_lastTrainingDuration = 0; }
    // Adds the minigame's length to both training totals and clears the
    // tired flag.
    void EndTrainingTime();
    // The level-up restarts the training time at level.
    void ResetTrainingTimeAtLevel() { m_trainingTimeAtLevel = 0; }
    // A play session starts: the accumulation mark moves to now and the
    // session count grows by one.
    void StartPlaySession();
    // The quest manager's completed-quest announcement.
    void SetQuestLastCompleteTime(int64_t seconds) { m_questLastCompleteTime = seconds; }

    // A new or reset profile starts its play time now.
    void SetPlayStartTime(int64_t seconds) { m_playStartTime = seconds; }
    // Adds the play time since the last mark and appends the twelve keys.
    void SavePlayStats(TavDictionaryEntry* document);
    // Reads the twelve keys; a missing or mistyped one leaves its field,
    // except the play start time (now) and the last quest time (0).
    // The play time counts on from now.
    void LoadPlayStats(const TavDictionaryEntry* document);

    // Refreshes the timer displays at most once per clock second.
    void Update();
    void ForceRefresh() { m_lastRefresh = -1; }

    const std::vector<SpawnTime>& GetDefaultSpawnTimes() const { return m_spawnTimes; }
    int64_t GetPlayStartTime() const { return m_playStartTime; }
    int64_t GetTotalPlayTime() const { return m_totalPlayTime; }
    int64_t GetTrainingPlayTime() const { return m_trainingPlayTime; }
    int64_t GetTrainingTimeAtLevel() const { return m_trainingTimeAtLevel; }
    int64_t GetLastTrainingDuration() const { return m_lastTrainingDuration; }
    int64_t GetQuestLastCompleteTime() const { return m_questLastCompleteTime; }
    int32_t GetTotalPlaySessions() const { return m_totalPlaySessions; }
    bool GetTrainingEndedTired() const { return m_trainingEndedTired; }
    bool GetTrainingEndedBored() const { return m_trainingEndedBored; }
    float GetAvgNoDlFrameTime() const { return m_avgNoDlFrameTime; }
    float GetAvgDlFrameTime() const { return m_avgDlFrameTime; }
    int32_t GetNoDlFramesAveraged() const { return m_noDlFramesAveraged; }
    int32_t GetDlFramesAveraged() const { return m_dlFramesAveraged; }

private:
    int64_t m_playStartTime = 0;
    int64_t m_totalPlayTime = 0;
    int64_t m_accumulationMark = 0;
    int64_t m_trainingPlayTime = 0;
    int64_t m_trainingTimeAtLevel = 0;
    int64_t m_lastTrainingDuration = 0;
    int64_t m_trainingStart = 0;
    bool m_trainingEndedTired = false;
    bool m_trainingEndedBored = false;
    int64_t m_questLastCompleteTime = 0;
    int32_t m_totalPlaySessions = 0;
    float m_avgNoDlFrameTime = 0.0f;
    float m_avgDlFrameTime = 0.0f;
    int32_t m_noDlFramesAveraged = 0;
    int32_t m_dlFramesAveraged = 0;

    std::vector<SpawnTime> m_spawnTimes;
    int64_t m_lastRefresh = -1;
};
