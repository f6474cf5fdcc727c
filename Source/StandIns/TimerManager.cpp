/*
 * Records the timer calls and keeps no time of its own. Saving and loading leave the dictionary
 * alone, so a saved root gains no play stats from here.
 */
#include "TimerManager.h"

#include "StandInRecord.h"

void TimerManager::RegisterWaitsListener()
{
    standins::Record("TimerManager::RegisterWaitsListener");
}

void TimerManager::Update()
{
    standins::Record("TimerManager::Update");
}

void TimerManager::SetPlayStartTime(int64_t seconds)
{
    // The cast makes the argument match %lld on platforms where int64_t is a plain long.
    standins::RecordF("TimerManager::SetPlayStartTime", "%lld", static_cast<long long>(seconds));
}

void TimerManager::SavePlayStats(TavDictionaryEntry* root)
{
    (void)root;
    standins::Record("TimerManager::SavePlayStats");
}

void TimerManager::LoadPlayStats(const TavDictionaryEntry* root, bool defaults)
{
    (void)root;
    (void)defaults;
    standins::Record("TimerManager::LoadPlayStats");
}

void TimerManager::BeginTrainingTime()
{
    standins::Record("TimerManager::BeginTrainingTime");
}

