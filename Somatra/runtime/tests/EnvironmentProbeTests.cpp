// The environment probe on real physics scenes: which shape a sweep finds,
// and how each kind of shape is described.

#include "SR/ContactFeedback.h"
#include "SR/EnvironmentProbe.h"
#include "SR/RigPhysicsAccessPhysX3.h"

#include "RuntimeFixture.h"

#include "PhysX3/PhysicsScenePhysX3.h"

#include "platform/physics/Cooking.h"
#include "platform/physics/Material.h"
#include "platform/physics/Mesh.h"
#include "platform/physics/Physics.h"
#include "platform/physics/RigidDynamic.h"
#include "platform/physics/Scene.h"
#include "platform/physics/Shape.h"
#include "platform/physics/Streams.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

namespace pp = platform::physics;

int gRecord = 1; // any non-null registration record

QMP::Vector3 v3(float x, float y, float z)
{
    return {x, y, z, 0.0f};
}

// Drops the fourth component so that hit fields can be used with the Vec3 arithmetic (dot, cross,
// length) in the checks.
pp::Vec3 pv(const QMP::Vector3& v)
{
    return {v.x, v.y, v.z};
}

// Each test gets its own Bullet-backed scene, reached through the wrapper type that
// probeEnvironment takes. The tests add shapes, run a probe without stepping the simulation, and
// then read the hit record.
class EnvironmentProbeTest : public testing::Test
{
protected:
    // The grabbable set has to exist before addStatic registers a shape in it. The rig physics
    // access is handed over as a raw pointer to a fixture member, so TearDown must take it back.
    void SetUp() override
    {
        physics = pp::createBulletPhysics({}, nullptr);
        ASSERT_NE(physics, nullptr);
        scene = physics->createScene({});
        material = physics->createMaterial(0.5f, 0.5f, 0.0f);
        wrapper = std::make_unique<KR::PhysicsScenePhysX3>(*scene);
        SR::createGrabbableActorSet();
        SR::setRigPhysicsAccess(&access);
    }
    // Undoes SetUp in reverse order. The global pointer is cleared while `access` still lives, and
    // the wrapper, which was built on the scene, goes before the physics object is released.
    void TearDown() override
    {
        SR::setRigPhysicsAccess(nullptr);
        SR::destroyGrabbableActorSet();
        wrapper.reset();
        physics->release();
    }

    // With `registered` false the shape is in the scene but has no grabbable record, which lets a
    // test separate "not there" from "there but not registered".
    pp::Shape* addStatic(const pp::Geometry& geometry, const pp::Transform& pose, bool registered = true)
    {
        pp::RigidActor* actor = physics->createRigidStatic(pose);
        pp::Shape* shape = actor->createShape(geometry, *material);
        scene->addActor(*actor);
        if (registered)
            SR::registerGrabbableShape(shape, &gRecord);
        return shape;
    }
    // Cooks the points into a memory stream and builds the mesh from those bytes. The cooker may
    // reorder vertices, so tests must look indices up in the mesh rather than reuse the input
    // order.
    pp::ConvexMesh* hull(const std::vector<pp::Vec3>& points)
    {
        pp::Cooking* cooking = physics->createCooking({});
        pp::MemoryOutputStream out;
        // EXPECT rather than ASSERT: the ASSERT macros return without a value, which does not
        // compile in a function that returns a pointer.
        EXPECT_TRUE(cooking->cookConvexMesh(points, out));
        cooking->release();
        pp::MemoryInputStream in(out.data());
        return physics->createConvexMesh(in);
    }
    // Takes three indices per triangle. Their winding sets which way the face normal points.
    pp::TriangleMesh* triangles(const std::vector<pp::Vec3>& points, const std::vector<uint16_t>& indices)
    {
        pp::Cooking* cooking = physics->createCooking({});
        pp::MemoryOutputStream out;
        EXPECT_TRUE(cooking->cookTriangleMesh(points, indices, out));
        cooking->release();
        pp::MemoryInputStream in(out.data());
        return physics->createTriangleMesh(in);
    }
    // A downward probe from `start` over `length`.
    static SR::EnvironmentProbe down(const QMP::Vector3& start, float length, float radius = 0.1f)
    {
        SR::EnvironmentProbe probe;
        probe.m_start = start;
        // Only the first segment is set; the second keeps its constructed value, so this probe has
        // one leg.
        probe.m_segment0 = v3(0, -length, 0);
        probe.m_radius = radius;
        probe.m_tag = 77;
        return probe;
    }
    // With `singleShape` 0 the scene is searched; a test that passes 1 must also set the probe's
    // m_shape to the shape it wants tested.
    bool run(SR::EnvironmentProbeHit& hit, const SR::EnvironmentProbe& probe, uint32_t singleShape = 0)
    {
        return SR::probeEnvironment(hit, probe, wrapper.get(), 0, 0, singleShape, 1.0f);
    }

