#include "TimerManager.h"

#include "StandInLog.h"

void TimerManager::RegisterWaitsListener()
{
    standins::Record("TimerManager::RegisterWaitsListener");
}

void TimerManager::Update()
{
    standins::Record("TimerManager::Update");
}
