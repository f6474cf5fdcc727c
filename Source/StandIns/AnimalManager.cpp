#include "AnimalManager.h"

#include "StandInRecord.h"

void AnimalManager::Initialise()
{
    standins::Record("AnimalManager::Initialise");
}

void AnimalManager::Deinitialise()
{
    standins::Record("AnimalManager::Deinitialise");
}
