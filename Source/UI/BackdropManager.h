#pragma once

// The full-screen tiled picture behind the UI movies while a full-screen UI
// is open, chosen per screen (and per state of a screen) from
// "Media/UI/Backdrops/backdrops.json": members named by a screen name or "*"
// (the fallback), each an image file name or an object of file names by the
// screen's "m_state" value. One instance from UICanvas::Initialise to
// UICanvas::Shutdown; main thread only.

#include "TavFlashManager.h"

class TavTexture;

namespace BackdropManager {

// Creates the manager, loads the backdrops file, applies "*" and registers
// the manager as a flash-manager listener (after the screens). A second call
// without Deinitialise changes nothing.
void Initialise();
// Removes the listener, frees the texture and the manager. Accepts none.
void Deinitialise();
bool IsInitialised();

// The member of the screen name (exact case), else "*"; a string is the file,
// an object is looked up by the movie's "<screen>.m_state" (movie may be
// null: then an object member gives nothing). A non-empty file replaces the
// image (the same name keeps the loaded texture); else nothing changes.
void ApplyBackdrop(const char* screenName, TavScaleformMovie* movie);
// Three bands of eight-vertex strips over the screen, the image tiled at one
// texel per pixel, full brightness inside (128, 180)-(W-128, H-180) and 0.8
// on the screen's edges. Nothing unless visible and an image is loaded.
void Render();

void SetVisible(bool visible);
bool IsVisible();
// The loaded image (null when none) and its file name.
TavTexture* GetTexture();
const char* GetFilename();

// The strips Render draws, for a W x H screen: 3 bands x 8 vertices of
// x, y, u, v and a brightness (1 or 0.8). Written into the caller's arrays.
struct Strips {
    float x[3][8];
    float y[3][8];
    float u[3][8];
    float v[3][8];
    float brightness[3][8];
};
void BuildStrips(float width, float height, float textureWidth, float textureHeight, Strips* out);

} // namespace BackdropManager