    pp::Physics* physics = nullptr;
    pp::Scene* scene = nullptr;
    pp::Material* material = nullptr;
    std::unique_ptr<KR::PhysicsScenePhysX3> wrapper;
    SR::RigPhysicsAccessPhysX3 access;
};

// Neither segment is set, so there is nothing to sweep. The call still writes the type and the tag
// but leaves the other fields alone, so after a miss a caller must go by the type and not by old
// geometry.
TEST_F(EnvironmentProbeTest, ZeroLengthProbeFindsNothingAndKeepsTheResult)
{
    addStatic(pp::BoxGeometry{{1, 1, 1}}, pp::Transform{});
    SR::EnvironmentProbe probe;
    probe.m_start = v3(0, 0, 0); // inside the box: any query would hit
    probe.m_radius = 0.1f;
    probe.m_tag = 5;
    SR::EnvironmentProbeHit hit;
    // Stale values planted on purpose: the type must be overwritten with kNone, while m_a must
    // still read 9 afterwards.
    hit.m_type = SR::EnvironmentProbeHit::kBox;
    hit.m_a = v3(9, 9, 9);
    EXPECT_FALSE(run(hit, probe));
    EXPECT_EQ(hit.m_type, SR::EnvironmentProbeHit::kNone);
    EXPECT_EQ(hit.m_tag, 5u);
    EXPECT_EQ(hit.m_a.x, 9.0f);
}

TEST_F(EnvironmentProbeTest, BoxIsDescribedByAxesCentreAndHalfExtents)
{
    const pp::Quat turn = pp::Quat::fromAxisAngle({0, 1, 0}, 0.5f);
    // Centre at y = -0.5 with half height 0.5 puts the top face at y = 0, which is where the
    // contact is expected.
    pp::Shape* box = addStatic(pp::BoxGeometry{{1, 0.5f, 2}}, pp::Transform{{0, -0.5f, 0}, turn});
    SR::EnvironmentProbeHit hit;
    ASSERT_TRUE(run(hit, down(v3(0.2f, 2, 0.1f), 5)));
    EXPECT_EQ(hit.m_type, SR::EnvironmentProbeHit::kBox);
    EXPECT_EQ(hit.m_shape, box);
    EXPECT_EQ(hit.m_tag, 77u);
    EXPECT_NEAR(hit.m_contactPoint.y, 0.0f, 1e-3f);
    const pp::Vec3 x = turn.rotate({1, 0, 0});
    EXPECT_NEAR(hit.m_a.x, x.x, 1e-5f);
    EXPECT_NEAR(hit.m_a.z, x.z, 1e-5f);
    // The turn is about Y, so the box's second axis stays (0, 1, 0) while its first becomes about
    // (0.878, 0, -0.479).
    EXPECT_NEAR(hit.m_b.y, 1.0f, 1e-5f);
    EXPECT_NEAR(hit.m_d.y, -0.5f, 1e-6f);
    EXPECT_EQ(hit.m_e.x, 1.0f);
    EXPECT_EQ(hit.m_e.y, 0.5f);
    EXPECT_EQ(hit.m_e.z, 2.0f);
}

