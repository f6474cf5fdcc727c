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

void* AnimalManager::FindAnimalByName([[maybe_unused]] const char* resourceName)
{
    standins::RecordF("AnimalManager::FindAnimalByName", "%s", resourceName);
    return nullptr;
}

void AnimalManager::AnnounceResource([[maybe_unused]] void* animal, [[maybe_unused]] bool skipAction)
{
    standins::RecordF("AnimalManager::AnnounceResource", "%d", skipAction ? 1 : 0);
}
