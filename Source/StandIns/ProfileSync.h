#pragma once

// Stand-in for ProfileSync until the system is built: each call records itself
// (StandInRecord.h) and answers a settable value. The change that builds the
// system deletes this file.

#include <cstdint>

namespace ProfileSync {
void Load();
void Shutdown();
bool IsActive();
void RequestSave();
} // namespace ProfileSync
