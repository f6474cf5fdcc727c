// Step connections from a "STEPS" node's markers, dropped onto the ground by
// the physics ray.

#include "InputGeom.h"
#include "NavPathfinderHelpers.h"

#include "Tav3dDatabase.h"
#include "Tav3dInstance.h"
#include "TavModelWriter.h"

#include "platform/physics/Geometry.h"
#include "platform/physics/Material.h"
#include "platform/physics/Physics.h"
#include "platform/physics/RigidActor.h"
#include "platform/physics/Scene.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pp = platform::physics;

namespace input_geom_steps_tests {

struct Marker {
    std::string name;
    float at[3];
};

// A model whose root scene "CONNECTIONS" holds one node `node` with the
// markers as children, in the order given.
class StepsModel {
public:
    // Builds the model as data, writes it to bytes and loads those bytes again, so loadSteps is
    // handed an instance made by the engine's own loader.
    StepsModel(const char* node, const std::vector<Marker>& markers)
    {
        tavmodel::Model model;
        model.version = "steps 1";
        tavmodel::Scene root;
        root.name = "CONNECTIONS";
        tavmodel::Scene steps;
        steps.name = node;
        for (const Marker& marker : markers) {
            tavmodel::Scene child;
            child.name = marker.name;
            std::copy(marker.at, marker.at + 3, child.translation);
            steps.children.push_back(child);
        }
        root.children.push_back(steps);
        model.scenes = {root};
        std::vector<uint8_t> bytes;
        std::string error;
        // gtest's fatal assertions cannot be used in a constructor, so a failure here is recorded
        // and construction goes on. `database` and `instance` may then stay null.
        EXPECT_TRUE(tavmodel::WriteModel(model, &bytes, &error)) << error;
        Tav3dLoadError loadError;
        database = Tav3dDatabase::CreateFromMemory(nullptr, "steps.bof", bytes, Tav3dDatabase::kFlagPlainFile,
                                                   &loadError);
        EXPECT_NE(database, nullptr) << loadError.text;
        if (database)
            instance = std::make_unique<Tav3dInstance>(nullptr, database->FindScene("CONNECTIONS"), 0);
    }
    ~StepsModel()
    {
        // The instance was made from a scene that belongs to the database, so it goes first.
        instance.reset();
        Tav3dDatabase::Destroy(database);
    }
    // Needs a loaded instance. The first child is the single node the constructor put under
    // "CONNECTIONS".
    const Tav3dSubInstance* Node() const { return &instance->children[0]; }

