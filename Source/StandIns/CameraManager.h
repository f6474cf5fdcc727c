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
} // namespace CameraManager
