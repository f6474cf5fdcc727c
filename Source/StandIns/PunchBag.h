#pragma once

// Stand-in for PunchBag until the system is built: each call records itself
// (StandInRecord.h) and answers a settable value. The change that builds the
// system deletes this file.

#include <cstdint>

namespace PunchBag {
void LoadGlobalData();
void UnloadGlobalData();
} // namespace PunchBag
