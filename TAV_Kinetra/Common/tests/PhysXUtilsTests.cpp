/*
 * Exercises the static physics kit of PhysXUtils: its start and stop, the game's single scene,
 * bare rigid actors, and collision meshes cooked from 3D instances. The kit is process-wide state,
 * so the fixture starts it before each test and shuts it down after, and a test that makes a scene
 * also ends it. The cooking tests build a model in memory, write it to bytes, load those as a
 * database, create an instance of its "ROOT" scene and cook that. Cooked meshes and actors belong
 * to the caller and are released while the kit still runs.
 */
#include "PhysXUtils.h"

#include "Tav3dDatabase.h"
#include "Tav3dInstance.h"
#include "TavModelWriter.h"

#include "PhysX3/KinetraPhysX3Filtering.h"
#include "PhysX3/PhysicsScenePhysX3.h"

#include "platform/physics/Actor.h"
#include "platform/physics/CharacterController.h"
#include "platform/physics/Material.h"
#include "platform/physics/Mesh.h"
#include "platform/physics/Physics.h"
#include "platform/physics/RigidActor.h"
#include "platform/physics/RigidBody.h"
#include "platform/physics/Scene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

namespace pp = platform::physics;

class PhysXUtilsTest : public ::testing::Test {
protected:
    void SetUp() override { PhysXUtils::Initialise(); }
    void TearDown() override { PhysXUtils::Shutdown(); }
};

TEST_F(PhysXUtilsTest, CreateSDKTwiceMakesNothingNew)
{
    // Taken before the second CreateSDK, so that equal pointers afterwards show the call reported
    // success by keeping the existing objects rather than replacing them.
    pp::Physics* physics = PhysXUtils::GetPhysics();
    pp::Material* defaultMaterial = PhysXUtils::GetDefaultMaterial();
    pp::Material* frictionless = PhysXUtils::GetFrictionlessMaterial();
    ASSERT_NE(physics, nullptr);
    ASSERT_NE(defaultMaterial, nullptr);
    ASSERT_NE(frictionless, nullptr);
    EXPECT_EQ(PhysXUtils::CreateSDK(), 1);
    EXPECT_EQ(PhysXUtils::GetPhysics(), physics);
    EXPECT_EQ(PhysXUtils::GetDefaultMaterial(), defaultMaterial);
    EXPECT_EQ(PhysXUtils::GetFrictionlessMaterial(), frictionless);

    EXPECT_EQ(physics->tolerances().length, 1.0f);
    EXPECT_EQ(physics->tolerances().mass, 1000.0f);
    EXPECT_EQ(physics->tolerances().speed, 10.0f);
    EXPECT_EQ(defaultMaterial->staticFriction(), 1.0f);
    EXPECT_EQ(defaultMaterial->dynamicFriction(), 1.0f);
    EXPECT_EQ(defaultMaterial->restitution(), 0.0f);
    EXPECT_EQ(frictionless->staticFriction(), 0.0f);
    EXPECT_EQ(frictionless->dynamicFriction(), 0.0f);
    for (pp::Material* m : {defaultMaterial, frictionless}) {
        // Under Multiply a pair's friction is the product of both values: frictionless against
        // default gives 0 * 1 = 0, while the default's 1 leaves the other material's friction as
        // it is.
        EXPECT_EQ(m->frictionCombineMode(), pp::CombineMode::Multiply);
        EXPECT_EQ(m->restitutionCombineMode(), pp::CombineMode::Multiply);
    }
    EXPECT_EQ(PhysXUtils::ConnectVisualDebugger(), 1);

    // Without a kit nothing is made and nothing crashes.
    PhysXUtils::Shutdown();
    EXPECT_EQ(PhysXUtils::GetPhysics(), nullptr);
    EXPECT_EQ(PhysXUtils::GetDefaultMaterial(), nullptr);
    // CreateScene returns nothing, so a refusal shows only through GetScene.
    PhysXUtils::CreateScene();
    EXPECT_EQ(PhysXUtils::GetScene(), nullptr);
    // Geometry 0 is accepted while the kit runs, so the null here comes from the kit being gone
    // and not from the geometry number.
    EXPECT_EQ(PhysXUtils::CreateRigidActor(0, 1, {}, 1.0f), nullptr);
    // TearDown calls Shutdown once more after this one, so it has to tolerate being repeated on a
    // kit that is already down.
    PhysXUtils::Shutdown();
}

// Parameters stay unnamed because the test only compares this function's address and never steps
// the scene that holds it.
pp::FilterResult GameShader(pp::FilterAttributes, pp::FilterData, pp::FilterAttributes, pp::FilterData,
                            pp::PairFlags&, const void*, uint32_t)
{
    return pp::FilterResult::Keep;
}

