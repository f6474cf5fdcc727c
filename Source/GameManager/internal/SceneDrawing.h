#pragma once

// Private to GameManager: its own sources and tests only.
#ifndef TAV_INTERNALS_GameManager
#error "an internal header of GameManager: include its public headers instead"
#endif

// What the belt ceremony and the comparison scene share on the graphics
// device: whether there is one to draw on, their background pictures, the
// target they draw into and the full-target quad the picture is drawn as.
// Main thread, inside the frame's render.

#include <cstdint>

class TavDepthBuffer;
class TavMemoryId;
class TavRenderTarget;
class TavTexture;

#include "Tav3dLighting.h"

namespace scenedrawing {

// The lights a scene sets (0 and 1) and the ambient, as they were before it
// drew, so the world's drawing finds its own lighting again after a scene.
struct SavedLighting {
    Tav3dLight4 lights[2];
    float ambient[4] = {};
};
void SaveLighting(SavedLighting* out);
void RestoreLighting(const SavedLighting& saved);

// A scene's own light: light 0 white along `direction` (unit, world space),
// not normalised per object, the ambient grey `ambient`.
void SetLighting(const float direction[3], float ambient);
// Shadows on lights 0 and 1 on or off.
void SetShadowUse(uint8_t on);

// Whether the 3D system runs on a graphics device; without one (tests that
// only follow the scenes' logic) the scenes draw nothing themselves.
bool HasDevice();

// The picture, or null (with a log) when it is missing or cannot be read:
// the scene then draws on black. Destroy with TavTexture::Destroy.
TavTexture* LoadBackground(TavMemoryId& memoryId, const char* path);

// Binds the colour and depth targets (the screen's when colour is null or
// depth is null), sets the viewport to the whole target and clears colour to
// (0, 0, 0, 1), depth to 1 and stencil to 0. Writes the target's size in
// pixels. Call inside a render block.
void BindAndClear(TavRenderTarget* colour, TavDepthBuffer* depth, float* outWidth, float* outHeight);

// The picture as one four-vertex strip over the whole target: pixel corners
// (0, 0), (0, H), (W, 0), (W, H), texture coordinates 0 to 1, white. Nothing
// for a null picture. Depth test and writes are off while it draws.
void DrawBackground(TavTexture* picture, float width, float height);

} // namespace scenedrawing
