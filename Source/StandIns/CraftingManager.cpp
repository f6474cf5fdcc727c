#include "CraftingManager.h"

#include "StandInLog.h"

void CraftingManager::Initialise()
{
    standins::Record("CraftingManager::Initialise");
}