TEST_F(EnvironmentProbeTest, SweepStartingInContactFallsBackToARayFromTheSameOrigin)
{
    addStatic(pp::BoxGeometry{{2, 0.5f, 2}}, pp::Transform{{0, -0.5f, 0}});
    // The sphere (radius 0.5) already overlaps the top at y = 0; the ray of
    // length + radius from its centre meets the top 0.3 below.
    SR::EnvironmentProbeHit hit;
    // A ray of the bare length 0.2 would stop at y = 0.1, short of the top. Adding the radius 0.5
    // carries it to y = -0.4, so it crosses y = 0.
    ASSERT_TRUE(run(hit, down(v3(0, 0.3f, 0), 0.2f, 0.5f)));
    EXPECT_EQ(hit.m_type, SR::EnvironmentProbeHit::kBox);
    EXPECT_NEAR(hit.m_contactPoint.y, 0.0f, 1e-4f);
    EXPECT_NEAR(hit.m_contactPoint.x, 0.0f, 1e-4f);
}

// The box spans x from 2.5 to 3.5, and the first leg passes over it at y = 1. The second leg drops
// from (3, 1, 0) and lands on the top. Swept from m_start instead, it would fall at x = 0 and
// miss.
TEST_F(EnvironmentProbeTest, SecondSegmentIsSweptFromTheEndOfTheFirst)
{
    pp::Shape* box = addStatic(pp::BoxGeometry{{0.5f, 0.5f, 0.5f}}, pp::Transform{{3, -0.5f, 0}});
    SR::EnvironmentProbe probe;
    probe.m_start = v3(0, 1, 0);
    probe.m_segment0 = v3(3, 0, 0); // passes above the box
    probe.m_segment1 = v3(0, -3, 0);
    probe.m_radius = 0.1f;
    SR::EnvironmentProbeHit hit;
    ASSERT_TRUE(run(hit, probe));
    EXPECT_EQ(hit.m_shape, box);
    EXPECT_NEAR(hit.m_contactPoint.x, 3.0f, 1e-3f);
    EXPECT_NEAR(hit.m_contactPoint.y, 0.0f, 1e-3f);
}

TEST_F(EnvironmentProbeTest, SceneModeSeesOnlyRegisteredStaticShapes)
{
    // From the top: a moving registered box, an unregistered static box,
    // then the registered static floor.
    pp::RigidDynamic* moving = physics->createRigidDynamic(pp::Transform{{0, 3, 0}});
    pp::Shape* movingShape = moving->createShape(pp::BoxGeometry{{1, 0.2f, 1}}, *material);
    scene->addActor(*moving);
    // The moving box is registered, so being dynamic is the one thing that can exclude it;
    // likewise the static box below lacks nothing but a registration.
    SR::registerGrabbableShape(movingShape, &gRecord);
    addStatic(pp::BoxGeometry{{1, 0.2f, 1}}, pp::Transform{{0, 1.5f, 0}}, false);
    pp::Shape* floor = addStatic(pp::BoxGeometry{{1, 0.5f, 1}}, pp::Transform{{0, -0.5f, 0}});
    SR::EnvironmentProbeHit hit;
    // The sweep goes from y = 5 to y = -5 and meets the moving box (top at 3.2) and the
    // unregistered one (top at 1.7) before the floor at 0. A filter that failed to skip either
    // would report a higher contact.
    ASSERT_TRUE(run(hit, down(v3(0, 5, 0), 10)));
    EXPECT_EQ(hit.m_shape, floor);
    EXPECT_NEAR(hit.m_contactPoint.y, 0.0f, 1e-3f);
}

