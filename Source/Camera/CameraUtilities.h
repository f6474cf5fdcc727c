#pragma once

// Free operations that connect the screen with the world through a camera:
// screen pixels to world rays, world points to pixels, screen rays cast into
// the physics scene (ground points, objects, custom grab points), which body
// part of the player character a touch lands on, the character's world box,
// and whether the character is wholly in view. None keeps state.
//
// Screen coordinates are pixels, origin top left, y down. The unprojections
// use the camera's viewport size; the projection to pixels the device's
// screen size. The "main camera" forms read the camera module's active camera
// at call time and answer "no hit" / "not in view" without one. Main thread.

#include "Camera/CameraGeometry.h"
#include "Camera/CameraMath.h"

#include "Interactions/InteractionCamera.h"

#include <cstdint>
#include <map>
#include <memory>
#include <span>

class Camera;
class CameraGameView;
class Character;
class ScreenMarginBounds;

namespace platform::physics {
class RigidActor;
}

struct PhysicsActorRecord;

namespace CameraUtilities {

inline constexpr float kGroundCastLength = 100.0f;
inline constexpr uint32_t kGroundFilterWord = 0x20000;
inline constexpr float kObjectPickLength = 182.0f;
inline constexpr uint32_t kObjectPickFilterWord = 0x100000;
inline constexpr int32_t kObjectPickHits = 32;
inline constexpr float kGrabPointSearchLimit = 1000.0f;
inline constexpr float kCharacterSphereRadius = 1.0f;
inline constexpr float kPartBoundsWidening = 0.02f;
inline constexpr uint32_t kShapesPerPart = 5;
inline constexpr float kHeadCentreRadius = 0.09f;
inline constexpr float kHeadSideRadius = 0.1f;
inline constexpr float kHeadSideOffset = 0.12f;

// What the pickers fill; other members of the caller's record stay.
struct PickHit {
    Vector4 hitPosition;
    PhysicsActorRecord* actorRecord = nullptr;
    void* shapeData = nullptr;
};

// The camera the "main camera" operations use (the active camera); null
// before the camera module is set up.
Camera* GetMainCamera();

// The ray through pixel (x, y): origin on the near plane (w = 1), unit
// direction from the camera's position to it. A singular matrix gives a NaN
// origin and a zero direction. False (out untouched) without a camera.
bool ScreenToWorldRay(const Camera* camera, float x, float y, CameraRay* outRay);
// Origin at the depth screenPoint.z (0 near, 1 far), direction towards the
// far plane (zero at depth 1).
bool ScreenPointToWorldRay(const Camera* camera, const Vector4& screenPoint, CameraRay* outRay);
// Pixels of a world point (pass w = 1) on a width x height screen; false,
// with out untouched, for a point with clip w <= 0 (behind the camera) or
// without a camera.
bool WorldToScreenPixels(const Camera* camera, const Vector4& worldPoint, float width, float height,
                         Vector4* outPixels);
// As above on the device's screen.
bool WorldToScreenPixels(const Camera* camera, const Vector4& worldPoint, Vector4* outPixels);

// The first static shape whose query word 3 shares a bit with filterWord
// along the main camera's ray through the pixel, within kGroundCastLength:
// outPoint = (impact, 1). False with outPoint zero on a miss, without a
// camera or a scene.
bool RaycastFromScreenFiltered(float x, float y, Vector4* outPoint, uint32_t filterWord);
bool RaycastFromScreen(float x, float y, Vector4* outPoint);

// The owner entity of the nearest hit actor that carries a physics entity's
// actor record (with requireFlag 1, one whose flag bit is set) along the
// main camera's ray through screenPoint (pixels, depth), among the first 32
// hits within kObjectPickLength on shapes whose word 3 has 0x100000. Null,
// outHit untouched, when none qualifies.
void* PickObjectAtScreenPoint(const Vector4& screenPoint, PickHit* outHit, int32_t requireFlag);
// The custom grab point hit nearest along the main camera's ray;
// outHit (may be null) is a CustomGrabPointResult.
void* PickGrabPointAtScreenPoint(const Vector4& screenPoint, void* outHit);

// A behaviour body as the limb picker sees it: per limb, its parts' physics
// actors in part order (null for a part that is no articulation link).
struct LimbParts {
    std::span<platform::physics::RigidActor* const> parts;
};

// The world box of every collision shape (up to 5 per part) of every part;
// a body without limbs gives min = FLT_MAX, max = -FLT_MAX. w = 0.
void GetCharacterBounds(std::span<const LimbParts> limbs, Aabb* outBox);

struct TouchedLimb {
    int32_t limbIndex = -1;
    int32_t partIndex = -1;
    int32_t headSpot = -1;
    float distance = 3.4028235e38f;
    Vector4 hitPoint;
};
// The part the ray strikes most head-on (limbs 0 and 1 from part 2, the
// others from part 1; each shape's widened bounds as a sphere), after a coarse
// test against the sphere of radius 1 around `characterPosition`. On the head
// limb (2) with a face point, the spot: 8 within 0.09 of the point, 6 within
// 0.1 of 0.12 along its local +x, 7 along -x. True when a part was hit.
bool GetTouchedLimb(const CameraRay& ray, const Vector4& characterPosition, std::span<const LimbParts> limbs,
                    const Vector4* facePosition, const Quaternion* faceRotation, TouchedLimb* out);
// The same for pixel (x, y) through `camera` on `character` (its behaviour
// body's limbs; the head spots about the middle of the face, a point fixed on
// the head limb's last part).
// False without a camera or a behaviour body.
bool GetTouchedLimb(const Camera* camera, const Character& character, float x, float y, TouchedLimb* out);
// The same for pixel (x, y) through the main camera on the player character
// (the world's first character: its behaviour body's limbs and face point).
// False without a camera, a player character or a behaviour body.
bool GetTouchedLimb(float x, float y, TouchedLimb* out);
// GetCharacterBounds over the character's behaviour body; false, with the
// empty box, without one.
bool GetCharacterBounds(const Character& character, Aabb* outBox);
// The player character's bounds (GetCharacterBounds over its behaviour
// body); false, with the empty box, without one.
bool GetPlayerBounds(Aabb* outBox);
// The head spot of a hit point near the face point: 8, 6, 7 or -1.
int32_t ClassifyHeadSpot(const Vector4& hitPoint, const Vector4& facePosition, const Quaternion& faceRotation);

// Whether every corner of the box is inside the camera's frustum; false
// without a camera.
bool IsBoxFullyInView(const Camera* camera, const Aabb& box);
// The player character's bounds fully in view; false without a player
// character, its behaviour body or a camera.
bool IsTumboFullyInView(const Camera* camera);
// The player character's bounds wholly outside the camera's view; false
// without a player character, its behaviour body or a camera.
bool IsTumboOffScreen(const Camera* camera);

// What the interactions (InteractionCamera) ask of the main camera: its rays,
// ground casts and position, its framer's targets, the player character's
// body and the objects under a pixel, the camera's own interaction. `game`
// (not owned) answers which bounds a held character or object is framed by.
class InteractionView final : public InteractionCamera::View {
public:
    explicit InteractionView(CameraGameView& game);
    ~InteractionView() override;
    InteractionView(const InteractionView&) = delete;
    InteractionView& operator=(const InteractionView&) = delete;

