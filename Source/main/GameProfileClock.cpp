/*
 * Forwards the profile's clock calls to two places: the current time and the event timers go to
 * GameTime, the play statistics to the timer manager set on this object. Without a manager the
 * statistics calls do nothing and the session count is 0, while time and event timers still work.
 */
#include "GameProfileClock.h"

#include "Timer/GameTime.h"
#include "Timer/TimerManager.h"

int64_t GameProfileClock::GetCurrentTime()
{
    return GameTime::GetCurrentTime();
}

void GameProfileClock::StartEventTimer(int32_t kind, const char* name, int64_t lengthSeconds, int32_t flags)
{
    // One timer per kind and name: a second start keeps the first.
    GameTime::StartEventTimer(kind, lengthSeconds, name, flags);
}

bool GameProfileClock::HasEventTimer(int32_t kind, const char* name)
{
    return GameTime::HasEventTimer(kind, name);
}

bool GameProfileClock::GetEventTimerRemaining(int32_t kind, const char* name, int64_t* outSeconds)
{
    // An id of -1 means that no timer has this kind and name; outSeconds is then left untouched,
    // so the caller must check the result before reading it.
    const int32_t id = GameTime::FindEventTimer(kind, name);
    if (id == -1)
        return false;
    *outSeconds = GameTime::GetTimeRemaining(id);
    return true;
}

void GameProfileClock::SaveTimers(TavDictionaryEntry* root)
{
    GameTime::SaveTimers(root);
}

void GameProfileClock::LoadTimers(const TavDictionaryEntry* root)
{
    GameTime::LoadTimers(root);
}

void GameProfileClock::SetPlayStartTime(int64_t seconds)
{
    if (m_timers)
        m_timers->SetPlayStartTime(seconds);
}

void GameProfileClock::SavePlayStats(TavDictionaryEntry* root)
{
    if (m_timers)
        m_timers->SavePlayStats(root);
}

void GameProfileClock::LoadPlayStats(const TavDictionaryEntry* root, [[maybe_unused]] bool defaults)
{
    // The statistics read their own defaults for missing keys.
    if (m_timers)
        m_timers->LoadPlayStats(root);
}

void GameProfileClock::BeginTrainingTime()
{
    if (m_timers)
        m_timers->BeginTrainingTime();
}

int32_t GameProfileClock::GetTotalPlaySessions()
{
    return m_timers ? m_timers->GetTotalPlaySessions() : 0;
}
