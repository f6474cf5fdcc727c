#pragma once

// Stand-in for ResourceData until the system is built: each call records itself
// (StandInRecord.h) and answers a settable value. The change that builds the
// system deletes this file.

#include <cstdint>

namespace ResourceData {
void Initialise();
void LoadMetadata();
void Deinitialise();
} // namespace ResourceData
