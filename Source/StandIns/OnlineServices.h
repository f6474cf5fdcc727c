#pragma once

// Stand-in for OnlineServices until the system is built: each call records itself
// (StandInRecord.h) and answers a settable value. The change that builds the
// system deletes this file.

#include <cstdint>

namespace OnlineServices {
void Initialise();
void Shutdown();
void Start();
int32_t WaitForPortal(float seconds);
void Update(float dt);
void Stop();
void StopAll();
} // namespace OnlineServices
