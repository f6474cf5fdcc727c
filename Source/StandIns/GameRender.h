#pragma once

// Stand-in for GameRender until the system is built: each call records itself
// (StandInRecord.h) and answers a settable value. The change that builds the
// system deletes this file.

#include <cstdint>

namespace GameRender {
void InitialiseAssets();
void Initialise();
void Deinitialise();
void UnloadUnusedAssets();
void Update(float dt);
void Render();
} // namespace GameRender
