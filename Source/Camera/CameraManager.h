#pragma once

// The camera module's registry: the managed cameras, the active and main
// cameras, the main camera's controllers, the level's frame target and the
// framing box of the current level. A module of free functions over
// module-level state; the camera manager's set-up fills it when the world
// is created and empties it at shutdown. Main thread only.

#include "Camera/CameraFrameTarget.h"
#include "Camera/CameraGeometry.h"
#include "TavLinkedList.h"

class Camera;
class CameraControllerBank;
class CameraControllerBoundsClamp;
class CameraControllerFramer;
class CameraControllerPan;
class DynamicObject;
class ExtendedTouchEvent;
class Interaction;

namespace CameraManager {

// What the module publishes (all null at program start).
struct Registry {
    // The camera that is updated and rendered.
    Camera* activeCamera = nullptr;
    // The camera named "Main Camera".
    Camera* mainCamera = nullptr;
    // The level's framing box and its link, registered first so the list is
    // not empty while the camera runs.
    CameraFrameTarget* managerFrameTarget = nullptr;
    CameraFrameTargetLink* managerFrameTargetLink = nullptr;
    // The main camera's controllers (owned by the camera).
    CameraControllerPan* panController = nullptr;
    CameraControllerFramer* framerController = nullptr;
    CameraControllerBoundsClamp* boundsClampController = nullptr;
    CameraControllerBank* bankController = nullptr;
};

Registry& GetRegistry();
// The managed cameras, through their camera links.
TavLinkedList<Camera>& GetCameraList();
Camera* GetActiveCamera();

// Updates the active camera with dt, or with 0 while the world is paused.
// Nothing without an active camera. Allocates nothing.
void Update(float dt);
// The target of the newest registered frame-target link, or null.
CameraFrameTarget* GetNewestFrameTarget();
// Tells every managed camera's state machine that the object goes away.
void NotifyObjectRemoved(DynamicObject* object);
// The level's framing box for a camera between heights bottom and top from
// depth on: x limits from the level's focal points widened by the largest
// bank angles plus half the field of view, z from depth to
// depth + bottom / tan(vertical field of view / 2).
void GetFrameBounds(const Camera& camera, float bottom, float top, float depth, Aabb* out);

// Whether the record's pixel positions lie more than the pan threshold
// (CameraInteraction::s_panDistance, 10 pixels) apart.
bool HasMovedBeyondPanThreshold(const ExtendedTouchEvent& touch);
// The camera module's answer to a decided finger: a hold moved beyond the pan
// threshold gets a new camera interaction, which the caller installs in the
// touch manager; a tap goes to the active camera (nothing without one) and
// gets none; anything else none.
Interaction* CreateInteraction(ExtendedTouchEvent* touch);

} // namespace CameraManager
