#pragma once

// Stand-in for GameRender until the system is built: each call records itself
// (StandInRecord.h) and answers a settable value. The change that builds the
// system deletes this file.

#include <cstdint>

class Tav3dDatabase;
struct Tav3dMaterialRenderer;

namespace GameRender {
// What the render catalogues InitialiseAssets makes tell when they drop a
// model or a renderer (null: nobody).
void SetCatalogueHooks(void (*dirty)(Tav3dDatabase*), void (*forget)(Tav3dMaterialRenderer*));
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
// The 3D model at the path through the render asset catalogue (null when it
// cannot be loaded or there is no catalogue); persistent keeps it through
// purges.
Tav3dDatabase* GetAsset(const char* path, bool persistent);
// Marks the model at the path persistent or not.
void SetAssetPersistent(const char* path, bool persistent);
} // namespace GameRender
