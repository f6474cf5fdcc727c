#pragma once

// Stand-in for ProfileManager until the system is built: each call records itself
// (StandInRecord.h) and answers a settable value. The change that builds the
// system deletes this file.

#include <cstdint>

namespace ProfileManager {
void Initialise();
void Deinitialise();
void Update();
} // namespace ProfileManager