    bool ScreenToWorldRay(float x, float y, Vector4* outOrigin, Vector4* outDirection) override;
    bool RaycastFromScreen(float x, float y, Vector4* outPoint) override;
    bool GetPosition(Vector4* out) override;
    bool AddFrameTarget(CameraFrameTargetRecord* record, MarginBounds* data) override;
    bool RemoveFrameTarget(CameraFrameTargetRecord* record) override;
    bool GetTouchedLimb(float x, float y, InteractionCamera::TouchedLimb* out) override;
    void* PickObject(float x, float y, int32_t requireFlag, InteractionCamera::ObjectPick* out) override;
    bool WorldToScreenPixels(const Vector4& point, Vector4* outPixels) override;
    float GetViewportHeight() override;
    bool CreateInteraction(ExtendedTouchEvent* touch) override;
    bool FrameHeld(CameraFrameTargetRecord* record, const void* object) override;
    bool FramePoint(CameraFrameTargetRecord* record, const Vector4& point) override;

private:
    CameraGameView& m_game;
    // The screen boxes points are framed with, one per record, made when a
    // record first frames a point and dropped when it is removed.
    std::map<const CameraFrameTargetRecord*, std::unique_ptr<ScreenMarginBounds>> m_pointBounds;
};

} // namespace CameraUtilities
