#pragma once

// Private to PlatformPhysics: its own sources, tests and testing target only.
#ifndef TAV_INTERNALS_PlatformPhysics
#error "an internal header of PlatformPhysics: include its public headers instead"
#endif

#include "platform/physics/Cooking.h"
#include "platform/physics/Geometry.h"
#include "platform/physics/Mesh.h"

#include <memory>
#include <vector>

namespace platform::physics {

class InputStream;

// A backend's own data kept with a mesh (collision shapes, trees).
struct MeshBackendData
{
    virtual ~MeshBackendData() = default;
};

// Meshes are owned by the physics that made them; release() only marks
// them, the memory goes with the physics (shapes may still use them).
class TriangleMeshData final : public TriangleMesh
{
public:
    std::vector<Vec3> points;
    std::vector<uint16_t> indices;   // 3 per triangle
    std::vector<int32_t> neighbours;  // 3 per triangle
    Bounds bounds;
    bool released = false;
    std::unique_ptr<MeshBackendData> backend;

    void release() override { released = true; }
    std::span<const Vec3> vertices() const override { return points; }
    uint32_t triangleCount() const override { return static_cast<uint32_t>(indices.size() / 3); }
    std::array<uint32_t, 3> triangle(uint32_t index) const override;
    std::array<int32_t, 3> adjacent(uint32_t index) const override;
    Bounds localBounds() const override { return bounds; }
};

class ConvexMeshData final : public ConvexMesh
{
public:
    std::vector<Vec3> points;
    std::vector<HullPolygon> faces;
    std::vector<uint16_t> faceIndices;
    Bounds bounds;
    bool released = false;
    std::unique_ptr<MeshBackendData> backend;

    void release() override { released = true; }
    std::span<const Vec3> vertices() const override { return points; }
    std::span<const HullPolygon> polygons() const override { return faces; }
    std::span<const uint16_t> indices() const override { return faceIndices; }
    Bounds localBounds() const override { return bounds; }
};

// Neighbours across each edge of each triangle; -1 where an edge has no
// single partner.
std::vector<int32_t> buildAdjacency(std::span<const uint16_t> indices);

// The cooked stream: magic, version, counts, arrays, checksum. Readers check
// every count and index and refuse anything else (null).
bool writeTriangleMesh(const TriangleMeshData& mesh, OutputStream& out);
std::unique_ptr<TriangleMeshData> readTriangleMesh(InputStream& in);
bool writeConvexMesh(const ConvexMeshData& mesh, OutputStream& out);
std::unique_ptr<ConvexMeshData> readConvexMesh(InputStream& in);

// The hull of points (null when flat or degenerate).
std::unique_ptr<ConvexMeshData> computeHull(std::span<const Vec3> points);

// Scale along the axes of the scale's rotation.
Vec3 applyMeshScale(const MeshScale& scale, const Vec3& v);

class CookingImpl final : public Cooking
{
public:
    void release() override { delete this; }
    bool cookTriangleMesh(std::span<const Vec3> points, std::span<const uint16_t> indices,
                          OutputStream& out) override;
    bool cookConvexMesh(std::span<const Vec3> points, OutputStream& out) override;
};

} // namespace platform::physics
