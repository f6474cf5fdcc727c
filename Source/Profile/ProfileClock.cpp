#include "ProfileClock.h"

#include <ctime>

namespace {
ProfileClock* g_clock = nullptr;
}

void ProfileClock::Install(ProfileClock* clock)
{
    g_clock = clock;
}

ProfileClock* ProfileClock::Get()
{
    return g_clock;
}

int64_t ProfileClock::Now()
{
    return g_clock ? g_clock->GetCurrentTime() : static_cast<int64_t>(std::time(nullptr));
}

void ProfileClock::StartTimer(int32_t kind, const char* name, int64_t lengthSeconds, int32_t flags)
{
    if (g_clock)
        g_clock->StartEventTimer(kind, name, lengthSeconds, flags);
}

bool ProfileClock::HasTimer(int32_t kind, const char* name)
{
    return g_clock && g_clock->HasEventTimer(kind, name);
}

bool ProfileClock::GetTimerRemaining(int32_t kind, const char* name, int64_t* outSeconds)
{
    return g_clock && g_clock->GetEventTimerRemaining(kind, name, outSeconds);
}
