/*
 * Runs the ray and bounds queries against a small real scene, built afresh for each test from
 * boxes along the x axis. The rays start at x = -10 and point right, so every expected distance
 * follows from a box's position. Each box carries a group in word 3 of its query data and a tag
 * pointer, which show what the filter let through and which box was hit. Outputs that must stay
 * unchanged are given marker values beforehand.
 */
#include "SceneQueries.h"

#include "platform/physics/Filtering.h"
#include "platform/physics/Geometry.h"
#include "platform/physics/Material.h"
#include "platform/physics/Physics.h"
#include "platform/physics/RigidActor.h"
#include "platform/physics/RigidDynamic.h"
#include "platform/physics/Scene.h"
#include "platform/physics/Shape.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace pp = platform::physics;

namespace scene_queries_tests {

class SceneQueriesTest : public testing::Test {
protected:
    void SetUp() override
    {
        physics = pp::createBulletPhysics();
        scene = physics->createScene(pp::SceneDesc{});
        material = physics->createMaterial(0.5f, 0.5f, 0.0f);
    }
    // The scene, material and actors get no release of their own here; the tests only borrow the
    // pointers.
    void TearDown() override { physics->release(); }

    // A unit box at x, its query word 3 the group, tagged with `data`.
    pp::RigidActor* Box(float x, bool dynamic, uint32_t group, void* data)
    {
        const pp::Transform at{pp::Vec3(x, 0.0f, 0.0f)};
        // The cast gives both branches of the conditional the common base type.
        pp::RigidActor* actor =
            dynamic ? static_cast<pp::RigidActor*>(physics->createRigidDynamic(at)) : physics->createRigidStatic(at);
        pp::Shape* shape = actor->createShape(pp::BoxGeometry{}, *material);
        pp::FilterData words;
        words.word3 = group;
        shape->setQueryFilterData(words);
        // Shape and actor get the same tag, so a hit can be traced back through either pointer.
        shape->userData = data;
        actor->userData = data;
        scene->addActor(*actor);
        return actor;
    }

