/*
 * Keeps event timers in the shared answers, keyed by kind and name together. Nothing here counts
 * them down, so the remaining time is the length given at the start.
 */
#include "GameTime.h"

#include "internal/StandInHelpers.h"
#include "StandInRecord.h"

int64_t GameTime::GetCurrentTime()
{
    return CurrentGameTime();
}

void GameTime::Deinitialise()
{
    standins::Record("GameTime::Deinitialise");
}

void GameTime::StartEventTimer(int32_t kind, const char* name, int64_t lengthSeconds, int32_t flags)
{
    standins::RecordF("GameTime::StartEventTimer", "%d, %s, %lld, %d", kind, name, static_cast<long long>(lengthSeconds),
                      flags);
    // An existing key is left alone: starting the same timer with 60 and then 30 seconds keeps 60,
    // though both calls are recorded. The flags are only recorded.
    standins::GetAnswers().eventTimers.emplace(std::make_pair(kind, std::string(name)), lengthSeconds);
}

bool GameTime::HasEventTimer(int32_t kind, const char* name)
{
    return standins::GetAnswers().eventTimers.count(std::make_pair(kind, std::string(name))) != 0;
}

bool GameTime::GetEventTimerRemaining(int32_t kind, const char* name, int64_t* outSeconds)
{
    const auto& timers = standins::GetAnswers().eventTimers;
    const auto found = timers.find(std::make_pair(kind, std::string(name)));
    // Leaves outSeconds unwritten when there is no such timer.
    if (found == timers.end())
        return false;
    *outSeconds = found->second;
    return true;
}

void GameTime::SaveTimers(TavDictionaryEntry*)
{
    standins::Record("GameTime::SaveTimers");
}

void GameTime::LoadTimers(const TavDictionaryEntry*)
{
    standins::Record("GameTime::LoadTimers");
}
