#pragma once

// Stand-in for CameraManager until the system is built: each call records itself
// (StandInRecord.h) and answers a settable value. The change that builds the
// system deletes this file.

#include <cstdint>

namespace CameraManager {
void Initialise();
void Deinitialise();
void Update(float dt);
} // namespace CameraManager
