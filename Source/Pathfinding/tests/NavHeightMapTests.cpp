#include "NavHeightMap.h"

#include "platform/physics/Filtering.h"
#include "platform/physics/Geometry.h"
#include "platform/physics/Material.h"
#include "platform/physics/Physics.h"
#include "platform/physics/RigidActor.h"
#include "platform/physics/Scene.h"
#include "platform/physics/Shape.h"

#include <gtest/gtest.h>

namespace pp = platform::physics;

namespace nav_height_map_tests {

class HeightMap : public testing::Test {
protected:
    void SetUp() override
    {
        physics = pp::createBulletPhysics();
        scene = physics->createScene(pp::SceneDesc{});
        material = physics->createMaterial(0.5f, 0.5f, 0.0f);
    }
    void TearDown() override { physics->release(); }
    // A static box between two corners, seen by the height map's rays.
    void Box(float x0, float y0, float z0, float x1, float y1, float z1)
    {
        pp::RigidActor* actor =
            physics->createRigidStatic(pp::Transform{pp::Vec3((x0 + x1) * 0.5f, (y0 + y1) * 0.5f, (z0 + z1) * 0.5f)});
        pp::Shape* shape =
            actor->createShape(pp::BoxGeometry{pp::Vec3((x1 - x0) * 0.5f, (y1 - y0) * 0.5f, (z1 - z0) * 0.5f)}, *material);
        pp::FilterData words;
        words.word0 = 0x10000;
        shape->setQueryFilterData(words);
        scene->addActor(*actor);
    }

    pp::Physics* physics = nullptr;
    pp::Scene* scene = nullptr;
    pp::Material* material = nullptr;
    NavHeightMap map;
};

TEST_F(HeightMap, TheGridCoversTheStaticGeometryInFiveByFiveByTenMetreCells)
{
    // A slab 1 m thick along the front and a 12 m pillar in the back right:
    // together 52 m in x, 20 m in z and 12 m in y.
    Box(-26.0f, 0.0f, -10.0f, 26.0f, 1.0f, -2.0f);
    Box(20.0f, 0.0f, 5.0f, 26.0f, 12.0f, 10.0f);
    NavHeightMapHandle::Initialise(map, scene);
    EXPECT_EQ(map.GetColumnCount(), 11);
    EXPECT_EQ(map.GetRowCount(), 4);
    EXPECT_EQ(map.GetLayerCount(), 2);
    // Layer 1 is 10 m up; row 1 lies over the slab, row 3 (z = 5) over
    // nothing left of the pillar and on the pillar at x = 24.
    EXPECT_NEAR(map.GetHeight(1, 1, 1), 1.0f, 1e-3f);
    EXPECT_EQ(map.GetHeight(1, 3, 1), 0.0f);
    EXPECT_EQ(map.GetHeight(1, 3, 9), 0.0f); // x = 19: beside the pillar
    NavHeightMapHandle::Update(map, 0.02f);
    NavHeightMapHandle::Reset(map);
    NavHeightMapHandle::Destroy(map);
    EXPECT_FALSE(map.HasGrid());
}

TEST_F(HeightMap, ALevelWithoutStaticActorsGetsNoGrid)
{
    NavHeightMapHandle::Initialise(map, scene);
    EXPECT_FALSE(map.HasGrid());
    EXPECT_EQ(map.GetColumnCount(), 0);
    EXPECT_EQ(map.GetHeight(0, 0, 0), 0.0f);
    NavHeightMapHandle::Initialise(map, nullptr);
    EXPECT_FALSE(map.HasGrid());
    NavHeightMapHandle::Destroy(map);
}

} // namespace nav_height_map_tests
