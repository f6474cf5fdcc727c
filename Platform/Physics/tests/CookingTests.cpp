#include "PhysicsTestWorld.h"

#include "platform/physics/GeometryQueries.h"
#include "platform/physics/Mesh.h"

#include <cmath>
#include <functional>

namespace physicstest {
namespace {

TEST(CookingTest, CubeHullHasSixOutwardSquares)
{
    TestWorld w;
    std::vector<Vec3> points = cubePoints(1.0f);
    points.push_back({0.2f, 0.1f, -0.3f});  // inside: dropped
    ConvexMesh* hull = w.cookHull(points);
    ASSERT_NE(hull, nullptr);
    EXPECT_EQ(hull->vertices().size(), 8u);
    ASSERT_EQ(hull->polygons().size(), 6u);
    for (const HullPolygon& p : hull->polygons())
    {
        EXPECT_EQ(p.vertexCount, 4);
        EXPECT_NEAR(p.d, -1.0f, 1e-5f);
        EXPECT_NEAR(std::fabs(p.normal.x) + std::fabs(p.normal.y) + std::fabs(p.normal.z), 1.0f, 1e-5f);
        // Every vertex on the plane; counter-clockwise seen from outside.
        const auto idx = hull->indices();
        const Vec3 a = hull->vertices()[idx[p.indexBase]];
        const Vec3 b = hull->vertices()[idx[p.indexBase + 1]];
        const Vec3 c = hull->vertices()[idx[p.indexBase + 2]];
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(p.normal.dot(hull->vertices()[idx[p.indexBase + k]]) + p.d, 0.0f, 1e-5f);
        EXPECT_GT((b - a).cross(c - a).dot(p.normal), 0.0f);
    }
    EXPECT_EQ(hull->localBounds().maximum, (Vec3{1, 1, 1}));
}

TEST(CookingTest, FlatPointsMakeNoHull)
{
    TestWorld w;
    Cooking* cooking = w.physics->createCooking({});
    MemoryOutputStream out;
    const Vec3 flat[] = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {1, 0, 1}};
    EXPECT_FALSE(cooking->cookConvexMesh(flat, out));
    const uint16_t badIndices[] = {0, 1, 7};
    EXPECT_FALSE(cooking->cookTriangleMesh(flat, badIndices, out));
    cooking->release();
}

// A unit quad in the xz plane as two triangles sharing the diagonal 0-2.
const Vec3 kQuad[] = {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}};
const uint16_t kQuadIndices[] = {0, 2, 1, 0, 3, 2};

TEST(CookingTest, QuadTrianglesAreNeighboursAcrossTheDiagonal)
{
    TestWorld w;
    TriangleMesh* mesh = w.cookMesh(kQuad, kQuadIndices);
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->triangleCount(), 2u);
    // Triangle 0 edges: (0,2) shared, (2,1) border, (1,0) border.
    EXPECT_EQ(mesh->adjacent(0), (std::array<int32_t, 3>{1, -1, -1}));
    // Triangle 1 edges: (0,3) border, (3,2) border, (2,0) shared.
    EXPECT_EQ(mesh->adjacent(1), (std::array<int32_t, 3>{-1, -1, 0}));
}

TEST(CookingTest, CubeMeshEveryEdgeHasANeighbour)
{
    TestWorld w;
    ConvexMesh* hull = w.cookHull(cubePoints(1.0f));
    ASSERT_NE(hull, nullptr);
    // Fan-triangulate the hull's faces into a closed mesh.
    std::vector<uint16_t> tris;
    for (const HullPolygon& p : hull->polygons())
        for (int k = 1; k + 1 < p.vertexCount; ++k)
            tris.insert(tris.end(), {hull->indices()[p.indexBase], hull->indices()[p.indexBase + k],
                                     hull->indices()[p.indexBase + k + 1]});
    std::vector<Vec3> verts(hull->vertices().begin(), hull->vertices().end());
    TriangleMesh* mesh = w.cookMesh(verts, tris);
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->triangleCount(), 12u);
    for (uint32_t t = 0; t < 12; ++t)
        for (int32_t n : mesh->adjacent(t))
        {
            ASSERT_GE(n, 0);
            ASSERT_NE(n, static_cast<int32_t>(t));
            // The neighbour lists this triangle back.
            const auto back = mesh->adjacent(static_cast<uint32_t>(n));
            EXPECT_TRUE(back[0] == int32_t(t) || back[1] == int32_t(t) || back[2] == int32_t(t));
        }
}

