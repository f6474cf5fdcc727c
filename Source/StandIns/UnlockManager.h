#pragma once

// Stand-in for UnlockManager until the system is built: each call records itself
// (StandInRecord.h) and answers a settable value. The change that builds the
// system deletes this file.

#include <cstdint>

namespace UnlockManager {
void Initialise();
void RegisterMetadata();
void Deinitialise();
int32_t UnlockTrainingSessionItems(const char* item, int32_t count);
void Unlock(const char* group, const char* name);
void UnlockByName(const char* name);
} // namespace UnlockManager
