#pragma once

// Stand-in for TouchManager until the system is built: each call records itself
// (StandInRecord.h) and answers a settable value. The change that builds the
// system deletes this file.

#include <cstdint>

namespace TouchManager {
void Initialise();
void Deinitialise();
void Update(float dt);
} // namespace TouchManager
