#pragma once

// The profile's view of the game clock, its event timers and the play
// statistics: the game's own GameTime and the timer manager it makes with
// the profile. Handed to the profile while the game runs (GameSystemOrder).

#include "ProfileClock.h"

class TimerManager;

class GameProfileClock : public ProfileClock {
public:
    // The play statistics go to this timer manager (null: none).
    void SetTimerManager(TimerManager* timers) { m_timers = timers; }

    int64_t GetCurrentTime() override;
    void StartEventTimer(int32_t kind, const char* name, int64_t lengthSeconds, int32_t flags) override;
    bool HasEventTimer(int32_t kind, const char* name) override;
    bool GetEventTimerRemaining(int32_t kind, const char* name, int64_t* outSeconds) override;
    void SaveTimers(TavDictionaryEntry* root) override;
    void LoadTimers(const TavDictionaryEntry* root) override;
    void SetPlayStartTime(int64_t seconds) override;
    void SavePlayStats(TavDictionaryEntry* root) override;
    void LoadPlayStats(const TavDictionaryEntry* root, bool defaults) override;
    void BeginTrainingTime() override;
    int32_t GetTotalPlaySessions() override;

private:
    TimerManager* m_timers = nullptr;
};