TEST_F(EnvironmentProbeTest, TriangleEdgesWithoutNeighbourGiveTheInPlaneOutwardNormal)
{
    // Two triangles in the y = 0 plane sharing the diagonal (0,0,0)-(1,0,-1).
    pp::TriangleMesh* mesh = triangles({{0, 0, 0}, {1, 0, 0}, {1, 0, -1}, {0, 0, -1}}, {0, 1, 2, 0, 2, 3});
    addStatic(pp::TriangleMeshGeometry{mesh, {}}, pp::Transform{});
    SR::EnvironmentProbeHit hit;
    // At x = 0.8, z = -0.2 the sum x + z is 0.6, on the first triangle's side of the diagonal. The
    // borders are 0.2 away, well beyond the radius 0.05, so the sphere meets the face and not an
    // edge.
    ASSERT_TRUE(run(hit, down(v3(0.8f, 1, -0.2f), 3, 0.05f))); // over the first triangle
    ASSERT_EQ(hit.m_type, SR::EnvironmentProbeHit::kTriangle);
    EXPECT_NEAR(hit.m_a.y, 1.0f, 1e-5f);
    const pp::Vec3 v0 = pv(hit.m_b), v1 = pv(hit.m_c), v2 = pv(hit.m_d);
    // Edge i runs from vertex i to vertex i + 1, wrapping round, and its normal is in m_e, m_f or
    // m_g. The vertices are read from the hit so that the test does not depend on which corner
    // comes first.
    const QMP::Vector3* edges[3] = {&hit.m_e, &hit.m_f, &hit.m_g};
    const pp::Vec3 verts[3] = {v0, v1, v2};
    const pp::Vec3 centre = (v0 + v1 + v2) * (1.0f / 3.0f);
    int borders = 0;
    for (int i = 0; i < 3; ++i)
    {
        const pp::Vec3 a = verts[i], b = verts[(i + 1) % 3];
        // x + z is 0, 1 and 0 for the triangle's three corners, so just the edge between the two
        // zero corners counts as shared.
        const bool shared = (a.x + a.z == 0.0f && b.x + b.z == 0.0f); // the diagonal x = -z
        const pp::Vec3 n = pv(*edges[i]);
        if (shared)
        {
            EXPECT_NEAR(n.y, 1.0f, 1e-5f) << "edge " << i; // the neighbour's face normal
            continue;
        }
        ++borders;
        EXPECT_NEAR(n.length(), 1.0f, 1e-5f);
        EXPECT_NEAR(n.y, 0.0f, 1e-6f);
        EXPECT_NEAR(n.dot(b - a), 0.0f, 1e-5f);
        // The centroid serves as a point known to be inside. For the edge (0,0,0)-(1,0,0) the
        // midpoint less the centroid is (-1/6, 0, 1/3), so the outward normal (0, 0, 1) gives 1/3.
        EXPECT_GT(n.dot((a + b) * 0.5f - centre), 0.0f) << "edge " << i << " points inwards";
    }
    // Makes sure that both branches of the loop ran: two border edges and one shared edge.
    EXPECT_EQ(borders, 2);
}

// The three faces that meet at a hull corner, as unit normals, with the lengths of the three edges
// that leave the corner.
struct CornerFaces
{
    pp::Vec3 n[3];
    float edges[3];
};

// In a kConvexCorner hit m_a is the corner itself, m_b to m_d are the face normals, and the edge
// lengths are packed into the components of m_e.
CornerFaces facesOf(const SR::EnvironmentProbeHit& hit)
{
    return {{pv(hit.m_b), pv(hit.m_c), pv(hit.m_d)}, {hit.m_e.x, hit.m_e.y, hit.m_e.z}};
}

TEST_F(EnvironmentProbeTest, CubeCornerHasThreePerpendicularFacesAndSideLengthEdges)
{
    std::vector<pp::Vec3> cube;
    // The bits of i choose the signs of x, y and z: i = 5 has bits 0 and 2 set and gives (1, -1,
    // 1).
    for (int i = 0; i < 8; ++i)
        cube.push_back({(i & 1) ? 1.0f : -1.0f, (i & 2) ? 1.0f : -1.0f, (i & 4) ? 1.0f : -1.0f});
    pp::ConvexMesh* mesh = hull(cube);
    const pp::Quat turn = pp::Quat::fromAxisAngle({0, 1, 0}, 0.3f);
    pp::Shape* shape = addStatic(pp::ConvexMeshGeometry{mesh, {}}, pp::Transform{{0, -1, 0}, turn});
    // A point on the top face close to local corner (1, 1, 1), moved to the world by the shape's
    // own pose. The probe aims there, so that corner is the nearest one and must be reported.
    const pp::Vec3 nearCorner = pp::Transform{{0, -1, 0}, turn}.transform({0.9f, 1.0f, 0.8f});
    SR::EnvironmentProbeHit hit;
    ASSERT_TRUE(run(hit, down(v3(nearCorner.x, 2, nearCorner.z), 5, 0.05f)));
    ASSERT_EQ(hit.m_type, SR::EnvironmentProbeHit::kConvexCorner);
    EXPECT_EQ(hit.m_shape, shape);
    const pp::Vec3 corner = pp::Transform{{0, -1, 0}, turn}.transform({1, 1, 1});
    EXPECT_NEAR(hit.m_a.x, corner.x, 1e-4f);
    EXPECT_NEAR(hit.m_a.y, corner.y, 1e-4f);
    EXPECT_NEAR(hit.m_a.z, corner.z, 1e-4f);
    const CornerFaces f = facesOf(hit);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_NEAR(f.n[i].length(), 1.0f, 1e-4f);
        EXPECT_NEAR(f.n[i].dot(f.n[(i + 1) % 3]), 0.0f, 1e-4f);
        EXPECT_NEAR(f.edges[i], 2.0f, 1e-4f);
    }
    // The triple product is +1 for perpendicular unit normals in right-handed order and -1 in the
    // opposite order, so this checks the order of the faces as well as their directions.
    EXPECT_GT(f.n[0].dot(f.n[1].cross(f.n[2])), 0.9f);
}

