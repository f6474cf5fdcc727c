#include "ProfileManager.h"

#include "StandInLog.h"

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
