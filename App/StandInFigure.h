#pragma once

// The sample skinned figure of the bundle ("models/figure.bof") standing on
// the sample ground plane ("models/ground.bof"), walking on the spot: its
// walk clip plays on a loop, it is lit by a white key light from the front
// left over a grey ambient through the 3D system's default shader, and it
// casts its shadow on the ground through cascade 0 of a shadow set. The
// overlay draws it over its clear colour, under the touch markers.
//
// It starts on the first frame the 3D system is up (the boot starts that
// only with a started graphics device); without it, or when a model does not
// load, nothing is drawn (the failure is logged once). Main thread only.

#include <cstdint>

namespace standin {

// The models in the bundle.
inline constexpr const char* kFigureModel = "models/figure.bof";
inline constexpr const char* kGroundModel = "models/ground.bof";
// The figure's walk: clip 1 of the sample model.
inline constexpr int32_t kFigureWalkClip = 1;

// The camera the figure is drawn with: eye, target (the figure stands at the
// origin), vertical field of view (radians), near and far planes.
inline constexpr float kFigureEye[3] = {2.2f, 1.6f, 3.6f};
inline constexpr float kFigureTarget[3] = {0.0f, 0.9f, 0.0f};
inline constexpr float kFigureFieldOfView = 0.8726646f; // 50 degrees
inline constexpr float kFigureNear = 0.1f;
inline constexpr float kFigureFar = 60.0f;

// Advances the walk by `seconds` and draws the ground, the shadow and the
// figure into the screen (width x height pixels), depth cleared first.
// Starts the scene on the first call that finds the 3D system up.
void DrawFigure(float seconds, int32_t width, int32_t height);
// Releases the scene (its GPU resources through the device's release step).
void StopFigure();
// The scene is loaded and drawing.
bool FigureShown();

} // namespace standin
