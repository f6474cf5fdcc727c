#include "SleepRewards.h"

#include "StandInRecord.h"

void SleepRewards::Initialise()
{
    standins::Record("SleepRewards::Initialise");
}

void SleepRewards::CheckPendingReward()
{
    standins::Record("SleepRewards::CheckPendingReward");
}
