#pragma once

#include "platform/physics/Math.h"

#include <cstdint>
#include <span>

namespace platform::physics {

class OutputStream;

struct CookingParams
{
    bool buildAdjacency = true;  // triangle neighbours are always built; kept for callers that set it
};

// Turns raw points into the layer's checked cooked stream. Made by
// Physics::createCooking; freed by release().
class Cooking
{
public:
    virtual void release() = 0;
    // Triangles as 16-bit index triples. False (and nothing written) for an
    // index out of range, a count not a multiple of 3 or no triangles.
    virtual bool cookTriangleMesh(std::span<const Vec3> points, std::span<const uint16_t> indices,
                                  OutputStream& out) = 0;
    // The hull of the points; false when they span no volume.
    virtual bool cookConvexMesh(std::span<const Vec3> points, OutputStream& out) = 0;

protected:
    virtual ~Cooking() = default;
};

} // namespace platform::physics
