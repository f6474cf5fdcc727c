#include "HeldItemManager.h"

#include "StandInLog.h"

void HeldItemManager::LoadHeldItemIds()
{
    standins::Record("HeldItemManager::LoadHeldItemIds");
}

void HeldItemManager::UnloadHeldItemIds()
{
    standins::Record("HeldItemManager::UnloadHeldItemIds");
}