    pp::Physics* physics = nullptr;
    pp::Scene* scene = nullptr;
    pp::Material* material = nullptr;
};

// A unit box centred at x has its near face at x - 0.5, so a ray from here meets it at distance x
// + 9.5.
constexpr float kFromLeft[3] = {-10.0f, 0.0f, 0.0f};
constexpr float kRight[3] = {1.0f, 0.0f, 0.0f};

TEST_F(SceneQueriesTest, TheFirstStaticHitIsTheNearestTheFilterLetsThrough)
{
    int wall = 0;
    int crate = 0;
    int hidden = 0;
    // Both nearer boxes would win if a rule were dropped: this one has the right group but is
    // dynamic, the next is static but of another group.
    Box(-4.0f, true, 0x100000, &crate); // dynamic: not asked for
    Box(-2.0f, false, 0x200000, &hidden);
    Box(3.0f, false, 0x100000, &wall);
    CollisionFilterWords filter;
    filter.word3 = 0x100000;
    RayHit hit;
    // The wall at 3 has its near face at 2.5, 12.5 from the origin; the ray of length 5 further
    // down ends at -5.
    ASSERT_TRUE(SceneQueries::RaycastFirstStatic(*scene, kFromLeft, kRight, 100.0f, filter, hit));
    EXPECT_EQ(hit.actorData, &wall);
    EXPECT_EQ(hit.shapeData, &wall);
    EXPECT_NEAR(hit.position[0], 2.5f, 1e-3f);
    // Too short to reach it: nothing, and the hit as it was.
    hit.distance = -7.0f;
    EXPECT_FALSE(SceneQueries::RaycastFirstStatic(*scene, kFromLeft, kRight, 5.0f, filter, hit));
    EXPECT_EQ(hit.distance, -7.0f);
}

TEST_F(SceneQueriesTest, TheFirstShapeOfEitherKindIsTheNearestTheFilterLetsThrough)
{
    int tags[3] = {};
    Box(-6.0f, false, 0x200000, &tags[0]); // another group: passed through
    pp::RigidActor* crate = Box(-3.0f, true, 0x100000, &tags[1]);
    Box(3.0f, false, 0x100000, &tags[2]);
    CollisionFilterWords filter;
    filter.word3 = 0x100000;
    pp::Shape* first = nullptr;
    crate->getShapes(std::span<pp::Shape*>(&first, 1));
    // The crate's near face is at -3.5, a distance of 6.5, so a ray of length 6 stops just short
    // of it.
    EXPECT_EQ(SceneQueries::RaycastFirstShape(*scene, kFromLeft, kRight, 100.0f, filter), first);
    // Too short to reach it, or no group it carries: nothing.
    EXPECT_EQ(SceneQueries::RaycastFirstShape(*scene, kFromLeft, kRight, 6.0f, filter), nullptr);
    filter.word3 = 0x400000;
    EXPECT_EQ(SceneQueries::RaycastFirstShape(*scene, kFromLeft, kRight, 100.0f, filter), nullptr);
}

TEST_F(SceneQueriesTest, EveryHitOfBothKindsWithItsDistanceAndTooSmallAnOutputSaysSo)
{
    int tags[3] = {};
    Box(-4.0f, true, 0x100000, &tags[0]);
    Box(0.0f, false, 0x100000, &tags[1]);
    Box(4.0f, false, 0x100000, &tags[2]);
    CollisionFilterWords filter;
    filter.word3 = 0x100000;
    RayHit hits[8];
    const int32_t count = SceneQueries::RaycastAll(*scene, kFromLeft, kRight, 100.0f, filter, hits);
    ASSERT_EQ(count, 3);
    // Sorted first because the test relies on no order among the hits returned.
    std::sort(hits, hits + 3, [](const RayHit& a, const RayHit& b) { return a.distance < b.distance; });
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(hits[i].actorData, &tags[i]);
        // The near faces lie at -4.5, -0.5 and 3.5, which gives distances 5.5, 9.5 and 13.5.
        EXPECT_NEAR(hits[i].distance, 5.5f + 4.0f * static_cast<float>(i), 1e-3f);
    }
    // Three hits do not fit in two places: the result is -1, not a shortened count.
    RayHit two[2];
    EXPECT_EQ(SceneQueries::RaycastAll(*scene, kFromLeft, kRight, 100.0f, filter, two), -1);
    // Only the filter's group counts.
    filter.word3 = 0x400000;
    EXPECT_EQ(SceneQueries::RaycastAll(*scene, kFromLeft, kRight, 100.0f, filter, hits), 0);
}

TEST_F(SceneQueriesTest, ShapeBoxesAreWhereTheShapesAreAndNoMoreThanAsked)
{
    pp::RigidActor* actor = Box(2.0f, false, 0, nullptr);
    // The sphere sits 1 above the actor's origin with radius 0.25, so its box must end at y =
    // 1.25. That holds only if the shape's local pose is applied.
    actor->createShape(pp::SphereGeometry{0.25f}, *material, pp::Transform{pp::Vec3(0.0f, 1.0f, 0.0f)});
    WorldBox boxes[4];
    ASSERT_EQ(SceneQueries::ShapeBoundsOf(*actor, 5, boxes), 2u);
    EXPECT_NEAR(boxes[0].minimum[0], 1.5f, 1e-3f);
    EXPECT_NEAR(boxes[0].maximum[0], 2.5f, 1e-3f);
    EXPECT_NEAR(boxes[1].maximum[1], 1.25f, 1e-2f);
    // The count is the smallest of the number asked for, the shapes present and the room in the
    // output; these two calls limit it by the first and the last.
    EXPECT_EQ(SceneQueries::ShapeBoundsOf(*actor, 1, boxes), 1u);
    EXPECT_EQ(SceneQueries::ShapeBoundsOf(*actor, 5, std::span<WorldBox>(boxes, 1)), 1u);
}

} // namespace scene_queries_tests
