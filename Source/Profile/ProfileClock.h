#pragma once

// The game clock, its event timers and the play statistics as the profile
// reaches them. They belong to the game framework above the profile, so the
// game hands its clock to the profile at start-up (UserProfile::SetClock) and
// the profile hands it to its records. Without one the clock is the system
// time and the timer calls do nothing (a profile read by a tool or a fuzz
// target).

#include <cstdint>

struct TavDictionaryEntry;

class ProfileClock {
public:
    virtual ~ProfileClock() = default;

    virtual int64_t GetCurrentTime() = 0;
    // Event timers: one per kind and name (a second start keeps the first).
    virtual void StartEventTimer(int32_t kind, const char* name, int64_t lengthSeconds, int32_t flags) = 0;
    virtual bool HasEventTimer(int32_t kind, const char* name) = 0;
    // True with the remaining seconds when the timer exists.
    virtual bool GetEventTimerRemaining(int32_t kind, const char* name, int64_t* outSeconds) = 0;
    virtual void SaveTimers(TavDictionaryEntry* root) = 0;
    virtual void LoadTimers(const TavDictionaryEntry* root) = 0;

    // The play statistics.
    virtual void SetPlayStartTime(int64_t seconds) = 0;
    virtual void SavePlayStats(TavDictionaryEntry* root) = 0;
    virtual void LoadPlayStats(const TavDictionaryEntry* root, bool defaults) = 0;
    virtual void BeginTrainingTime() = 0;
    // The play sessions counted so far ("total_play_sessions").
    virtual int32_t GetTotalPlaySessions() { return 0; }

};

// A record's clock's answers (the clock may be null), or the fallbacks above.
namespace ProfileTime {
int64_t Now(ProfileClock* clock);
void StartTimer(ProfileClock* clock, int32_t kind, const char* name, int64_t lengthSeconds, int32_t flags);
bool HasTimer(ProfileClock* clock, int32_t kind, const char* name);
bool GetTimerRemaining(ProfileClock* clock, int32_t kind, const char* name, int64_t* outSeconds);
int32_t PlaySessions(ProfileClock* clock);
} // namespace ProfileTime
