/*
 * Records the loading and unloading of held item ids, keeping no ids.
 */
#include "HeldItemManager.h"

#include "StandInRecord.h"

void HeldItemManager::LoadHeldItemIds()
{
    standins::Record("HeldItemManager::LoadHeldItemIds");
}

void HeldItemManager::UnloadHeldItemIds()
{
    standins::Record("HeldItemManager::UnloadHeldItemIds");
}
