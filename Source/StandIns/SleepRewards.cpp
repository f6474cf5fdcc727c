#include "SleepRewards.h"

#include "StandInLog.h"

void SleepRewards::Initialise()
{
    standins::Record("SleepRewards::Initialise");
}

void SleepRewards::CheckPendingReward()
{
    standins::Record("SleepRewards::CheckPendingReward");
}
