#include "RecordingProfileClock.h"

#include "StandInRecord.h"

#include <ctime>
#include <string>
#include <utility>

namespace profiletest {

int64_t RecordingProfileClock::GetCurrentTime()
{
    const int64_t answer = standins::GetAnswers().gameTime;
    // Zero is a valid fixed time; only a negative answer falls through to the system clock.
    return answer >= 0 ? answer : static_cast<int64_t>(std::time(nullptr));
}

void RecordingProfileClock::StartEventTimer(int32_t kind, const char* name, int64_t lengthSeconds, int32_t flags)
{
    standins::RecordF("GameTime::StartEventTimer", "%d, %s, %lld, %d", kind, name, static_cast<long long>(lengthSeconds),
                      flags);
    // emplace leaves an entry already held under the same kind and name as it is, although the
    // call is logged again.
    standins::GetAnswers().eventTimers.emplace(std::make_pair(kind, std::string(name)), lengthSeconds);
}

bool RecordingProfileClock::HasEventTimer(int32_t kind, const char* name)
{
    return standins::GetAnswers().eventTimers.count(std::make_pair(kind, std::string(name))) != 0;
}

// Reports the stored length unchanged: a timer of 60 seconds still has 60 left however far the
// game time moves, until a test edits the answers. The output is written only when the timer
// exists.
bool RecordingProfileClock::GetEventTimerRemaining(int32_t kind, const char* name, int64_t* outSeconds)
{
    const auto& timers = standins::GetAnswers().eventTimers;
    const auto found = timers.find(std::make_pair(kind, std::string(name)));
    if (found == timers.end())
        return false;
    *outSeconds = found->second;
    return true;
}

void RecordingProfileClock::SaveTimers(TavDictionaryEntry*)
{
    standins::Record("GameTime::SaveTimers");
}

void RecordingProfileClock::LoadTimers(const TavDictionaryEntry*)
{
    standins::Record("GameTime::LoadTimers");
}

void RecordingProfileClock::SetPlayStartTime(int64_t seconds)
{
    standins::RecordF("TimerManager::SetPlayStartTime", "%lld", static_cast<long long>(seconds));
}

void RecordingProfileClock::SavePlayStats(TavDictionaryEntry*)
{
    standins::Record("TimerManager::SavePlayStats");
}

void RecordingProfileClock::LoadPlayStats(const TavDictionaryEntry*, bool)
{
    // The flag is not part of the logged line, so loads with and without defaults look the same in
    // the log.
    standins::Record("TimerManager::LoadPlayStats");
}

void RecordingProfileClock::BeginTrainingTime()
{
    standins::Record("TimerManager::BeginTrainingTime");
}

int32_t RecordingProfileClock::GetTotalPlaySessions()
{
    return standins::GetAnswers().playSessions;
}

} // namespace profiletest
