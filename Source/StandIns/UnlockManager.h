#pragma once

// Stand-in for UnlockManager until the system is built: each call records itself
// (StandInRecord.h) and answers a settable value. The change that builds the
// system deletes this file.

#include <cstdint>

struct TavDictionaryEntry;

namespace UnlockManager {
void Initialise();
void RegisterMetadata();
void Deinitialise();
int32_t UnlockTrainingSessionItems(const char* item, int32_t count);
void Unlock(const char* group, const char* name);
void UnlockByName(const char* name);
void Save(TavDictionaryEntry* root);
void Load(const TavDictionaryEntry* root, bool defaults);
void Reset();
} // namespace UnlockManager