TEST_F(PhysXUtilsTest, TheGamesSceneTakesTheRuntimesCallbacksUnlessGivenItsOwn)
{
    // Before a scene exists the getters must answer null and zero gravity instead of reaching
    // through a missing scene.
    EXPECT_EQ(PhysXUtils::GetControllerManager(), nullptr);
    EXPECT_EQ(PhysXUtils::GetGravityY(), 0.0f);
    PhysXUtils::CreateScene();
    pp::Scene* scene = PhysXUtils::GetScene();
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(PhysXUtils::GetGravityY(), -9.81f);
    EXPECT_EQ(scene->clientBehaviorBits(0), 15u);
    EXPECT_EQ(scene->dispatcherThreads(), 1u);
    EXPECT_EQ(scene->filterShader(), &KR::kinetraPhysX3FilterShader);
    EXPECT_NE(scene->contactModifyCallback(), nullptr);
    ASSERT_NE(PhysXUtils::GetKinetraScene(), nullptr);
    EXPECT_EQ(PhysXUtils::GetKinetraScene()->getWorldUpDirection().y, 1.0f);
    EXPECT_NE(PhysXUtils::GetControllerManager(), nullptr);

    // One scene: a second create keeps the first.
    PhysXUtils::CreateScene();
    EXPECT_EQ(PhysXUtils::GetScene(), scene);

    PhysXUtils::Simulate(1.0f / 60.0f);
    // An exact float comparison holds because both sides come from the same constant expression
    // and the step is stored unchanged. The length tolerance below is the 1.0 the kit itself was
    // created with.
    EXPECT_EQ(PhysXUtils::GetLastTimeStep(), 1.0f / 60.0f);
    EXPECT_EQ(PhysXUtils::GetLastLengthTolerance(), 1.0f);

    PhysXUtils::DestroyScene();
    EXPECT_EQ(PhysXUtils::GetScene(), nullptr);
    EXPECT_EQ(PhysXUtils::GetKinetraScene(), nullptr);
    EXPECT_EQ(PhysXUtils::GetControllerManager(), nullptr);
    // With no scene left, a second destroy must do nothing.
    PhysXUtils::DestroyScene();

    // The scene keeps the address of this local, so DestroyScene at the end of the test has to run
    // before it goes out of scope.
    KR::KinetraPhysX3ContactModifyCallback modify;
    PhysXSceneDescription game;
    game.filterShader = GameShader;
    game.contactModifyCallback = &modify;
    PhysXUtils::CreateScene(game);
    ASSERT_NE(PhysXUtils::GetScene(), nullptr);
    EXPECT_EQ(PhysXUtils::GetScene()->filterShader(), &GameShader);
    EXPECT_EQ(PhysXUtils::GetScene()->contactModifyCallback(), &modify);
    PhysXUtils::DestroyScene();
}

TEST_F(PhysXUtilsTest, CreateRigidActorAcceptsSphereCapsuleBoxAndCallersGeometryOnly)
{
    struct Case {
        int32_t geometry;
        bool made;
    };
    // Covers both ends (-1 and 6) and the gaps at 1 and 4. Each number is tried as static and as
    // dynamic, so the four accepted ones make eight actors.
    const Case cases[] = {{-1, false}, {0, true}, {1, false}, {2, true}, {3, true}, {4, false}, {5, true}, {6, false}};
    const pp::Transform pose(pp::Vec3{1.0f, 2.0f, 3.0f});
    for (const Case& c : cases)
        for (int32_t dynamic : {0, 1}) {
            pp::RigidActor* actor = PhysXUtils::CreateRigidActor(c.geometry, dynamic, pose, 10.0f);
            ASSERT_EQ(actor != nullptr, c.made) << "geometry " << c.geometry;
            if (!actor)
                continue;
            // The geometry number is checked but adds no shape: the caller has to attach one.
            EXPECT_EQ(actor->shapeCount(), 0u);
            EXPECT_EQ(actor->kind(), dynamic ? pp::ActorKind::Dynamic : pp::ActorKind::Static);
            EXPECT_EQ(actor->globalPose().p.y, 2.0f);
            // This test makes no scene, so nothing else would release the actor before the kit
            // shuts down.
            actor->release();
        }
}