    Tav3dDatabase* database = nullptr;
    std::unique_ptr<Tav3dInstance> instance;
};

// A Bullet scene with one ground box whose top is at y = 0 over x and z in
// [-10, 10].
class Ground {
public:
    Ground()
    {
        physics = pp::createBulletPhysics();
        scene = physics->createScene(pp::SceneDesc{});
        material = physics->createMaterial(0.5f, 0.5f, 0.0f);
        // The box is centred at y = -0.5 with a half height of 0.5, which puts its top at -0.5 +
        // 0.5 = 0.
        pp::RigidActor* ground = physics->createRigidStatic(pp::Transform{pp::Vec3(0, -0.5f, 0)});
        ground->createShape(pp::BoxGeometry{pp::Vec3(10, 0.5f, 10)}, *material);
        scene->addActor(*ground);
    }
    ~Ground() { physics->release(); }
    pp::Physics* physics = nullptr;
    pp::Scene* scene = nullptr;
    pp::Material* material = nullptr;
};

TEST(InputGeomSteps, ThreeMarkersMakeFourConnectionsDroppedOntoTheGround)
{
    // Listed out of order: the number after the seventh character orders
    // them. The last marker stands beyond the ground and keeps its height.
    const StepsModel model("STEPS_Platform", {{"STEPMRK2", {20.0f, 0.7f, 3.0f}},
                                              {"STEPMRK0", {1.0f, 0.3f, 2.0f}},
                                              {"STEPMRK1", {2.0f, 0.2f, 2.0f}}});
    // Must stop the test here: without a database there is no instance, and Node() would
    // dereference null.
    ASSERT_NE(model.database, nullptr);
    const Ground ground;
    InputGeom geometry;
    navtest::RecordingContext context;
    // The return value 1 means success and is not a count; the connections are counted separately
    // below.
    ASSERT_EQ(geometry.loadSteps(&context, model.instance.get(), model.Node(), 0.4f, ground.scene), 1);
    ASSERT_EQ(geometry.getOffMeshConnectionCount(), 4);
    // Markers 0 and 1 start at heights 0.3 and 0.2 and both end at 0.05, just above the ground at
    // 0. The height therefore comes from the ray's hit and not from the marker.
    const float p0[3] = {1.0f, 0.05f, 2.0f};
    const float p1[3] = {2.0f, 0.05f, 2.0f};
    const float p2[3] = {20.0f, 0.7f, 3.0f};
    // Each pair of neighbouring markers gives a connection forward and then one back, so three
    // markers make 2 * 2 = 4.
    const float* expected[4][2] = {{p0, p1}, {p1, p0}, {p1, p2}, {p2, p1}};
    for (int32_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        // Six floats per connection: the start's x, y, z and then the end's.
        const float* v = geometry.getOffMeshConnectionVerts() + 6 * i;
        for (int j = 0; j < 3; ++j) {
            EXPECT_NEAR(v[j], expected[i][0][j], 1e-3f);
            EXPECT_NEAR(v[3 + j], expected[i][1][j], 1e-3f);
        }
        EXPECT_FLOAT_EQ(geometry.getOffMeshConnectionRads()[i], 0.4f);
        EXPECT_EQ(geometry.getOffMeshConnectionDirs()[i], 1);
        EXPECT_EQ(geometry.getOffMeshConnectionAreas()[i], 1);
        EXPECT_EQ(geometry.getOffMeshConnectionFlags()[i], 6);
        // Ids count up from 1000 in the order the connections are added.
        EXPECT_EQ(geometry.getOffMeshConnectionId()[i], 1000u + static_cast<uint32_t>(i));
    }
}

TEST(InputGeomSteps, WithoutAPhysicsSceneMarkersKeepTheirHeightAndOtherNodesAddNothing)
{
    const StepsModel steps("STEPS_A", {{"STEPMRK0", {0, 0.3f, 0}}, {"STEPMRK1", {1, 0.6f, 0}}});
    const StepsModel other("LADDER_A", {{"STEPMRK0", {0, 0.3f, 0}}, {"STEPMRK1", {1, 0.6f, 0}}});
    InputGeom geometry;
    // The markers are the same as in the other model and just the node's name differs. A node that
    // is not a "STEPS" node is passed over and still reported as success.
    ASSERT_EQ(geometry.loadSteps(nullptr, other.instance.get(), other.Node(), 0.3f, nullptr), 1);
    EXPECT_EQ(geometry.getOffMeshConnectionCount(), 0);
    // Loaded into the same geometry, so the count of 2 also shows that the first call left nothing
    // behind.
    ASSERT_EQ(geometry.loadSteps(nullptr, steps.instance.get(), steps.Node(), 0.3f, nullptr), 1);
    ASSERT_EQ(geometry.getOffMeshConnectionCount(), 2);
    // Index 1 is the start's y and index 4 the end's y of the first connection.
    EXPECT_FLOAT_EQ(geometry.getOffMeshConnectionVerts()[1], 0.3f);
    EXPECT_FLOAT_EQ(geometry.getOffMeshConnectionVerts()[4], 0.6f);
}

TEST(InputGeomSteps, TheTwoHundredAndFiftySeventhConnectionIsNotAdded)
{
    // 130 markers: 129 pairs would make 258 connections.
    std::vector<Marker> markers;
    // The numbers run to three digits, so they must be ordered by value: ordered as text,
    // STEPMRK10 would come before STEPMRK2 and the ends checked below would differ.
    for (int i = 0; i < 130; ++i)
        markers.push_back({"STEPMRK" + std::to_string(i), {static_cast<float>(i) * 0.1f, 0.0f, 0.0f}});
    const StepsModel model("STEPS_Long", markers);
    InputGeom geometry;
    // Reaching the limit is not an error for loadSteps: it still returns 1, and the connections
    // that found no room are left out.
    ASSERT_EQ(geometry.loadSteps(nullptr, model.instance.get(), model.Node(), 0.3f, nullptr), 1);
    EXPECT_EQ(geometry.getOffMeshConnectionCount(), InputGeom::kMaxOffMeshConnections);
    // The last one stored is the 256th: from marker 128 back to 127.
    const float* last = geometry.getOffMeshConnectionVerts() + 6 * 255;
    // Index 255 is odd, so it is the way back of pair 255 / 2 = 127, the one between markers 127
    // and 128. Their x values are 12.7 and 12.8.
    EXPECT_NEAR(last[0], 12.8f, 1e-4f);
    EXPECT_NEAR(last[3], 12.7f, 1e-4f);
    const float a[3] = {};
    // With the table full a direct call answers false, which is how a caller learns that the
    // connection was not stored.
    EXPECT_FALSE(geometry.addOffMeshConnection(a, a, 0.3f, 1, 1, 6));
}

} // namespace input_geom_steps_tests
