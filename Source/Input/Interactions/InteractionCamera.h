#pragma once

// What the interactions ask of the main camera. The camera library sits above
// the input library (its pan controller reads the touch list), so the camera
// side implements the view; the composition that owns the main camera hands
// it to the game's answers (InteractionGame::World::GetCamera), which every
// interaction is made with. The base View is a game without a main camera:
// every answer is "nothing".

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

class View {
public:
    virtual ~View() = default;

    // The world ray through a pixel (origin on the near plane, unit direction).
    virtual bool ScreenToWorldRay(float, float, Vector4*, Vector4*) { return false; }
    // The static ground point under a pixel.
    virtual bool RaycastFromScreen(float, float, Vector4*) { return false; }
    // The main camera's position.
    virtual bool GetPosition(Vector4*) { return false; }
    // Registers a record with the main camera's framer (as a primary record,
    // framing `data`), and takes it away again.
    virtual bool AddFrameTarget(CameraFrameTargetRecord*, MarginBounds*) { return false; }
    virtual bool RemoveFrameTarget(CameraFrameTargetRecord*) { return false; }
    // The player character's body part under a pixel (out never null).
    virtual bool GetTouchedLimb(float, float, TouchedLimb*) { return false; }
    // The entity whose actor (with requireFlag 1: a touchable one) is
    // nearest under a pixel; null when none (out never null).
    virtual void* PickObject(float, float, int32_t, ObjectPick*) { return nullptr; }
    // The pixel of a world point (w 1) on the screen being drawn.
    virtual bool WorldToScreenPixels(const Vector4&, Vector4*) { return false; }
    // The height of the screen being drawn, in pixels; 0 without one.
    virtual float GetViewportHeight() { return 0.0f; }
    // The camera's own interaction for a finger (a pan for a hold that moved
    // far enough; the camera's tap handling): installed by the view; true
    // when one was.
    virtual bool CreateInteraction(ExtendedTouchEvent*) { return false; }
    // Registers a record (never null) with the main camera's framer
    // (primary) framing what is held: the object's framing bounds, or the
    // player character's when `object` is null. Registering again only
    // refreshes the bounds.
    virtual bool FrameHeld(CameraFrameTargetRecord*, const void*) { return false; }
    // Registers a record (never null) with the main camera's framer (not
    // primary) framing a quarter of the view around a world point (a hotspot
    // the held thing is drawn to); again only moves the point.
    // RemoveFrameTarget takes it away.
    virtual bool FramePoint(CameraFrameTargetRecord*, const Vector4&) { return false; }
};

} // namespace InteractionCamera
