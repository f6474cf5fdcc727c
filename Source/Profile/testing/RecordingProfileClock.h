#pragma once

// The profile's clock for tests: each call records itself under the name of
// the game call it stands for (StandInRecord.h); event timers are kept in the
// stand-in answers, the time is the answers' game time (-1: the system time).

#include "ProfileClock.h"

namespace profiletest {

class RecordingProfileClock : public ProfileClock {
public:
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
    // The answers' play-session count.
    int32_t GetTotalPlaySessions() override;
};

} // namespace profiletest