TEST_F(PhysXUtilsTest, CentreOfMassGlobalPoseComposesBodyAndLocalPoses)
{
    // Turned 90 degrees about y: the local offset (1, 0, 0) points along -z.
    const float h = 0.70710677f;
    const pp::Transform pose(pp::Vec3{5.0f, 0.0f, 0.0f}, pp::Quat{0.0f, h, 0.0f, h});
    // The downcast is valid because the second argument, 1, asks for a dynamic actor; a static one
    // is not a RigidBody.
    auto* body = static_cast<pp::RigidBody*>(PhysXUtils::CreateRigidActor(3, 1, pose, 1.0f));
    ASSERT_NE(body, nullptr);
    body->setCMassLocalPose(pp::Transform(pp::Vec3{1.0f, 0.0f, 0.0f}));
    pp::Transform out;
    PhysXUtils::GetCentreOfMassGlobalPose(*body, out);
    // Body pose first, then local: (5, 0, 0) plus the turned offset (0, 0, -1) gives (5, 0, -1).
    // Composed the other way round the result would be (6, 0, 0), so the test also fixes the
    // order.
    EXPECT_NEAR(out.p.x, 5.0f, 1e-5f);
    EXPECT_NEAR(out.p.z, -1.0f, 1e-5f);
    EXPECT_NEAR(out.q.y, h, 1e-5f);
    body->release();
}

// ---- Cooking from 3D instances built with the model writer.

struct DatabaseDeleter {
    void operator()(Tav3dDatabase* d) const { Tav3dDatabase::Destroy(d); }
};
using DatabasePtr = std::unique_ptr<Tav3dDatabase, DatabaseDeleter>;
// Tests declare the InstancePtr after the DatabasePtr; locals are destroyed in reverse, so the
// instance goes before the database it was created from.
struct InstanceDeleter {
    void operator()(Tav3dInstance* i) const { Tav3dInstance::Destroy(i); }
};
using InstancePtr = std::unique_ptr<Tav3dInstance, InstanceDeleter>;

// Failures are reported with EXPECT because ASSERT cannot be used in a function that returns a
// value. The result may therefore be null, and callers assert on it before use.
DatabasePtr Load(const tavmodel::Model& model)
{
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(tavmodel::WriteModel(model, &bytes, &error)) << error;
    Tav3dLoadError loadError;
    Tav3dDatabase* db =
        Tav3dDatabase::CreateFromMemory(nullptr, "cook.bof", bytes, Tav3dDatabase::kFlagPlainFile, &loadError);
    EXPECT_NE(db, nullptr) << loadError.text;
    return DatabasePtr(db);
}

// A root scene with one sub-scene per mesh given.
tavmodel::Model Model(std::vector<tavmodel::Mesh> meshes)
{
    tavmodel::Model model;
    model.version = "cook 1";
    tavmodel::Scene root;
    root.name = "ROOT";
    for (size_t i = 0; i < meshes.size(); ++i) {
        tavmodel::Scene sub;
        sub.name = "part" + std::to_string(i);
        sub.mesh = static_cast<int32_t>(i);
        root.children.push_back(sub);
    }
    model.meshes = std::move(meshes);
    model.scenes = {root};
    return model;
}

// A strip of `quads` quads: 2 * (quads + 1) vertices, 6 * quads indices.
tavmodel::Mesh Strip(int32_t quads)
{
    tavmodel::Mesh mesh;
    mesh.name = "strip";
    tavmodel::Material material;
    for (int32_t i = 0; i <= quads; ++i)
        for (int32_t side = 0; side < 2; ++side) {
            tavmodel::Vertex v;
            v.position[0] = static_cast<float>(i) * 0.01f;
            v.position[2] = static_cast<float>(side);
            material.vertices.push_back(v);
        }
    for (int32_t i = 0; i < quads; ++i) {
        // Vertices come in pairs, 2 * i at z = 0 and 2 * i + 1 at z = 1, so neighbouring quads
        // share a pair. Quad 1 starts at 2 and gives triangles (2, 3, 4) and (3, 5, 4).
        const int32_t a = 2 * i;
        material.indices.insert(material.indices.end(), {a, a + 1, a + 2, a + 1, a + 3, a + 2});
    }
    mesh.materials.push_back(material);
    return mesh;
}

// One triangle repeated: 3 vertices, 3 * triangles indices.
tavmodel::Mesh Repeated(int32_t triangles)
{
    // Holding the vertices at three lets the index count grow alone, so a refusal can be put down
    // to the index buffer.
    tavmodel::Mesh mesh;
    mesh.name = "repeated";
    tavmodel::Material material;
    for (int32_t i = 0; i < 3; ++i) {
        tavmodel::Vertex v;
        v.position[0] = i == 1 ? 1.0f : 0.0f;
        v.position[2] = i == 2 ? 1.0f : 0.0f;
        material.vertices.push_back(v);
    }
    for (int32_t t = 0; t < triangles; ++t)
        material.indices.insert(material.indices.end(), {0, 1, 2});
    mesh.materials.push_back(material);
    return mesh;
}

