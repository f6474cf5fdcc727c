#pragma once

// The world's navigation drawn as lines, to see where the Tumbo may walk and
// where it is going: the edges of the path finder's walkable polygons (thin)
// and the navigator's current path (thick), in the view the world was drawn
// from (DebugView.h), over the 3D view and the UI. Off until shown
// (the V key in a window toggles it). Main thread only; needs a current
// GL ES 2 context; draws with the bones' shader (DebugBones.h).

#include <cstdint>

namespace debugoverlay {

inline constexpr float kNavMeshColour[4] = {0.1f, 0.8f, 0.7f, 1.0f};
inline constexpr float kNavPathColour[4] = {1.0f, 0.2f, 0.9f, 1.0f};
inline constexpr int32_t kNavPathLineWidth = 3;
// The address that shows or hides the lines (the desktop's V key opens it).
inline constexpr const char* kNavigationLinesURL = "tumbo://navigation-lines";
// The mesh edges drawn at most (the rest are left out).
inline constexpr uint32_t kMaxNavMeshLines = 4096;

void ShowNavigation(bool show);
bool IsNavigationShown();
// Listens for the address (once, however often called); StopNavigationView
// stops and hides the lines.
void InstallNavigationView();
void StopNavigationView();
// Draws the lines into the screen (width x height pixels) when shown.
void DrawNavigation(int32_t width, int32_t height);
// Lines drawn by the last DrawNavigation (0 when nothing was drawn).
uint32_t LastNavMeshLineCount();
uint32_t LastNavPathLineCount();

} // namespace debugoverlay