TEST_F(EnvironmentProbeTest, ApexWithFourFacesKeepsTheFaceThatWasHitAsFaceZero)
{
    // A square pyramid: the apex lies on four faces, so the fourth one in
    // polygon order must displace face 0 when it is the face the probe met.
    pp::ConvexMesh* mesh = hull({{-1, 0, -1}, {1, 0, -1}, {1, 0, 1}, {-1, 0, 1}, {0, 1, 0}});
    addStatic(pp::ConvexMeshGeometry{mesh, {}}, pp::Transform{});
    const auto polygons = mesh->polygons();
    const auto indices = mesh->indices();
    const auto vertices = mesh->vertices();
    uint32_t apex = 0;
    // The base lies at y = 0 and the apex at y = 1, so height identifies the apex whatever order
    // the cooker chose.
    for (uint32_t i = 0; i < vertices.size(); ++i)
        if (vertices[i].y > 0.5f)
            apex = i;
    std::vector<pp::Vec3> apexFaces;
    // Collects normals in polygon order, because the case under test depends on which apex face
    // comes fourth. The base does not contain the apex, which leaves four faces.
    for (const pp::HullPolygon& p : polygons)
        for (uint32_t k = 0; k < p.vertexCount; ++k)
            if (indices[p.indexBase + k] == apex)
                apexFaces.push_back(p.normal);
    ASSERT_EQ(apexFaces.size(), 4u);
    // Aim at the fourth apex face, just below the apex.
    const pp::Vec3 n = apexFaces[3];
    const pp::Vec3 target = pp::Vec3{0, 0.9f, 0} + pp::Vec3{n.x, 0, n.z} * 0.05f;
    SR::EnvironmentProbe probe;
    // Starts 2 units out along the face normal and sweeps 3 units back, so the probe meets the
    // chosen face head-on before any other.
    probe.m_start = v3(target.x + n.x * 2, target.y + n.y * 2, target.z + n.z * 2);
    probe.m_segment0 = v3(-n.x * 3, -n.y * 3, -n.z * 3);
    probe.m_radius = 0.01f;
    SR::EnvironmentProbeHit hit;
    ASSERT_TRUE(run(hit, probe));
    ASSERT_EQ(hit.m_type, SR::EnvironmentProbeHit::kConvexCorner);
    EXPECT_NEAR(hit.m_a.y, 1.0f, 1e-4f);
    const CornerFaces f = facesOf(hit);
    EXPECT_NEAR(f.n[0].dot(n), 1.0f, 1e-4f);
    // These normals are not perpendicular, so only the sign is checked: the order must still be
    // right-handed after face 0 has been replaced.
    EXPECT_GE(f.n[0].dot(f.n[1].cross(f.n[2])), 0.0f);
    // From (0, 1, 0) to (1, 0, 1) is sqrt(1 + 1 + 1). The four slanted edges are equally long, so
    // the order of the edges does not matter here.
    const float slant = std::sqrt(3.0f); // apex to a base corner
    for (float e : f.edges)
        EXPECT_NEAR(e, slant, 1e-4f);
}

