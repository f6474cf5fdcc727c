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
