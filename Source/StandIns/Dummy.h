#pragma once

// Stand-in for Dummy until the system is built: each call records itself
// (StandInRecord.h) and answers a settable value. The change that builds the
// system deletes this file.

#include <cstdint>

namespace Dummy {
void LoadGlobalData();
void UnloadGlobalData();
} // namespace Dummy
