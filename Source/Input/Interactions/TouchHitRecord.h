#pragma once

// What the gesture dispatch found under a finger, handed to the factories
// that build an interaction for it: the gesture kind, the touched world point
// and the physics entity's records of the touched actor and shape.

#include "Camera/CameraGeometry.h"

#include <cstdint>

struct PhysicsActorRecord;

struct TouchHitRecord {
    // 0 tap, 1 hold.
    int32_t gestureKind = 0;
    // World position of the touched point (the grab point), w 1.
    Vector4 hitPoint{0.0f, 0.0f, 0.0f, 1.0f};
    // The touched actor's record (the actor's user data); null: none.
    PhysicsActorRecord* actorRecord = nullptr;
    // The touched shape's or locator's record; null: none.
    void* shapeRecord = nullptr;
};
