#pragma once

// Stand-in for Kardavo until the system is built: each call records itself
// (StandInRecord.h) and answers a settable value. The change that builds the
// system deletes this file.

#include <cstdint>

namespace Kardavo {
void Enter();
void Exit();
void Update(float dt);
} // namespace Kardavo
