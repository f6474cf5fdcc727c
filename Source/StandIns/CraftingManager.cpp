#include "CraftingManager.h"

#include "StandInRecord.h"

void CraftingManager::Initialise()
{
    standins::Record("CraftingManager::Initialise");
}
