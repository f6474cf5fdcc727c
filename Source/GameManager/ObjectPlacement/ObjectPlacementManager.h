#pragma once

// Placement mode: the player moves one world object at a time, a new one
// from the inventory or one picked up from the world. The object hangs on a
// small kinematic carrier on a six-axis drive; each frame it turns towards
// its target heading, stays inside the level's play area, eases down to just
// above the ground, is lifted onto whatever it overlaps (and centred on a
// stackable object), kept above the character's hips, and pulses with a
// highlight that turns red while a fixed object may not be put down. A fixed
// object (its root body has no density) is placed as a movable copy and
// made fixed again when confirmed.
//
// One set of static state; main thread only. The world's physics steps run
// after Update in the same frame, so the poses written here take effect in
// them.

#include <cstdint>

class Camera;
struct Vector4;
class DynamicObject;
class DynamicObjectSpecification;

namespace ObjectPlacementManager {

inline constexpr float kRestHeight = 0.1f;      // of the object's bottom while placed
inline constexpr float kStackGap = 0.001f;      // left above an overlapped object
inline constexpr float kStackRadius = 0.25f;    // stackables closer than this are centred
inline constexpr float kTurnFraction = 0.4f;    // of the way to the heading per frame
inline constexpr float kMaxZ = 3.0f;            // of the object's centre
inline constexpr float kFixedDrop = 0.1f;       // a confirmed fixed object is re-made this much lower
inline constexpr int32_t kEventPlaced = 64;     // shop item id
inline constexpr int32_t kCameraPlacementState = 10;
inline constexpr int32_t kCameraPauseState = 5;

// The per-frame step; nothing without a selection.
void Update(float dt);
// Creates an object of that kind and starts placing it (a stackable one on
// the last stackable released, else in front of the camera). Null when the
// kind makes no object.
DynamicObject* PlaceNewObject(DynamicObjectSpecification* spec);
// By object spec name (the inventory's call).
DynamicObject* PlaceNewObject(const char* specName);
// Selects an object that may move; a fixed one is swapped for a movable
// copy. A movable copy left unsettled by this new selection is destroyed
// and its item returned.
void StartPlacement(DynamicObject* object);
// Moves the selection and its carrier by a world offset.
void DragBy(const float offset[3]);
bool CanPlaceSelected();
bool CanRotateSelected();
// Adds radians to the heading, kept in [-pi, pi).
void RotateSelected(float radians);
// Confirms: a fixed object is re-made fixed, event 64, a save. A fixed
// object that cannot be put down is removed and its item goes back to the
// inventory (and the change is saved).
void FinishPlacement();
// Discards the selection (the inventory decides about its item).
void CancelPlacement();
// An object leaves the world.
void OnObjectRemoved(DynamicObject* object);
void Render();
// The renderer's side, which the program implements: the pulse colour on the
// object's model ("HIGHLIGHT" of its "DS", "DSN" and "D" materials), and the
// model switched off.
class RenderTarget {
public:
    virtual ~RenderTarget() = default;
    virtual void SetHighlight(DynamicObject* object, const float colour[4]) = 0;
    virtual void Hide(DynamicObject* object) = 0;
};
// The renderer (not owned; it outlives its use); null: nothing is drawn.
void SetRenderTarget(RenderTarget* target);

bool IsActive();
bool HasSelected();
DynamicObject* GetSelected();
DynamicObject* GetLastStackable();
float GetYaw();
bool IsSettled();
// The selection's shop item id ("" without one) and object spec name.
const char* GetSelectedItemId();
const char* GetSelectedSpecName();
// The player touched the selection / placement began from the world.
void SetTouched(bool touched);
void SetStartedFromWorld(bool fromWorld);
bool WasStartedFromWorld();

// Pure steps, for the tests: the heading after a turn; the vertical
// correction of the ground snap for a bottom at `bottom` (0 when it is
// within the smallest step).
float WrapYaw(float yaw, float radians);
float GroundSnapStep(float bottom);
// The place button's pixels on a width x height screen for its anchor
// point, kept between 15% and 85% of the width and 15% and 90% of the
// height; false (out untouched) when the anchor is behind the camera, where
// it has no screen position and the button goes.
bool PlaceButtonPixels(const Camera* camera, const Vector4& anchor, float width, float height, int32_t outPixels[2]);
// A fixed object: its physics blueprint's root body has no density.
bool IsFixed(const DynamicObject* object);

// Back to idle without touching objects (tests, shut-down).
void Reset();

} // namespace ObjectPlacementManager
