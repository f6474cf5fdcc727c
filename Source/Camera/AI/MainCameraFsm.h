#pragma once

// The main camera's state machine, "Main": fourteen states at fixed indices
// (the indices the game forces through CameraManager::SetMainState) and
// seventeen transitions. After start-up it frames the scene; it follows an
// interaction with the character or an object and a finger's pan; after the
// player lets go it holds still for as long as Pause allows, then frames
// again; it stands still while the character taps the screen; the other
// states are forced by the rest of the game.

#include <cstdint>

class Camera;
class CameraFsm;
class CameraGameView;

namespace MainCameraFsm {

enum State : uint32_t {
    kBegin = 0,
    kFrame = 1,
    kInteractionCharacter = 2,
    kInteractionObject = 3,
    kPan = 4,
    kPause = 5,
    kStaticRequest = 6,
    kStaticRoutine = 7,
    kCustomise = 8,
    kObjectFocus = 9,
    kObjectPlacement = 10,
    kPhotoBomb = 11,
    kNull = 12,
    kEnd = 13,
    kStateCount = 14
};

// The Pause state's timer duration at build time; its own update replaces
// it from its first frame on.
inline constexpr float kPauseBuildDuration = 60.0f;

// Builds the machine for the camera, Begin queued. The camera module's
// framer and pan controllers must exist: the rules keep them. The caller
// makes it the camera's machine, which then owns it. `game` (not owned, to
// outlive the machine) is handed to the states and rules that read the game.
CameraFsm* Create(Camera* camera, CameraGameView& game);

} // namespace MainCameraFsm
