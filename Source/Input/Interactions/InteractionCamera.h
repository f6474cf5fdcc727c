#pragma once

// What the interactions ask of the main camera. The camera library sits above
// the input library (its pan controller reads the touch list), so the camera
// side installs these answers when the game is put together; until then, or
// without a main camera, every answer is "nothing".

#include "Camera/CameraGeometry.h"

#include <cstdint>

class ExtendedTouchEvent;
class MarginBounds;
struct CameraFrameTargetRecord;
struct PhysicsActorRecord;

namespace InteractionCamera {

// The body part of the player character under a pixel: limb (0 left arm,
// 1 right arm, 2 head, 3 left leg, 4 right leg, 5 spine), the part within the
// limb, the head spot (-1, or 6, 7, 8 on the head), the world hit point.
struct TouchedLimb {
    int32_t limbIndex = -1;
    int32_t partIndex = -1;
    int32_t headSpot = -1;
    Vector4 hitPoint;
};

// The object picked under a pixel: the hit point (w 1) and the owning
// physics entity's records of the hit actor and shape.
struct ObjectPick {
    Vector4 hitPoint;
    PhysicsActorRecord* actorRecord = nullptr;
    void* shapeRecord = nullptr;
};

struct Hooks {
    // The world ray through a pixel (origin on the near plane, unit direction).
    bool (*screenToWorldRay)(float x, float y, Vector4* outOrigin, Vector4* outDirection) = nullptr;
    // The static ground point under a pixel.
    bool (*raycastFromScreen)(float x, float y, Vector4* outPoint) = nullptr;
    // The main camera's position.
    bool (*position)(Vector4* out) = nullptr;
    // Registers a record with the main camera's framer (as a primary record,
    // framing `data`), and takes it away again.
    bool (*addFrameTarget)(CameraFrameTargetRecord* record, MarginBounds* data) = nullptr;
    bool (*removeFrameTarget)(CameraFrameTargetRecord* record) = nullptr;
    // The player character's body part under a pixel.
    bool (*touchedLimb)(float x, float y, TouchedLimb* out) = nullptr;
    // The entity whose actor (with requireFlag 1: a touchable one) is
    // nearest under a pixel; null when none.
    void* (*pickObject)(float x, float y, int32_t requireFlag, ObjectPick* out) = nullptr;
    // The pixel of a world point (w 1) on the screen being drawn.
    bool (*worldToScreenPixels)(const Vector4& point, Vector4* outPixels) = nullptr;
    // The height of the screen being drawn, in pixels.
    float (*viewportHeight)() = nullptr;
    // The camera's own interaction for a finger (a pan for a hold that moved
    // far enough; the camera's tap handling): installed by the hook; true
    // when one was.
    bool (*createInteraction)(ExtendedTouchEvent* touch) = nullptr;
    // Registers a record with the main camera's framer (primary) framing
    // what is held: the object's framing bounds, or the player character's
    // when `object` is null. Registering again only refreshes the bounds.
    bool (*frameHeld)(CameraFrameTargetRecord* record, const void* object) = nullptr;
    // Registers a record with the main camera's framer (not primary) framing
    // a quarter of the view around a world point (a hotspot the held thing
    // is drawn to); again only moves the point. removeFrameTarget takes it
    // away.
    bool (*framePoint)(CameraFrameTargetRecord* record, const Vector4& point) = nullptr;
};

// Copied; null members answer false.
void Install(const Hooks& hooks);
bool ScreenToWorldRay(float x, float y, Vector4* outOrigin, Vector4* outDirection);
bool RaycastFromScreen(float x, float y, Vector4* outPoint);
bool GetPosition(Vector4* out);
bool AddFrameTarget(CameraFrameTargetRecord* record, MarginBounds* data);
bool RemoveFrameTarget(CameraFrameTargetRecord* record);
bool GetTouchedLimb(float x, float y, TouchedLimb* out);
void* PickObject(float x, float y, int32_t requireFlag, ObjectPick* out);
bool WorldToScreenPixels(const Vector4& point, Vector4* outPixels);
// 0 without a hook.
float GetViewportHeight();
bool CreateInteraction(ExtendedTouchEvent* touch);
bool FrameHeld(CameraFrameTargetRecord* record, const void* object);
bool FramePoint(CameraFrameTargetRecord* record, const Vector4& point);

} // namespace InteractionCamera
