#pragma once

// Stand-in for UICanvas until the system is built: each call records itself
// (StandInRecord.h) and answers a settable value. The change that builds the
// system deletes this file.

#include <cstdint>

namespace UICanvas {
void CreateScreens();
void DestroyScreens();
void Initialise();
void Shutdown();
void Update(float dt);
void DisableInputFor(int32_t milliseconds);
} // namespace UICanvas
