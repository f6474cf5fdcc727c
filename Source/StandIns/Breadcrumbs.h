#pragma once

// Stand-in for Breadcrumbs until the system is built: each call records itself
// (StandInRecord.h) and answers a settable value. The change that builds the
// system deletes this file.

#include <cstdint>

class GameEventValue;

namespace Breadcrumbs {
void Initialise();
void OnWorldCreated();
void Reset();
void Update(float dt);
void OnGameEvent(int32_t id, GameEventValue* const* values, int32_t count);
} // namespace Breadcrumbs
