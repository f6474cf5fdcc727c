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
// Until the renderer draws the scenes itself: a scene state installs its
// scene's drawing, which Render calls instead of the world's (null: the
// world).
void SetSceneRender(void (*render)());
void RequestCapture(int32_t a, int32_t b, int32_t c);
} // namespace GameRender
