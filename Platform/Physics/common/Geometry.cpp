/*
 * Tests whether a shape is usable and measures its world box and its reach from an origin; it also
 * supplies the default pair filter and the blending of two coefficients. isValid belongs before
 * the measuring functions, which dereference mesh pointers and use sizes untested. Mesh vertices
 * pass through applyMeshScale first and the pose second. geometryReach is built on geometryBounds,
 * so a change to the box changes the reach as well.
 */
#include "platform/physics/Geometry.h"

#include "internal/Limits.h"
#include "internal/MeshData.h"
#include "platform/physics/Filtering.h"
#include "platform/physics/Material.h"

#include <algorithm>
#include <cmath>

namespace platform::physics {

namespace {

bool finitePositive(float v) { return std::isfinite(v) && v > 0.0f; }

// A size the solver can work with: positive, finite and within the layer's
// largest extent.
bool validSize(float v) { return finitePositive(v) && v <= detail::kMaxExtent; }

// Largest absolute coordinate, not a Euclidean distance: a box from (-3, 0, 0) to (1, 2, 2) gives
// 3.
float farthest(const Bounds& b)
{
    return std::max({std::fabs(b.minimum.x), std::fabs(b.minimum.y), std::fabs(b.minimum.z),
                     std::fabs(b.maximum.x), std::fabs(b.maximum.y), std::fabs(b.maximum.z)});
}

// The mesh's farthest point from its origin, scaled, stays within the
// largest extent.
bool validScale(const MeshScale& s, const Bounds& meshBounds)
{
    // Negative factors are refused along with zero, so scaling can't mirror a mesh and turn its
    // face winding inside out.
    if (!finitePositive(s.scale.x) || !finitePositive(s.scale.y) || !finitePositive(s.scale.z))
        return false;
    const float reach = farthest(meshBounds) * std::max({s.scale.x, s.scale.y, s.scale.z});
    return std::isfinite(reach) && reach <= detail::kMaxExtent;
}

Bounds pointsBounds(std::span<const Vec3> points, const MeshScale& scale, const Transform& pose)
{
    // Starts inverted so that the first point sets both corners; with no points the inverted
    // infinite box is returned.
    Bounds b{{INFINITY, INFINITY, INFINITY}, {-INFINITY, -INFINITY, -INFINITY}};
    for (const Vec3& v : points)
    {
        const Vec3 w = pose.transform(applyMeshScale(scale, v));
        b.minimum = {std::min(b.minimum.x, w.x), std::min(b.minimum.y, w.y), std::min(b.minimum.z, w.z)};
        b.maximum = {std::max(b.maximum.x, w.x), std::max(b.maximum.y, w.y), std::max(b.maximum.z, w.z)};
    }
    return b;
}

// Half extents of a rotated box, per world axis.
Vec3 rotatedExtents(const Quat& q, const Vec3& h)
{
    // Each half axis is rotated by itself and the absolute components are summed. Half extents (2,
    // 1, 1) turned 90 degrees about z become (1, 2, 1).
    const Vec3 ax = q.rotate({h.x, 0, 0});
    const Vec3 ay = q.rotate({0, h.y, 0});
    const Vec3 az = q.rotate({0, 0, h.z});
    return {std::fabs(ax.x) + std::fabs(ay.x) + std::fabs(az.x), std::fabs(ax.y) + std::fabs(ay.y) + std::fabs(az.y),
            std::fabs(ax.z) + std::fabs(ay.z) + std::fabs(az.z)};
}

} // namespace

// Scales along the axes of s.rotation, not the mesh's own: into that frame, multiply, and back.
// With scale (2, 1, 1) and a 90 degree turn about z, the point (0, 1, 0) becomes (0, 2, 0).
Vec3 applyMeshScale(const MeshScale& s, const Vec3& v)
{
    if (s.rotation == Quat{})
        return v.multiply(s.scale);
    return s.rotation.rotate(s.rotation.rotateInv(v).multiply(s.scale));
}

// The case numbers follow the order of the variant's alternatives, so reordering those means
// changing this switch. An index above 3 is reported as TriangleMesh.
GeometryKind geometryKind(const Geometry& geometry)
{
    switch (geometry.index())
    {
    case 0: return GeometryKind::Sphere;
    case 1: return GeometryKind::Capsule;
    case 2: return GeometryKind::Box;
    case 3: return GeometryKind::ConvexMesh;
    default: return GeometryKind::TriangleMesh;
    }
}

bool isValid(const Geometry& geometry)
{
    if (const auto* s = std::get_if<SphereGeometry>(&geometry))
        return validSize(s->radius);
    // A zero half height is allowed and leaves a sphere. Radius and half height are limited
    // separately, so together they may reach twice the largest extent.
    if (const auto* c = std::get_if<CapsuleGeometry>(&geometry))
        return validSize(c->radius) && std::isfinite(c->halfHeight) && c->halfHeight >= 0.0f &&
               c->halfHeight <= detail::kMaxExtent;
    if (const auto* b = std::get_if<BoxGeometry>(&geometry))
        return validSize(b->halfExtents.x) && validSize(b->halfExtents.y) && validSize(b->halfExtents.z);
    if (const auto* m = std::get_if<ConvexMeshGeometry>(&geometry))
        return m->mesh != nullptr && validScale(m->scale, m->mesh->localBounds());
    const auto& t = std::get<TriangleMeshGeometry>(geometry);
    return t.mesh != nullptr && validScale(t.scale, t.mesh->localBounds());
}

Bounds geometryBounds(const Geometry& geometry, const Transform& pose)
{
    if (const auto* s = std::get_if<SphereGeometry>(&geometry))
    {
        const Vec3 r{s->radius, s->radius, s->radius};
        return {pose.p - r, pose.p + r};
    }
    if (const auto* c = std::get_if<CapsuleGeometry>(&geometry))
    {
        // The capsule lies along its local x axis. The box of its inner segment is widened by the
        // radius: half height 2 and radius 1, unrotated, give extents (3, 1, 1).
        const Vec3 axis = pose.q.rotate({c->halfHeight, 0, 0});
        const Vec3 e{std::fabs(axis.x) + c->radius, std::fabs(axis.y) + c->radius, std::fabs(axis.z) + c->radius};
        return {pose.p - e, pose.p + e};
    }
    if (const auto* b = std::get_if<BoxGeometry>(&geometry))
    {
        const Vec3 e = rotatedExtents(pose.q, b->halfExtents);
        return {pose.p - e, pose.p + e};
    }
    if (const auto* m = std::get_if<ConvexMeshGeometry>(&geometry))
        return pointsBounds(m->mesh->vertices(), m->scale, pose);
    const auto& t = std::get<TriangleMeshGeometry>(geometry);
    return pointsBounds(t.mesh->vertices(), t.scale, pose);
}

// Distance from the origin to the farthest corner of the box, hence an upper estimate. A unit
// sphere at (3, 0, 0) reaches 4, but the corner (4, 1, 1) gives about 4.24.
float geometryReach(const Geometry& geometry, const Transform& localPose)
{
    const Bounds b = geometryBounds(geometry, localPose);
    const float x = std::max(std::fabs(b.minimum.x), std::fabs(b.maximum.x));
    const float y = std::max(std::fabs(b.minimum.y), std::fabs(b.maximum.y));
    const float z = std::max(std::fabs(b.minimum.z), std::fabs(b.maximum.z));
    // The world bounds are rounded on their own path (pose composed with the
    // local pose): a little more than the exact corner keeps them inside.
    return std::sqrt(x * x + y * y + z * z) * 1.0001f + 1.0e-5f;
}

FilterResult defaultFilterShader(FilterAttributes, FilterData, FilterAttributes, FilterData, PairFlags& outFlags,
                                 const void*, uint32_t)
{
    outFlags = PairFlag::Default;
    return FilterResult::Keep;
}

float combineCoefficients(float a, CombineMode modeA, float b, CombineMode modeB)
{
    // If the modes differ, the one with the larger enum value wins, so swapping the two sides
    // doesn't change the result. The order of the enumerators is therefore the precedence.
    switch (std::max(modeA, modeB))
    {
    case CombineMode::Average: return 0.5f * (a + b);
    case CombineMode::Min: return std::min(a, b);
    case CombineMode::Multiply: return a * b;
    case CombineMode::Max: return std::max(a, b);
    }
    return a;
}

} // namespace platform::physics
