#pragma once

#include "platform/physics/Math.h"

#include <array>
#include <cstdint>
#include <span>

namespace platform::physics {

// One face of a convex hull: a plane (n·x + d = 0, n outward) and its
// vertices, listed counter-clockwise seen from outside, at
// indices()[indexBase .. indexBase + vertexCount).
struct HullPolygon
{
    Vec3 normal;
    float d = 0.0f;
    uint16_t vertexCount = 0;
    uint16_t indexBase = 0;
};

// Made by Physics::createConvexMesh from a cooked stream; freed by
// release() (kept alive while shapes use it).
class ConvexMesh
{
public:
    virtual void release() = 0;
    virtual std::span<const Vec3> vertices() const = 0;
    virtual std::span<const HullPolygon> polygons() const = 0;
    virtual std::span<const uint16_t> indices() const = 0;
    virtual Bounds localBounds() const = 0;

protected:
    virtual ~ConvexMesh() = default;
};

// Made by Physics::createTriangleMesh from a cooked stream; freed by
// release() (kept alive while shapes use it).
class TriangleMesh
{
public:
    virtual void release() = 0;
    virtual std::span<const Vec3> vertices() const = 0;
    virtual uint32_t triangleCount() const = 0;
    virtual std::array<uint32_t, 3> triangle(uint32_t index) const = 0;
    // Triangles across edges (v0,v1), (v1,v2), (v2,v0); -1 at a border.
    virtual std::array<int32_t, 3> adjacent(uint32_t index) const = 0;
    virtual Bounds localBounds() const = 0;

protected:
    virtual ~TriangleMesh() = default;
};

} // namespace platform::physics