TEST(CookingTest, GetTriangleAppliesScaleAndPose)
{
    TestWorld w;
    TriangleMesh* mesh = w.cookMesh(kQuad, kQuadIndices);
    ASSERT_NE(mesh, nullptr);
    const TriangleMeshGeometry g{mesh, {{2, 1, 3}, {}}};
    const Transform pose{Vec3{10, 0, 0}, Quat::fromAxisAngle({0, 1, 0}, 3.14159265f / 2)};
    Vec3 v[3];
    int32_t adj[3];
    ASSERT_TRUE(geometry::getTriangle(g, pose, 1, v, adj));
    // Triangle 1 = points 0, 3, 2 scaled to (0,0,0), (0,0,3), (2,0,3), then
    // turned 90° about y (x → −z, z → x) and moved 10 along x.
    const Vec3 expected[] = {{10, 0, 0}, {13, 0, 0}, {13, 0, -2}};
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_NEAR(v[i].x, expected[i].x, 1e-5f);
        EXPECT_NEAR(v[i].y, expected[i].y, 1e-5f);
        EXPECT_NEAR(v[i].z, expected[i].z, 1e-5f);
    }
    EXPECT_EQ(adj[2], 0);
    EXPECT_FALSE(geometry::getTriangle(g, pose, 2, v, adj));
}

struct Corruption
{
    const char* name;
    std::function<void(std::vector<uint8_t>&)> change;
};

TEST(CookingTest, CorruptStreamsAreRefused)
{
    TestWorld w;
    Cooking* cooking = w.physics->createCooking({});
    MemoryOutputStream meshOut, hullOut;
    ASSERT_TRUE(cooking->cookTriangleMesh(kQuad, kQuadIndices, meshOut));
    ASSERT_TRUE(cooking->cookConvexMesh(cubePoints(1.0f), hullOut));
    cooking->release();

    const Corruption cases[] = {
        {"intact", [](std::vector<uint8_t>&) {}},
        {"truncated", [](std::vector<uint8_t>& b) { b.resize(b.size() > 5 ? b.size() - 5 : 0); }},
        {"empty", [](std::vector<uint8_t>& b) { b.clear(); }},
        {"trailing byte", [](std::vector<uint8_t>& b) { b.push_back(0); }},
        {"bad magic", [](std::vector<uint8_t>& b) { b[0] ^= 0xff; }},
        {"bad version", [](std::vector<uint8_t>& b) { b[4] = 9; }},
        {"huge count", [](std::vector<uint8_t>& b) { b[11] = 0x7f; }},
        {"payload bit flip", [](std::vector<uint8_t>& b) { b[b.size() / 2] ^= 0x10; }},
    };
    for (const Corruption& c : cases)
    {
        SCOPED_TRACE(c.name);
        const bool intact = std::string(c.name) == "intact";
        std::vector<uint8_t> mesh = meshOut.data(), hull = hullOut.data();
        c.change(mesh);
        c.change(hull);
        MemoryInputStream meshIn(mesh), hullIn(hull);
        EXPECT_EQ(w.physics->createTriangleMesh(meshIn) != nullptr, intact);
        EXPECT_EQ(w.physics->createConvexMesh(hullIn) != nullptr, intact);
    }
}

} // namespace
} // namespace physicstest
