#pragma once

#include "platform/physics/Math.h"

#include <cstdint>
#include <variant>

namespace platform::physics {

class ConvexMesh;
class TriangleMesh;

// Numbers are stored in assets: keep them.
enum class GeometryKind : uint8_t
{
    Sphere = 0,
    Capsule = 2,
    Box = 3,
    ConvexMesh = 4,
    TriangleMesh = 5,
};

struct SphereGeometry
{
    float radius = 0.5f;
};

// A capsule along the shape's local x axis: a segment of length 2·halfHeight
// swept by a sphere of radius.
struct CapsuleGeometry
{
    float radius = 0.5f;
    float halfHeight = 0.5f;
};

struct BoxGeometry
{
    Vec3 halfExtents{0.5f, 0.5f, 0.5f};
};

// Scale applied along the axes of `rotation` (identity: the mesh's own axes).
struct MeshScale
{
    Vec3 scale{1.0f, 1.0f, 1.0f};
    Quat rotation;
};

// Meshes are borrowed: they must outlive every shape made from them.
struct ConvexMeshGeometry
{
    ConvexMesh* mesh = nullptr;
    MeshScale scale;
};

// Triangle meshes may only be used by static actors.
struct TriangleMeshGeometry
{
    TriangleMesh* mesh = nullptr;
    MeshScale scale;
};

using Geometry = std::variant<SphereGeometry, CapsuleGeometry, BoxGeometry, ConvexMeshGeometry, TriangleMeshGeometry>;

GeometryKind geometryKind(const Geometry& geometry);
// Finite, positive sizes no larger than 1e6 m (half extents, radii, half
// heights, a scaled mesh's reach from its origin) and a mesh present.
bool isValid(const Geometry& geometry);
// Exact world bounds of the geometry at pose (no margins).
Bounds geometryBounds(const Geometry& geometry, const Transform& pose);
// The radius about the frame's origin of a sphere holding the geometry's
// bounds at that local pose, rounded up so that it holds them in any world
// pose too.
float geometryReach(const Geometry& geometry, const Transform& localPose);

} // namespace platform::physics