TEST_F(PhysXUtilsTest, CookingABoxModelGivesTwelveTriangles)
{
    DatabasePtr db = Load(Model({tavmodel::MakeCube("cube", 2.0f, -1)}));
    ASSERT_TRUE(db);
    InstancePtr instance(db->CreateInstance(nullptr, "ROOT", 0));
    ASSERT_TRUE(instance);
    pp::TriangleMesh* mesh = nullptr;
    ASSERT_EQ(PhysXUtils::CookTriangleMeshFromInstance(*instance, mesh), 1);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->triangleCount(), 12u);
    EXPECT_NEAR(mesh->localBounds().maximum.x, 1.0f, 1e-5f);
    mesh->release();

    pp::ConvexMesh* hull = nullptr;
    ASSERT_EQ(PhysXUtils::CookConvexMeshFromInstance(*instance, hull), 1);
    ASSERT_NE(hull, nullptr);
    // The hull joins the two coplanar triangles of each cube face: 12 triangles become 6 polygons.
    EXPECT_EQ(hull->polygons().size(), 6u);
    hull->release();
}

TEST_F(PhysXUtilsTest, SeveralSubScenesStayApartInOneCookedMesh)
{
    // Two cubes of different sizes: with the vertex base added to the second
    // cube's indices, its triangles use its own (larger) corners.
    DatabasePtr db = Load(Model({tavmodel::MakeCube("small", 2.0f, -1), tavmodel::MakeCube("big", 4.0f, -1)}));
    ASSERT_TRUE(db);
    InstancePtr instance(db->CreateInstance(nullptr, "ROOT", 0));
    ASSERT_TRUE(instance);
    pp::TriangleMesh* mesh = nullptr;
    ASSERT_EQ(PhysXUtils::CookTriangleMeshFromInstance(*instance, mesh), 1);
    ASSERT_NE(mesh, nullptr);
    // Must stop the test on a mismatch, since the loop below reads triangles 0 to 23 without
    // another check.
    ASSERT_EQ(mesh->triangleCount(), 24u);
    std::set<uint32_t> first, second;
    for (uint32_t t = 0; t < 24; ++t)
        for (uint32_t index : mesh->triangle(t))
            (t < 12 ? first : second).insert(index);
    // The sets are sorted, so the first cube's greatest index lying below the second's smallest
    // proves that they share no vertex.
    EXPECT_LT(*first.rbegin(), *second.begin());
    for (uint32_t index : second)
        EXPECT_NEAR(std::abs(mesh->vertices()[index].x), 2.0f, 1e-5f);
    mesh->release();
}

TEST_F(PhysXUtilsTest, AnInstanceThatDoesNotFitTheCookingBuffersIsRefused)
{
    // Each refusal has one cause. Strip(5461) has 32766 indices, a count that fits, so its
    // vertices alone are too many. Strips of 5000 and 461 quads fit singly but add up to 10002 +
    // 924 = 10926 vertices, again with 32766 indices. The two repeated meshes have 6 vertices but
    // 18000 + 15000 = 33000 indices.
    struct Case {
        const char* name;
        std::vector<tavmodel::Mesh> meshes;
        int32_t cooked;
    };
    // 5460 quads: 10922 vertices (fits); 5461: 10924 (does not). 10922
    // triangles are 32766 indices (fit), 10923 are 32769 (do not).
    Case cases[] = {
        {"largest that fits", {Strip(5460)}, 1},
        {"one quad too many vertices", {Strip(5461)}, 0},
        {"vertex base pushes past the buffer", {Strip(5000), Strip(461)}, 0},
        {"most indices that fit", {Repeated(10922)}, 1},
        {"too many indices", {Repeated(10923)}, 0},
        {"indices of two meshes too many", {Repeated(6000), Repeated(5000)}, 0},
    };
    for (const Case& c : cases) {
        DatabasePtr db = Load(Model(c.meshes));
        ASSERT_TRUE(db) << c.name;
        InstancePtr instance(db->CreateInstance(nullptr, "ROOT", 0));
        ASSERT_TRUE(instance) << c.name;
        // A non-null marker that is compared and not dereferenced: it shows that a refused cook
        // leaves the output untouched, which a null start could not tell from a reset to null.
        pp::TriangleMesh* sentinel = reinterpret_cast<pp::TriangleMesh*>(uintptr_t{0x10});
        pp::TriangleMesh* mesh = sentinel;
        EXPECT_EQ(PhysXUtils::CookTriangleMeshFromInstance(*instance, mesh), c.cooked) << c.name;
        if (c.cooked)
            mesh->release();
        else
            EXPECT_EQ(mesh, sentinel) << c.name;
    }
}

} // namespace
