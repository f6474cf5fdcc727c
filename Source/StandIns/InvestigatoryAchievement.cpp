/*
 * Records the timer's expiry with the remaining value, and changes no experience.
 */
#include "InvestigatoryAchievement.h"

#include "StandInRecord.h"

void InvestigatoryAchievement::OnTimerExpired([[maybe_unused]] int64_t remaining)
{
    standins::RecordF("InvestigatoryAchievement::OnTimerExpired", "%lld", static_cast<long long>(remaining));
}
