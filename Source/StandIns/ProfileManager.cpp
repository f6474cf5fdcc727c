/*
 * Records each lifecycle call by its name alone; no profile is read, changed or written here.
 */
#include "ProfileManager.h"

#include "StandInRecord.h"

void ProfileManager::Initialise()
{
    standins::Record("ProfileManager::Initialise");
}

void ProfileManager::Deinitialise()
{
    standins::Record("ProfileManager::Deinitialise");
}

void ProfileManager::Update()
{
    standins::Record("ProfileManager::Update");
}
