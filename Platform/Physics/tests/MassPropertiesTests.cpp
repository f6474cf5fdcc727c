#include "PhysicsTestWorld.h"

#include "platform/physics/MassProperties.h"
#include "TestMaths.h"

#include <cmath>
#include <numbers>

using tavtest::kPi;

namespace physicstest {
namespace {

struct MassCase
{
    const char* name;
    Geometry geometry;
    float density;
    float mass;
    Vec3 inertia;  // about the centre, shape axes
};

// Hand-computed values for each geometry at density 2.
TEST(MassPropertiesTest, DensityGivesMassAndInertiaPerGeometry)
{
    const float r = 0.5f, h = 0.75f;  // capsule: cylinder length 1.5
    const float mCyl = 2.0f * kPi * r * r * 2 * h;
    const float mCaps = 2.0f * 4.0f / 3.0f * kPi * r * r * r;
    const float axial = mCyl * r * r / 2 + mCaps * 0.4f * r * r;
    const float across = mCyl * (1.5f * 1.5f / 12 + r * r / 4) + mCaps * (0.4f * r * r + 1.5f * 1.5f / 4 + 0.375f * 1.5f * r);
    const float sphereMass = 2.0f * 4.0f / 3.0f * kPi * 0.125f;
    const MassCase cases[] = {
        {"sphere", SphereGeometry{0.5f}, 2.0f, sphereMass,
         {0.4f * sphereMass * 0.25f, 0.4f * sphereMass * 0.25f, 0.4f * sphereMass * 0.25f}},
        {"box", BoxGeometry{{1, 2, 3}}, 2.0f, 96.0f, {32.0f * 13, 32.0f * 10, 32.0f * 5}},
        {"capsule", CapsuleGeometry{r, h}, 2.0f, mCyl + mCaps, {axial, across, across}},
    };
    for (const MassCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const MassProperties p = geometryMassProperties(c.geometry, c.density);
        EXPECT_NEAR(p.mass, c.mass, 1e-4f * c.mass);
        EXPECT_NEAR(p.inertia.m[0][0], c.inertia.x, 1e-4f * c.inertia.x);
        EXPECT_NEAR(p.inertia.m[1][1], c.inertia.y, 1e-4f * c.inertia.y);
        EXPECT_NEAR(p.inertia.m[2][2], c.inertia.z, 1e-4f * c.inertia.z);
        EXPECT_EQ(p.centre, Vec3{});
    }
}

TEST(MassPropertiesTest, ConvexHullOfOffsetCubeMatchesBox)
{
    TestWorld w;
    std::vector<Vec3> points = cubePoints(0.5f);
    for (Vec3& p : points)
        p += Vec3{1, 2, 3};
    ConvexMesh* hull = w.cookHull(points);
    ASSERT_NE(hull, nullptr);
    // Scale 2 along x: a 2 × 1 × 1 box of density 3 centred at (2, 2, 3).
    const MassProperties p = geometryMassProperties(ConvexMeshGeometry{hull, {{2, 1, 1}, {}}}, 3.0f);
    EXPECT_NEAR(p.mass, 6.0f, 1e-4f);
    EXPECT_NEAR(p.centre.x, 2.0f, 1e-4f);
    EXPECT_NEAR(p.centre.y, 2.0f, 1e-4f);
    EXPECT_NEAR(p.centre.z, 3.0f, 1e-4f);
    EXPECT_NEAR(p.inertia.m[0][0], 6.0f / 12 * 2, 1e-4f);
    EXPECT_NEAR(p.inertia.m[1][1], 6.0f / 12 * 5, 1e-4f);
    EXPECT_NEAR(p.inertia.m[2][2], 6.0f / 12 * 5, 1e-4f);
    EXPECT_NEAR(p.inertia.m[0][1], 0.0f, 1e-4f);
}

TEST(MassPropertiesTest, BodyTakesCentreAndPrincipalAxesFromShapes)
{
    TestWorld w;
    RigidDynamic* body = w.physics->createRigidDynamic(Transform{Vec3{0, 5, 0}});
    // Two unit cubes (mass 1 each at density 1) at x = 0 and x = 2: centre at
    // x = 1, moments 2/6 about x and 2/6 + 2·1² about y and z.
    body->createShape(BoxGeometry{{0.5f, 0.5f, 0.5f}}, *w.material, Transform{Vec3{0, 0, 0}});
    body->createShape(BoxGeometry{{0.5f, 0.5f, 0.5f}}, *w.material, Transform{Vec3{2, 0, 0}});
    const float one[] = {1.0f};
    ASSERT_TRUE(body->updateMassAndInertia(one));
    EXPECT_NEAR(body->mass(), 2.0f, 1e-5f);
    const Transform cm = body->cMassLocalPose();
    EXPECT_NEAR(cm.p.x, 1.0f, 1e-5f);
    // The moments in some principal order: one of 1/3, two of 7/3.
    const Vec3 i = body->massSpaceInertia();
    std::vector<float> moments{i.x, i.y, i.z};
    std::sort(moments.begin(), moments.end());
    EXPECT_NEAR(moments[0], 1.0f / 3, 1e-4f);
    EXPECT_NEAR(moments[1], 7.0f / 3, 1e-4f);
    EXPECT_NEAR(moments[2], 7.0f / 3, 1e-4f);
    // The axis of the smallest moment is world x.
    const int smallest = i.x < i.y ? (i.x < i.z ? 0 : 2) : (i.y < i.z ? 1 : 2);
    const Vec3 axes[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    EXPECT_NEAR(std::fabs(cm.q.rotate(axes[smallest]).x), 1.0f, 1e-4f);
    // The actor frame did not move; the mass frame sits 1 m along x.
    EXPECT_NEAR(body->globalPose().p.y, 5.0f, 1e-5f);
    EXPECT_NEAR(body->globalPose().p.x, 0.0f, 1e-5f);

    // A given centre moves the inertia by the parallel axes rule.
    const Vec3 centre{0, 0, 0};
    ASSERT_TRUE(body->updateMassAndInertia(one, &centre));
    EXPECT_EQ(body->cMassLocalPose().p, centre);
    const Vec3 j = body->massSpaceInertia();
    EXPECT_NEAR(j.x + j.y + j.z, 1.0f / 3 + 2 * (1.0f / 3 + 4.0f), 1e-3f);

    const float bad[] = {1.0f, 2.0f, 3.0f};
    EXPECT_FALSE(body->updateMassAndInertia(bad));
    const float zero[] = {0.0f};
    EXPECT_FALSE(body->updateMassAndInertia(zero));
    ASSERT_TRUE(body->setMassAndUpdateInertia(10.0f));
    EXPECT_NEAR(body->mass(), 10.0f, 1e-5f);
}

TEST(MassPropertiesTest, PrincipalAxesOfARotatedTensor)
{
    MassProperties box = geometryMassProperties(BoxGeometry{{1, 2, 3}}, 1.0f);
    const Quat q = Quat::fromAxisAngle(Vec3{1, 1, 0}.normalized(), 0.7f);
    const MassProperties turned = transformMassProperties(box, Transform{Vec3{}, q});
    Quat axes;
    Vec3 moments;
    principalAxes(turned.inertia, axes, moments);
    // Each principal axis, seen in the box frame, is a box axis with that
    // axis's moment.
    const Vec3 unit[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    const float m[] = {moments.x, moments.y, moments.z};
    for (int k = 0; k < 3; ++k)
    {
        const Vec3 inBox = q.rotateInv(axes.rotate(unit[k]));
        const float ax = std::fabs(inBox.x), ay = std::fabs(inBox.y), az = std::fabs(inBox.z);
        const int along = ax > ay ? (ax > az ? 0 : 2) : (ay > az ? 1 : 2);
        EXPECT_NEAR(std::max({ax, ay, az}), 1.0f, 1e-4f);
        EXPECT_NEAR(m[k], box.inertia.m[along][along], 1e-3f);
    }
}

} // namespace
} // namespace physicstest
