#pragma once

// Invisible grab spheres on named shapes of objects: a touch is tested
// against them before anything else picks an object. One process-wide list
// holds every object's grab points, in creation order; an object's points
// go when it is destroyed or deleted.
//
// Main thread.

#include "TavString.h"

#include <cstdint>

class DynamicObject;
struct PhysicsActorRecord;
struct PhysicsShapeRecord;
struct TavJSONValue;

// An object spec's "CUSTOMGRABPOINT_DATA".
struct CustomGrabPointData {
    static constexpr const char* kNotSet = "!!!NOT SET!!!";

    // Sphere centre in the shape's frame (metres, not scaled); w unused.
    float offset[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    // Metres; grab points are made only when it is above 0.
    float radius = 0.0f;
    TavStringT attachedPart;
    // True: the grab happens at the sphere's centre; false: where the touch
    // ray enters it.
    bool grabsCentre = true;

    // Reads the block (null: the defaults): "offset" when it is three
    // numbers (else zero), "radius", "attachedPart" (kNotSet when missing),
    // "grabsCentre".
    static CustomGrabPointData Load(const TavJSONValue* block);
};

struct CustomGrabPoint {
    DynamicObject* object = nullptr;
    PhysicsShapeRecord* shape = nullptr;
    float offset[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float radius = 0.0f;
    bool grabsCentre = true;
    CustomGrabPoint* next = nullptr;
    CustomGrabPoint* previous = nullptr;

    // Appends a grab point to the list.
    static CustomGrabPoint* New(DynamicObject& object, PhysicsShapeRecord& shape, const float offset[4],
                                float radius, bool grabsCentre);
};

// What a pick through a grab point found.
struct CustomGrabPointResult {
    PhysicsActorRecord* actor = nullptr;
    PhysicsShapeRecord* shape = nullptr;
    float position[4] = {0.0f, 0.0f, 0.0f, 1.0f};
};

namespace CustomGrabPointManager {
// The object whose grab sphere the ray (origin, direction) enters first at
// a ray parameter above 0 and below `limit`; ties keep the earlier point.
// Null when none, or when the winner's actor is out of the physics scene.
// `outResult` (may be null) gets the actor, the shape and the grab position.
DynamicObject* FindNearest(const float origin[4], const float direction[4], float limit,
                           CustomGrabPointResult* outResult);
// The object's first grab point on one of its actors: the sphere's centre in
// the world and its actor's world position. False (outputs untouched) when
// the object has none.
bool GetObjectGrabPoint(const DynamicObject* object, float outGrab[3], float outActor[3]);
// Unlinks and deletes every grab point of the object.
void RemoveForObject(const DynamicObject* object);
int32_t GetCount();
const CustomGrabPoint* GetHead();
} // namespace CustomGrabPointManager
