/*
 * Forwards each call to the clock when there is one and otherwise answers itself, so callers
 * needn't test the pointer.
 */
#include "ProfileClock.h"

#include <ctime>

namespace ProfileTime {

int64_t Now(ProfileClock* clock)
{
    return clock ? clock->GetCurrentTime() : static_cast<int64_t>(std::time(nullptr));
}

void StartTimer(ProfileClock* clock, int32_t kind, const char* name, int64_t lengthSeconds, int32_t flags)
{
    if (clock)
        clock->StartEventTimer(kind, name, lengthSeconds, flags);
}

bool HasTimer(ProfileClock* clock, int32_t kind, const char* name)
{
    return clock && clock->HasEventTimer(kind, name);
}

// Without a clock outSeconds is left unwritten, so check the result before reading it.
bool GetTimerRemaining(ProfileClock* clock, int32_t kind, const char* name, int64_t* outSeconds)
{
    return clock && clock->GetEventTimerRemaining(kind, name, outSeconds);
}

int32_t PlaySessions(ProfileClock* clock)
{
    return clock ? clock->GetTotalPlaySessions() : 0;
}

} // namespace ProfileTime
