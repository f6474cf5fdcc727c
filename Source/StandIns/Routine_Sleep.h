#pragma once

// Stand-in for Routine_Sleep until the system is built: each call records itself
// (StandInRecord.h) and answers a settable value. The change that builds the
// system deletes this file.

#include <cstdint>

namespace Routine_Sleep {
void RegisterMetadataListener();
void LoadData();
void ClearData();
} // namespace Routine_Sleep
