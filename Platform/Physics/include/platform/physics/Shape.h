#pragma once

#include "platform/physics/Filtering.h"
#include "platform/physics/Geometry.h"

#include <cstdint>

namespace platform::physics {

class Material;
class RigidActor;

namespace ShapeFlag {
inline constexpr uint8_t Simulation = 1;     // takes part in contacts
inline constexpr uint8_t SceneQuery = 2;     // seen by scene queries
inline constexpr uint8_t Trigger = 4;        // no contacts (trigger events are not produced)
inline constexpr uint8_t Visualization = 8;
inline constexpr uint8_t Default = Simulation | SceneQuery | Visualization;
} // namespace ShapeFlag

// A geometry attached to one actor at a local pose. Made by
// RigidActor::createShape; freed by release() or with its actor.
class Shape
{
public:
    void* userData = nullptr;

    virtual void release() = 0;
    virtual RigidActor* actor() const = 0;

    virtual GeometryKind kind() const = 0;
    // The new geometry must be of the same kind.
    virtual void setGeometry(const Geometry& geometry) = 0;
    virtual Geometry geometry() const = 0;
    virtual void setLocalPose(const Transform& pose) = 0;
    virtual Transform localPose() const = 0;

    virtual void setSimulationFilterData(const FilterData& data) = 0;
    virtual FilterData simulationFilterData() const = 0;
    virtual void setQueryFilterData(const FilterData& data) = 0;
    virtual FilterData queryFilterData() const = 0;

    virtual void setFlag(uint8_t flag, bool on) = 0;
    virtual void setFlags(uint8_t flags) = 0;
    virtual uint8_t flags() const = 0;

    // Metres. Stored and reported; contact generation uses the layer's own
    // distance (see the layer notes).
    virtual void setContactOffset(float offset) = 0;
    virtual float contactOffset() const = 0;
    virtual void setRestOffset(float offset) = 0;
    virtual float restOffset() const = 0;

    virtual void setMaterial(Material& material) = 0;
    virtual Material* material() const = 0;

    // The text is copied.
    virtual void setName(const char* name) = 0;
    virtual const char* name() const = 0;

    virtual Bounds worldBounds() const = 0;

protected:
    virtual ~Shape() = default;
};

} // namespace platform::physics