// The same probe passes through the same ball twice, and only the registration changes in between,
// so the first miss cannot come from the geometry.
TEST_F(EnvironmentProbeTest, SingleShapeModeNeedsARegisteredShape)
{
    pp::Shape* ball = addStatic(pp::SphereGeometry{0.5f}, pp::Transform{{0, 0, 0}}, false);
    SR::EnvironmentProbe probe = down(v3(0, 2, 0), 5);
    probe.m_shape = ball;
    SR::EnvironmentProbeHit hit;
    EXPECT_FALSE(run(hit, probe, 1));
    EXPECT_EQ(hit.m_type, SR::EnvironmentProbeHit::kNone);

    SR::registerGrabbableShape(ball, &gRecord);
    ASSERT_TRUE(run(hit, probe, 1));
    EXPECT_EQ(hit.m_type, SR::EnvironmentProbeHit::kSphere);
    EXPECT_EQ(hit.m_radius, 0.5f);
    EXPECT_NEAR(hit.m_contactPoint.y, 0.5f, 1e-3f);
}

// The turn about Z puts the shape's X axis at about (0.921, 0.389, 0). m_b is the end on that side
// and m_a the opposite one.
TEST_F(EnvironmentProbeTest, CapsuleGivesItsEndsAlongTheShapeXAxis)
{
    const pp::Quat turn = pp::Quat::fromAxisAngle({0, 0, 1}, 0.4f);
    pp::Shape* capsule = addStatic(pp::CapsuleGeometry{0.25f, 1.0f}, pp::Transform{{0, 0, 0}, turn});
    SR::EnvironmentProbe probe = down(v3(0, 3, 0), 5);
    probe.m_shape = capsule;
    SR::EnvironmentProbeHit hit;
    ASSERT_TRUE(run(hit, probe, 1));
    EXPECT_EQ(hit.m_type, SR::EnvironmentProbeHit::kCapsule);
    const pp::Vec3 x = turn.rotate({1, 0, 0});
    EXPECT_NEAR(hit.m_b.x, x.x, 1e-5f);
    EXPECT_NEAR(hit.m_b.y, x.y, 1e-5f);
    EXPECT_NEAR(hit.m_a.x, -x.x, 1e-5f);
    // The distance between the two ends, twice the half height of 1.0 given to the geometry.
    EXPECT_EQ(hit.m_c.x, 2.0f);
    EXPECT_EQ(hit.m_radius, 0.25f);
}

// Uses the recording world instead of Bullet, because the point is which queries are issued and
// not what they find.
TEST(EnvironmentProbeQueryTest, ZeroLengthProbeMakesNoQuery)
{
    somatratest::KitWorld world; // records every query
    KR::PhysicsScenePhysX3 wrapper(*world.scene);
    SR::EnvironmentProbe probe;
    probe.m_radius = 0.1f;
    SR::EnvironmentProbeHit hit;
    EXPECT_FALSE(SR::probeEnvironment(hit, probe, &wrapper, 0, 0, 0, 1.0f));
    EXPECT_TRUE(world.physics.logMatching("sweep").empty());
    EXPECT_TRUE(world.physics.logMatching("raycast").empty());
    // The first segment is still zero and must be skipped without a query of its own, so the log
    // holds one sweep and not two.
    probe.m_segment1 = v3(0, -1, 0);
    SR::probeEnvironment(hit, probe, &wrapper, 0, 0, 0, 1.0f);
    EXPECT_EQ(world.physics.logMatching("sweep").size(), 1u); // only the second segment
}

// A record built straight from a contact has no probe behind it, so its tag stays at all ones. The
// normal goes to m_b.
TEST(EnvironmentProbeHitTest, ContactPointRecord)
{
    const SR::EnvironmentProbeHit hit(v3(1, 2, 3), v3(0, 1, 0), nullptr, 4);
    EXPECT_EQ(hit.m_type, SR::EnvironmentProbeHit::kContactPoint);
    EXPECT_EQ(hit.m_tag, 0xFFFFFFFFu);
    EXPECT_EQ(hit.m_contactPoint.z, 3.0f);
    EXPECT_EQ(hit.m_b.y, 1.0f);
    EXPECT_EQ(hit.m_value, 4u);
}

} // namespace
