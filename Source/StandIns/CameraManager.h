#pragma once

// Stand-in for CameraManager until the system is built: each call records itself
// (StandInRecord.h) and answers a settable value. The change that builds the
// system deletes this file.

#include <cstdint>

namespace CameraManager {
void Initialise();
void Deinitialise();
void Update(float dt);
// The main camera's state machine goes to a state.
void SetMainState(int32_t state);
// The main camera's eye (x, y, z, w) and the lower corner of its framing box.
void GetEye(float outEye[4]);
void SetEye(const float eye[4]);
void GetFramingBoxLower(float outCorner[3]);
// A flag of the main camera's state machine for the next updates (the
// fast-forward sets it for one update).
void SetStateMachineFlag(bool on);
// The main camera's view: its position and orientation (x, y, z, w), the
// viewport size in pixels, and the world ray through a screen point (origin
// and unit direction). Tests set the view; the ray is the view's forward
// direction (+z of the camera frame) tilted by the point's offset from the
// screen's middle; by default the camera stands at (0, 1.6, 5) looking down -z.
void GetViewTransform(float outPosition[3], float outOrientation[4]);
void SetViewTransform(const float position[3], const float orientation[4]);
void GetViewportSize(float* outWidth, float* outHeight);
void ScreenToWorldRay(float x, float y, float outOrigin[3], float outDirection[3]);
} // namespace CameraManager
