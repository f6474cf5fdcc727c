#pragma once

#include "platform/physics/Geometry.h"
#include "platform/physics/Queries.h"

#include <cstdint>

namespace platform::physics::geometry {

// A ray against one geometry at pose. Rays starting inside a convex miss it.
bool raycast(const Vec3& origin, const Vec3& unitDir, const Geometry& geometry, const Transform& pose,
             float maxDistance, uint16_t hitFlags, QueryHit& outHit);
// A sphere, capsule or box swept against one geometry. A start overlap is a
// hit at distance 0 with normal −unitDir.
bool sweep(const Vec3& unitDir, float distance, const Geometry& swept, const Transform& sweptPose,
           const Geometry& geometry, const Transform& pose, QueryHit& outHit, uint16_t hitFlags = HitFlag::Default);
// World vertices of triangle `faceIndex` of a mesh geometry at pose, scale
// applied, and its neighbours (-1 at a border). False for a bad index.
bool getTriangle(const TriangleMeshGeometry& geometry, const Transform& pose, uint32_t faceIndex, Vec3 outVertices[3],
                 int32_t outAdjacent[3]);

} // namespace platform::physics::geometry
