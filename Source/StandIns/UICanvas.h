#pragma once

// Stand-in for UICanvas until the system is built: each call records itself
// (StandInRecord.h) and answers a settable value. Once the UI kit runs, the
// stand-in already shows the canvas movie: its update loads
// "Media/UI/Canvas/canvas.swf" through the flash manager (mode 0) and
// advances every movie; Render draws them over the 3D view. The bar's badge
// is an exported image the game fills with "Media/UI/Canvas/images/badge.tga". The change that
// builds the system deletes this file.

#include <cstdint>

class TavFlashManagerMovie;

namespace UICanvas {
void CreateScreens();
void DestroyScreens();
void Initialise();
void Shutdown();
void Update(float dt);
// Draws the UI movies into the bound target (main thread, after the 3D view).
void Render();
// Frees the textures the canvas's images use (before the UI kit stops).
void ReleaseImages();
// The canvas's root movie once loaded, else null.
TavFlashManagerMovie* GetCanvasMovie();
void DisableInputFor(int32_t milliseconds);
} // namespace UICanvas
