#include "UnlockManager.h"

#include "StandInRecord.h"

void UnlockManager::Initialise()
{
    standins::Record("UnlockManager::Initialise");
}

void UnlockManager::RegisterMetadata()
{
    standins::Record("UnlockManager::RegisterMetadata");
}

void UnlockManager::Deinitialise()
{
    standins::Record("UnlockManager::Deinitialise");
}
