/*
 * Places simple shapes at known positions in a Bullet scene and compares the results of
 * CollisionQueries with values worked out by hand. The queries covered are merged static bounds, a
 * filtered ray straight down, and the collection and bounding of placed boxes. No test steps the
 * simulation, so the shapes stay where they were created.
 */
#include "CollisionQueries.h"

#include "platform/physics/Filtering.h"
#include "platform/physics/Geometry.h"
#include "platform/physics/Material.h"
#include "platform/physics/Physics.h"
#include "platform/physics/RigidActor.h"
#include "platform/physics/RigidDynamic.h"
#include "platform/physics/Scene.h"
#include "platform/physics/Shape.h"

#include <gtest/gtest.h>

#include <cmath>

namespace pp = platform::physics;

namespace collision_queries_tests {

class CollisionQueriesTest : public testing::Test {
protected:
    void SetUp() override
    {
        physics = pp::createBulletPhysics();
        scene = physics->createScene(pp::SceneDesc{});
        material = physics->createMaterial(0.5f, 0.5f, 0.0f);
    }
    void TearDown() override { physics->release(); }

    // Adds a fixed box given by its half extents. The query word goes on the shape before the
    // actor enters the scene; left at 0, it suits tests that don't filter.
    pp::RigidActor* StaticBox(const pp::Transform& pose, const pp::Vec3& half, uint32_t queryWord0 = 0)
    {
        pp::RigidActor* actor = physics->createRigidStatic(pose);
        pp::Shape* shape = actor->createShape(pp::BoxGeometry{half}, *material);
        pp::FilterData words;
        words.word0 = queryWord0;
        shape->setQueryFilterData(words);
        scene->addActor(*actor);
        return actor;
    }

    pp::Physics* physics = nullptr;
    pp::Scene* scene = nullptr;
    pp::Material* material = nullptr;
};

TEST_F(CollisionQueriesTest, StaticBoundsTakeEveryStaticShapeAndNoMovingOne)
{
    StaticBox(pp::Transform{pp::Vec3(0.0f, -0.5f, 0.0f)}, pp::Vec3(10.0f, 0.5f, 10.0f));
    StaticBox(pp::Transform{pp::Vec3(4.0f, 2.0f, -3.0f)}, pp::Vec3(1.0f, 2.0f, 1.0f));
    pp::RigidDynamic* ball = physics->createRigidDynamic(pp::Transform{pp::Vec3(0.0f, 30.0f, 0.0f)});
    ball->createShape(pp::SphereGeometry{0.5f}, *material);
    scene->addActor(*ball);

    // The query widens the box it is given, so this one starts inside out: the first shape found
    // replaces every bound.
    float lo[3] = {1e4f, 1e4f, 1e4f};
    float hi[3] = {-1e4f, -1e4f, -1e4f};
    CollisionQueries::MergeStaticShapeBounds(*scene, 50, 50, lo, hi);
    // The floor spans -10 to 10 on x and -1 to 0 on y, and the wall rises from 0 to 4. Counting
    // the ball would lift the top to about 30.5.
    EXPECT_NEAR(lo[0], -10.0f, 1e-3f);
    EXPECT_NEAR(lo[1], -1.0f, 1e-3f);
    EXPECT_NEAR(hi[0], 10.0f, 1e-3f);
    // The wall's top, not the ball above it.
    EXPECT_NEAR(hi[1], 4.0f, 0.05f);
}

TEST_F(CollisionQueriesTest, ARayDownFindsTheTopOfWhatTheFilterLetsThrough)
{
    StaticBox(pp::Transform{pp::Vec3(0.0f, -0.5f, 0.0f)}, pp::Vec3(10.0f, 0.5f, 10.0f), 0x10000);
    // A ledge the filter's group does not see.
    StaticBox(pp::Transform{pp::Vec3(0.0f, 3.0f, 0.0f)}, pp::Vec3(1.0f, 0.25f, 1.0f), 0x20000);
    CollisionFilterWords filter;
    filter.word0 = 0x10000;
    const float above[3] = {0.0f, 20.0f, 0.0f};
    float height = -1.0f;
    ASSERT_TRUE(CollisionQueries::RaycastDownHeight(*scene, above, 100.0f, filter, height));
    // The ledge's top is at 3.25 and the ray meets it first, so a height of 0 shows that the
    // filter skipped it.
    EXPECT_NEAR(height, 0.0f, 1e-3f);
    // At x = 30 the ray passes well outside the floor, which ends at 10.
    const float outside[3] = {30.0f, 20.0f, 0.0f};
    EXPECT_FALSE(CollisionQueries::RaycastDownHeight(*scene, outside, 100.0f, filter, height));
}

TEST_F(CollisionQueriesTest, PlacedBoxesCarryTheActorsTurnAndLeaveOtherShapesOut)
{
    // A crate turned 45 degrees about the vertical, with a sphere on it.
    const float s = std::sin(0.3926991f);
    // The angle is pi / 8, half of the 45 degree turn, as a quaternion needs.
    const float c = std::cos(0.3926991f);
    pp::RigidActor* crate =
        StaticBox(pp::Transform{pp::Vec3(2.0f, 0.5f, 1.0f), pp::Quat{0.0f, s, 0.0f, c}}, pp::Vec3(0.5f, 0.5f, 0.5f));
    crate->createShape(pp::SphereGeometry{0.25f}, *material);

    PlacedBox boxes[4];
    // The actor has two shapes and the array has room for four, so a count of 1 means the sphere
    // was left out for its type.
    ASSERT_EQ(CollisionQueries::PlacedBoxesOf(*crate, 32, boxes), 1u);
    float lo[3];
    float hi[3];
    const float noMinimum[3] = {};
    CollisionQueries::PlacedBoxBounds(boxes[0], noMinimum, lo, hi);
    // Turned by 45 degrees, a half extent of 0.5 reaches 0.707 along x and z, giving a low x of
    // about 1.293 and a high z of about 1.707. The height is unaffected by a turn about y.
    const float reach = 0.5f * std::sqrt(2.0f);
    EXPECT_NEAR(lo[0], 2.0f - reach, 1e-4f);
    EXPECT_NEAR(hi[2], 1.0f + reach, 1e-4f);
    EXPECT_NEAR(lo[1], 0.0f, 1e-4f);
    // A minimum half extent widens a thin box before it is turned.
    boxes[0].halfExtents[1] = 0.01f;
    // Only y is below its minimum: 0.01 is raised to 0.2, which makes the box 0.4 high.
    const float cell[3] = {0.1f, 0.2f, 0.1f};
    CollisionQueries::PlacedBoxBounds(boxes[0], cell, lo, hi);
    EXPECT_NEAR(hi[1] - lo[1], 0.4f, 1e-4f);
    // No room: nothing written.
    EXPECT_EQ(CollisionQueries::PlacedBoxesOf(*crate, 32, std::span<PlacedBox>()), 0u);
}

} // namespace collision_queries_tests
