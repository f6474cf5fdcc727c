#pragma once

#include "platform/physics/Actor.h"
#include "platform/physics/Geometry.h"
#include "platform/physics/Shape.h"

#include <span>

namespace platform::physics {

class Material;

// An actor with shapes and a pose.
class RigidActor : public Actor
{
public:
    // Moves the actor at once (no sweep); wakes it when asked.
    virtual void setGlobalPose(const Transform& pose, bool wake = true) = 0;
    virtual Transform globalPose() const = 0;

    // Null for invalid geometry, or a triangle mesh on a non-static actor.
    virtual Shape* createShape(const Geometry& geometry, Material& material, const Transform& localPose = {},
                               uint8_t shapeFlags = ShapeFlag::Default) = 0;
    virtual uint32_t shapeCount() const = 0;
    // Copies shapes [start, start + out.size()) to out; returns how many.
    virtual uint32_t getShapes(std::span<Shape*> out, uint32_t start = 0) const = 0;
    // A box holding worldBounds: the actor's position widened by the reach
    // of its shapes from it (kept as shapes come, go or change), so it costs
    // no more than reading the pose. Callers skip worldBounds for actors far
    // from what they look for.
    virtual Bounds reachBounds() const = 0;
};

// A rigid actor that never moves by simulation.
class RigidStatic : public RigidActor
{
};

} // namespace platform::physics
