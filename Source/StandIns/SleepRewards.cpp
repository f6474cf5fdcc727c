/*
 * Records each call by name and keeps no reward state. Save writes nothing to root and Load reads
 * nothing from it.
 */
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

void SleepRewards::Save(TavDictionaryEntry* root)
{
    (void)root;
    standins::Record("SleepRewards::Save");
}

void SleepRewards::Load(const TavDictionaryEntry* root)
{
    (void)root;
    standins::Record("SleepRewards::Load");
}

