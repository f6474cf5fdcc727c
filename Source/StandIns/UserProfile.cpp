#include "UserProfile.h"

#include "StandInRecord.h"

void UserProfile::Initialise()
{
    standins::Record("UserProfile::Initialise");
}

bool UserProfile::Exists()
{
    return standins::GetAnswers().profileExists;
}

bool UserProfile::HasSessionRecord()
{
    // Shares profileExists with Exists; UserStats reads the separate hasSessionRecord answer.
    return standins::GetAnswers().profileExists;
}

void UserProfile::SetLastSessionTime([[maybe_unused]] int64_t seconds)
{
    standins::RecordF("UserProfile::SetLastSessionTime", "%lld", static_cast<long long>(seconds));
}

void UserProfile::AddSessionCount([[maybe_unused]] int32_t count)
{
    standins::RecordF("UserProfile::AddSessionCount", "%d", count);
}

void UserProfile::RefreshInventory()
{
    standins::Record("UserProfile::RefreshInventory");
}

namespace {
TimerManager* g_timerManager = nullptr;
}

TimerManager* UserProfile::GetTimerManager()
{
    return g_timerManager;
}

void UserProfile::SetTimerManager(TimerManager* timers)
{
    // Stores the bare pointer without taking ownership, so whoever releases the manager must also
    // set null here.
    g_timerManager = timers;
}

namespace {
int64_t g_comparisonStart = 0;
int64_t g_comparisonTotal = 0;
} // namespace

void UserProfile::SetComparisonStart(int64_t seconds)
{
    g_comparisonStart = seconds;
}

int64_t UserProfile::GetComparisonStart()
{
    return g_comparisonStart;
}

void UserProfile::AddComparisonTime(int64_t seconds)
{
    // Nothing here sets the total back: adding 30 and then 12 leaves it 42 higher.
    g_comparisonTotal += seconds;
}

int64_t UserProfile::GetComparisonTotal()
{
    return g_comparisonTotal;
}
