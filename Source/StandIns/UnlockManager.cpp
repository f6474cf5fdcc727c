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

void UnlockManager::Save(TavDictionaryEntry* root)
{
    (void)root;
    standins::Record("UnlockManager::Save");
}

void UnlockManager::Load(const TavDictionaryEntry* root, bool defaults)
{
    (void)root;
    (void)defaults;
    standins::Record("UnlockManager::Load");
}

void UnlockManager::Reset()
{
    standins::Record("UnlockManager::Reset");
}

