#pragma once

// The world's player character drawn as lines: one line from each bone of
// its network instance's world output to the bone's parent (the trajectory
// bone left out), in the view the world was drawn from (DebugView.h), over the
// 3D view and the UI. Nothing is drawn without a player character.
// Main thread only; needs a current GL ES 2 context.

#include <cstdint>

namespace debugoverlay {

// The lines' colour (RGBA) and their width in pixels.
inline constexpr float kBoneColour[4] = {1.0f, 0.85f, 0.1f, 1.0f};
inline constexpr int32_t kBoneLineWidth = 3;

// Draws the player character's bones into the screen (width x height
// pixels). Makes its small shader on the first call.
void DrawBones(int32_t width, int32_t height);
// Releases the lines' shader (the GL context is still current).
void StopBones();
// Lines drawn by the last DrawBones (0 when nothing was drawn).
uint32_t LastBoneLineCount();

// Draws `lines` lines whose ends are clip-space points (x, y, z, w: eight
// floats a line) in one colour, `lineWidth` pixels wide, over what is drawn
// (no depth test) into the screen (width x height pixels). Makes the small
// shader on the first call; false when it does not build (said once).
bool DrawClipLines(const float* ends, uint32_t lines, const float colour[4], int32_t lineWidth, int32_t width,
                   int32_t height);

} // namespace debugoverlay
