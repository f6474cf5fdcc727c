// The shipped courtyard's navigation, built as the path finder builds it at
// level start: every child of the model's "NAVIGATION" scene merged at its
// position, the steps of "CONNECTIONS" dropped onto the walkable boxes by
// the physics ray, and the level's navigation configuration.

#include "NavConfigFile.h"
#include "NavMeshGenerator.h"
#include "NavPathfinderHelpers.h"

#include "Tav3dDatabase.h"
#include "TavFile.h"
#include "TavJSON.h"

#include "platform/physics/Geometry.h"
#include "platform/physics/Material.h"
#include "platform/physics/Physics.h"
#include "platform/physics/RigidActor.h"
#include "platform/physics/Scene.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace pp = platform::physics;

namespace courtyard_navigation_tests {

std::string ReadContent(const std::string& relative)
{
    std::ifstream in(std::string(TAV_CONTENT_DIR) + "/" + relative, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class CourtyardNavigation : public testing::Test {
protected:
    void SetUp() override
    {
        TavFile::SetResourceDirectory(TAV_BUNDLE_DIR);
        TavFile::InitialiseFileSystem();
        Tav3dLoadError error;
        model = Tav3dDatabase::Create(nullptr, "Media/Environment/Courtyard/Courtyard.bof", 0, &error);
        ASSERT_NE(model, nullptr) << error.text;

        std::string config = ReadContent("Media/Environment/Courtyard/NavConfig.xml");
        TavStringT reason;
        ASSERT_EQ(NavConfigFile::Parse(config.data(), &navigation.settings, &reason), 1) << reason.CStr();

        // The physics ray sees the walkable boxes.
        physics = pp::createBulletPhysics();
        scene = physics->createScene(pp::SceneDesc{});
        pp::Material* material = physics->createMaterial(0.5f, 0.5f, 0.0f);
        Tav3dScene* walkable = model->FindScene("NAVIGATION");
        ASSERT_NE(walkable, nullptr);
        for (const auto& child : walkable->children) {
            ASSERT_NE(child->mesh, nullptr);
            const float* lo = child->mesh->boundsMin;
            const float* hi = child->mesh->boundsMax;
            const pp::Vec3 centre(child->translation[0] + (lo[0] + hi[0]) * 0.5f,
                                  child->translation[1] + (lo[1] + hi[1]) * 0.5f,
                                  child->translation[2] + (lo[2] + hi[2]) * 0.5f);
            pp::RigidActor* box = physics->createRigidStatic(pp::Transform{centre});
            box->createShape(pp::BoxGeometry{pp::Vec3((hi[0] - lo[0]) * 0.5f, (hi[1] - lo[1]) * 0.5f,
                                                      (hi[2] - lo[2]) * 0.5f)},
                             *material);
            scene->addActor(*box);
        }

        std::string why;
        ASSERT_TRUE(navtest::LoadLevelGeometry(*model, navigation, scene, &why)) << why;
        ASSERT_EQ(navigation.Build(), 1);
    }
    void TearDown() override
    {
        if (physics)
            physics->release();
        Tav3dDatabase::Destroy(model);
        TavFile::ShutdownFileSystem();
    }

    bool Walkable(float x, float y, float z) const
    {
        const float point[3] = {x, y, z};
        return navtest::PolyAt(navigation, point, 0.2f) != 0;
    }

    // Places a tile-cache box obstacle (as a moving object's) and brings the
    // mesh up to date.
    dtObstacleRef AddBox(const float bmin[3], const float bmax[3])
    {
        dtObstacleRef ref = 0;
        EXPECT_TRUE(dtStatusSucceed(navigation.tileCache->addBoxObstacle(bmin, bmax, &ref)));
        UpdateTileCache();
        return ref;
    }
    void UpdateTileCache()
    {
        bool upToDate = false;
        for (int i = 0; i < 64 && !upToDate; ++i)
            navigation.tileCache->update(0.0f, navigation.navMesh, &upToDate);
        EXPECT_TRUE(upToDate);
    }

    Tav3dDatabase* model = nullptr;
    pp::Physics* physics = nullptr;
    pp::Scene* scene = nullptr;
    navtest::Navigation navigation;
};

TEST_F(CourtyardNavigation, TheMeshCoversTheFloorAndThePlatformAndStopsShortOfTheWalls)
{
    // The floor is 16 m x 12 m inside the walls; the platform 4 m x 3 m in
    // the back left corner, 0.4 m up.
    EXPECT_EQ(navigation.settings.tileColumns, 4); // 16 m at 4.8 m a tile
    EXPECT_EQ(navigation.settings.tileRows, 3);
    const struct {
        float x, y, z;
        bool walkable;
    } points[] = {
        {0.0f, 0.0f, 0.0f, true},     {6.5f, 0.0f, 4.5f, true},   {-7.0f, 0.0f, 5.0f, true},
        {7.0f, 0.0f, -5.0f, true},    {3.0f, 0.0f, 1.0f, true},   {-6.0f, 0.4f, -4.5f, true},
        {-7.3f, 0.4f, -5.3f, true},
        // Within the agent's radius of the walls (their inner faces at
        // x = +-8, z = -6 and z = +6) and inside them.
        {7.85f, 0.0f, 0.0f, false},   {-7.85f, 0.0f, 2.0f, false}, {0.0f, 0.0f, -5.85f, false},
        {0.0f, 0.0f, 5.85f, false},   {8.25f, 0.0f, 0.0f, false},  {0.0f, 0.0f, -6.25f, false},
        // The floor under the platform is no floor.
        {-6.0f, 0.0f, -4.5f, false},
    };
    for (const auto& p : points)
        EXPECT_EQ(Walkable(p.x, p.y, p.z), p.walkable) << p.x << ", " << p.y << ", " << p.z;
}

TEST_F(CourtyardNavigation, APathFromTheMiddleReachesThePlatformOnlyByItsSteps)
{
    const float middle[3] = {0.0f, 0.0f, 0.0f};
    const float platform[3] = {-6.5f, 0.4f, -4.5f};
    const navtest::PathResult path = navtest::FindPath(navigation, middle, platform);
    EXPECT_TRUE(path.complete);
    EXPECT_TRUE(path.usesOffMeshConnection);
    EXPECT_EQ(navigation.geometry.getOffMeshConnectionCount(), 4);
    // The first marker was dropped onto the floor: 0.05 above it.
    EXPECT_NEAR(navigation.geometry.getOffMeshConnectionVerts()[1], 0.05f, 1e-3f);

    // Back down the same way.
    const navtest::PathResult back = navtest::FindPath(navigation, platform, middle);
    EXPECT_TRUE(back.complete);
    EXPECT_TRUE(back.usesOffMeshConnection);
}

TEST_F(CourtyardNavigation, ThePlacedObjectsObstaclesCutTheMeshUntilTheyAreLifted)
{
    // The level's scene file places its objects in centimetres.
    const std::string dop = ReadContent("Media/Environment/Courtyard/Courtyard.dop");
    TavJSON document;
    ASSERT_EQ(document.Parse(dop.data(), dop.size()), 1);
    const TavJSONValue* items = nullptr;
    ASSERT_EQ(TavJSON::GetArrayByName(document.GetRoot(), &items, "ITEMS"), 1);
    std::vector<std::array<float, 3>> onTheFloor;
    for (size_t i = 0; i < items->count; ++i) {
        const TavJSONValue* position = nullptr;
        float at[3];
        if (TavJSON::GetArrayByName(items->values[i], &position, "Position") &&
            TavJSON::ValueGetFloatArray(position, at, 3) && at[1] < 50.0f)
            onTheFloor.push_back({at[0] / 100.0f, 0.0f, at[2] / 100.0f});
    }
    ASSERT_GE(onTheFloor.size(), 3u);
    std::vector<dtObstacleRef> refs;
    for (const auto& p : onTheFloor) {
        ASSERT_TRUE(Walkable(p[0], 0.0f, p[2])) << p[0] << ", " << p[2];
        const float bmin[3] = {p[0] - 0.3f, 0.0f, p[2] - 0.3f};
        const float bmax[3] = {p[0] + 0.3f, 0.6f, p[2] + 0.3f};
        refs.push_back(AddBox(bmin, bmax));
    }
    for (const auto& p : onTheFloor)
        EXPECT_FALSE(Walkable(p[0], 0.0f, p[2])) << p[0] << ", " << p[2];
    EXPECT_TRUE(Walkable(0.0f, 0.0f, 0.0f));
    for (dtObstacleRef ref : refs)
        navigation.tileCache->removeObstacle(ref);
    UpdateTileCache();
    for (const auto& p : onTheFloor)
        EXPECT_TRUE(Walkable(p[0], 0.0f, p[2])) << p[0] << ", " << p[2];
}

TEST_F(CourtyardNavigation, AStaticObjectsBoxesJoinTheGeometryAndLeaveWithTheirTiles)
{
    // A 1 m crate standing in the middle, merged into the geometry as the
    // path finder merges a static object's boxes, then removed again.
    InputGeom crate;
    const float matrix[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0.5f, 0.5f, 0.5f, 1}};
    const float size[3] = {1, 1, 1};
    ASSERT_EQ(crate.createFromBoundingBox(matrix, size), 1);
    NavMeshRange range;
    const float zero[3] = {};
    ASSERT_EQ(navigation.geometry.merge(crate, zero, &range), 1);
    const float* origin = navigation.settings.boundsMin;
    const float tile = navigation.settings.tileSize * navigation.settings.cellSize;
    const int x = static_cast<int>((0.5f - origin[0]) / tile);
    const int z = static_cast<int>((0.5f - origin[2]) / tile);
    NavMeshGenerator::buildTileLayers(x - 1, z - 1, x + 1, z + 1, *navigation.navMesh, *navigation.tileCache,
                                      navigation.geometry, navigation.settings, {});
    EXPECT_FALSE(Walkable(0.5f, 0.0f, 0.5f));
    const float middle[3] = {-2.0f, 0.0f, 0.5f};
    const float beyond[3] = {3.0f, 0.0f, 0.5f};
    EXPECT_TRUE(navtest::FindPath(navigation, middle, beyond).complete);

    ASSERT_EQ(navigation.geometry.remove(range), 1);
    NavMeshGenerator::buildTileLayers(x - 1, z - 1, x + 1, z + 1, *navigation.navMesh, *navigation.tileCache,
                                      navigation.geometry, navigation.settings, {});
    EXPECT_TRUE(Walkable(0.5f, 0.0f, 0.5f));
    const float platform[3] = {-6.5f, 0.4f, -4.5f};
    EXPECT_TRUE(navtest::FindPath(navigation, middle, platform).usesOffMeshConnection);
}

} // namespace courtyard_navigation_tests
