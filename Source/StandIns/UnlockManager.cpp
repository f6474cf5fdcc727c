/*
 * Records each call and does nothing else: no unlock state is kept, Save writes nothing into the
 * dictionary and Load reads nothing from it.
 */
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

// The 0 is fixed, whatever the item and count; a test sees the request only in the log, as in
// "UnlockManager::UnlockTrainingSessionItems(bench,2)".
int32_t UnlockManager::UnlockTrainingSessionItems([[maybe_unused]] const char* item, [[maybe_unused]] int32_t count)
{
    standins::RecordF("UnlockManager::UnlockTrainingSessionItems", "%s,%d", item, count);
    return 0;
}

void UnlockManager::Unlock([[maybe_unused]] const char* group, [[maybe_unused]] const char* name)
{
    standins::RecordF("UnlockManager::Unlock", "%s,%s", group, name);
}

void UnlockManager::UnlockByName([[maybe_unused]] const char* name)
{
    standins::RecordF("UnlockManager::UnlockByName", "%s", name);
}

void UnlockManager::Save(TavDictionaryEntry* root)
{
    (void)root;
    standins::Record("UnlockManager::Save");
}

// The entry leaves out the defaults flag, so both kinds of load look the same in the log.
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

