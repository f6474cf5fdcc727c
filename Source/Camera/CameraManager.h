#pragma once

// The camera module: the game's owner of its one camera. It builds the main
// camera when the world is created (from the environment's
// "CAM_DEFAULTVIEW" node and the level record), gives it its controllers and
// its state machine, keeps the registry (the managed cameras, the active and
// main cameras, the main camera's controllers, the level's frame target and
// the framing box of the current level), lets the rest of the game force
// camera states and focus objects, and tears everything down at shutdown.
// A module of free functions over module-level state. Main thread only.

#include "Camera/CameraFrameTarget.h"
#include "Camera/CameraGeometry.h"
#include "TavLinkedList.h"

#include <cstdint>

class Camera;
class CameraControllerBank;
class CameraControllerBoundsClamp;
class CameraControllerFramer;
class CameraControllerPan;
class CameraGameView;
class CameraViewCheck;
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
    // Made and deleted with the main camera; never consulted during play.
    CameraViewCheck* visibilityCheck = nullptr;
    CameraViewCheck* fieldOfViewCheck = nullptr;
};

// Builds the main camera and makes it the active one, started in its
// machine's Begin state: lens and position from the environment's
// "CAM_DEFAULTVIEW" node (its field of view in degrees, the level's clip
// planes), x from the level's "EntryPos", turned half a turn about y to look
// along -z; the level's frame target registered; the pan, framer, bounds
// clamp and bank controllers added inactive; the main state machine. A
// loaded environment without the node stops the process with a message
// naming the node and the environment; with no environment loaded at all
// (its model failed to load and the level is played without it) the camera
// opens on a fixed view 1.8 m up and 8 m back, 50 degrees wide. Called again without Deinitialise, the old main
// camera is torn down and the new one takes over its view. `game` is what
// the camera reads of the game (not owned; kept, and handed to the machine's
// states and rules, until Deinitialise). Returns 1.
int Initialise(CameraGameView& game);
// Stops and destroys the main camera, deletes the level's frame target and
// its link, unlinks every remaining frame-target link and every camera, and
// lets go of the game view. Safe when nothing was built.
void Deinitialise();
// Forces a state of the main machine by its index: the current state is
// left and the state entered on the next update. An index the machine does
// not have is logged and ignored; nothing without a main camera.
void SetMainState(int32_t index);
// Forces Object Focus on the object (nothing without the state or camera).
// The object is set after the forced change, so a focus requested while
// Object Focus is current replaces the old one instead of being cleared by
// its exit.
void FocusOnObject(DynamicObject* object);
// FocusOnObject on the first object with the label; nothing without one.
void FocusOnObjectById(const uint32_t* labelHash);
// The minigame zone the main camera's stage states frame (the active,
// non-marker zone nearest the camera's view plane); false without a main
// camera or such a zone.
bool GetViewedMinigameZone(Vector4* outCentre, float* outRadius);

// The main camera's eye (x, y, z, w) and the lower corner of the level's
// framing box; without a main camera a default view (eye (0, 1.6, 5)).
void GetEye(float outEye[4]);
void SetEye(const float eye[4]);
void GetFramingBoxLower(float outCorner[3]);
// The world z of the nearest floor (y = 0) the main camera shows when it
// frames from the lower corner of the level's framing box, looking straight
// along -z: the floor comes into view at lower.z - lower.y / tan(v / 2), v
// the vertical field of view. Something standing nearer the camera than
// that has its feet below the view. False without a main camera or a level
// box.
bool GetNearestFramedFloorZ(float* outZ);
// The framer's snap-to-target option: while on, the framer puts the camera
// on its pose at once (the start scenarios set it for one update).
void SetStateMachineFlag(bool on);
// The main camera's position and orientation (x, y, z, w), its viewport in
// pixels and the world ray through a pixel (origin, unit direction).
// Without a main camera: the default view at (0, 1.6, 5) looking along -z
// on a 1024 x 768 screen.
void GetViewTransform(float outPosition[3], float outOrientation[4]);
void SetViewTransform(const float position[3], const float orientation[4]);
void GetViewportSize(float* outWidth, float* outHeight);
// What placing something in the main camera's view needs: its position,
// heading (the yaw of its forward direction in the ground plane, radians,
// forward = (sin, 0, cos)) and horizontal field of view (radians). Without
// a main camera the default view above, 50 degrees wide.
void GetPlacementView(float outPosition[3], float* outHeading, float* outFieldOfView);
void ScreenToWorldRay(float x, float y, float outOrigin[3], float outDirection[3]);

Registry& GetRegistry();
// The managed cameras, through their camera links.
TavLinkedList<Camera>& GetCameraList();
Camera* GetActiveCamera();

// Updates the active camera with dt, or with 0 while the world is paused,
// then keeps it in front of the floor's edge (KeepFloorEdgeOutOfView with
// the level's fourth wall). Nothing without an active camera. Allocates
// nothing.
void Update(float dt);
// The level's framing box reaches as far back as the level's view would
// show the ground from the camera's own depth; a floor that ends before
// that depth (the courtyard's ends at its fourth wall, two metres in front
// of the level's view) shows its front edge, its side and the sky under it
// at the bottom of the screen from the back of the box. Where the bottom
// corners of the camera's view meet the ground (y = 0) nearer than
// floorFrontZ along z, the camera moves forward along z (x, y and its
// orientation kept) until the nearer of them lies on floorFrontZ, and its
// view-projection is rebuilt; true when it moved. A view whose bottom edge
// does not reach down to the ground, or a camera at or under the ground,
// is left alone.
bool KeepFloorEdgeOutOfView(Camera& camera, float floorFrontZ);
// The target of the newest registered frame-target link, or null.
CameraFrameTarget* GetNewestFrameTarget();
// Tells every managed camera's state machine that the object goes away.
void NotifyObjectRemoved(DynamicObject* object);
// The level's framing box for a camera between heights bottom and top from
// depth on: x limits from the level's focal points widened by the largest
// bank angles plus half the field of view, z from depth to
// depth + bottom / tan(vertical field of view / 2).
void GetFrameBounds(const Camera& camera, float bottom, float top, float depth, Aabb* out);
// The tilt factor of the frame targets a camera frames the level within. A
// level's views are laid out for screens up to 3:2; a wider screen's view is
// shallower (its vertical field of view is the field of view over the
// aspect), so from the level's camera height the floor would show only
// from further away and a Tumbo standing where it idles would lose its feet
// under the bottom edge. The camera tips down by half the height the view
// lost, keeping the bottom edge where a 3:2 screen's is: 0 up to 3:2,
// negative (down) beyond.
float GetScreenTiltFactor(const Camera& camera);
// GetFrameBounds into the target's box and GetScreenTiltFactor into its
// tilt factor.
void GetFrameTarget(const Camera& camera, float bottom, float top, float depth, CameraFrameTarget* out);

// Whether the record's pixel positions lie more than the pan threshold
// (CameraInteraction::s_panDistance, 10 pixels) apart.
bool HasMovedBeyondPanThreshold(const ExtendedTouchEvent& touch);
// The camera module's answer to a decided finger: a hold moved beyond the pan
// threshold gets a new camera interaction, which the caller installs in the
// touch manager; a tap goes to the active camera (nothing without one) and
// gets none; anything else none.
Interaction* CreateInteraction(ExtendedTouchEvent* touch);

} // namespace CameraManager
