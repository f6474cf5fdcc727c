// A balloon as its renderer draws it: a real balloon on Bullet and its
// renderer on a balloon model with blend targets for the inflation shapes and
// the flaps and the ring as a scene of its own; and the game's balloon model,
// whose shapes and ring the renderer finds.

#include "Renderable/RenderObject/BalloonRenderable.h"

#include "Balloon/Balloon.h"
#include "Balloon/BalloonShape.h"
#include "Balloon/BalloonWorld.h"
#include "DynamicObject/DynamicObject.h"
#include "ProfileManager.h"
#include "TestObjects.h"
#include "WorldFixtures.h"

#include "Tav3dDatabase.h"
#include "Tav3dInstance.h"
#include "TavFile.h"
#include "TavModelWriter.h"
#include "TempDir.h"

#include "platform/physics/Material.h"
#include "platform/physics/Physics.h"
#include "platform/physics/RigidDynamic.h"
#include "platform/physics/Scene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

namespace {

namespace pp = platform::physics;
using BalloonShape::kInitialInflate;
using BalloonShape::kLargeInflate;
using BalloonShape::kLeftDeflate;
using BalloonShape::kMediumInflate;
using BalloonShape::kRightDeflate;

constexpr const char* kPhysics = R"({"Name": "ST_Balloon", "Joints": [], "Shapes": [
  {"Name": "COL_Balloon", "Type": "sphere", "Size": [30, 30, 30]}]})";

class BalloonRenderableTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TavFile::SetResourceDirectory(m_temp.Str().c_str());
        TavFile::InitialiseFileSystem();
        ProfileManager::Initialise();
        m_physics = pp::createBulletPhysics();
        m_context.physics = m_physics;
        m_context.scene = m_physics->createScene(pp::SceneDesc{});
        m_context.defaultMaterial = m_physics->createMaterial(0.5f, 0.5f, 0.0f);
        m_objects = std::make_unique<worldtest::TestObjects>(m_temp.Path(), m_context);
        DynamicObject::InitialiseSystem();
        worldtest::WriteFile(m_temp.Path(), "Media/Objects/Balloon/Balloon_Physics.json", kPhysics);
        worldtest::WriteFile(m_temp.Path(), Balloon::kSpecPath,
                             R"({"PHYSICS_PATH": "Media/Objects/Balloon/Balloon_Physics.json",
  "PHYSICS_DATA": {"ST_Balloon": {"Density": 5}}, "FactoryType": "Fluff",
  "BALLOON_DATA": {"INFLATION_TIME": 1.0, "RING_NAME": "Ring"}})");
        // A balloon model as the renderer expects one: a sphere on its knot
        // with the three inflation shapes and the flaps, and the ring.
        const std::string text = R"({"textures": [{"name": "t", "generate": "checker", "size": 2}],
          "meshes": [{"name": "balloon", "generate": "sphere", "radius": 0.15, "rings": 4, "segments": 6,
                      "texture": "t", "blendTargets": [
                        {"name": "Balloon_Initial_Inflate", "scale": [0.15, 0.15, 0.15], "pivot": [0, -0.15, 0]},
                        {"name": "Balloon_Medium_Inflate", "scale": [0.6, 0.6, 0.6], "pivot": [0, -0.15, 0]},
                        {"name": "Balloon_Large_Inflate", "scale": [1.0, 1.05, 1.0], "pivot": [0, -0.15, 0]},
                        {"name": "Balloon_Initial_Deflate", "scale": [0.5, 0.35, 0.5], "pivot": [0, -0.15, 0]},
                        {"name": "Balloon_Left_Deflate", "offset": [-0.04, 0, 0]},
                        {"name": "Balloon_Right_Deflate", "offset": [0.04, 0, 0]}]},
                     {"name": "ring", "generate": "box", "size": [0.03, 0.005, 0.03], "texture": "t"}],
          "scenes": [{"name": "ENVIRONMENT", "children": [{"name": "Balloon", "mesh": "balloon",
                                                          "translation": [0, 0.15, 0]}]},
                     {"name": "Ring", "mesh": "ring"}]})";
        m_asset.reset(Build(text));
        ASSERT_NE(m_asset, nullptr);
    }
    void TearDown() override
    {
        m_renderer.reset();
        m_objects.reset();
        m_asset.reset();
        m_physics->release();
        ProfileManager::Deinitialise();
        TavFile::ShutdownFileSystem();
    }

    static Tav3dDatabase* Build(const std::string& text)
    {
        tavmodel::Model model;
        std::string error;
        std::vector<uint8_t> bytes;
        if (!tavmodel::ModelFromJSON(text.data(), text.size(), &model, &error) ||
            !tavmodel::WriteModel(model, &bytes, &error)) {
            ADD_FAILURE() << error;
            return nullptr;
        }
        return Tav3dDatabase::CreateFromMemory(nullptr, "balloon.bof", bytes, Tav3dDatabase::kFlagPlainFile);
    }

    // A balloon of the kind at 1 m, full, and its renderer.
    Balloon* Make(int32_t kind)
    {
        m_renderer.reset();
        Balloon* balloon =
            Balloon::Create(Balloon::kSpecPath, pp::Transform(pp::Vec3{0.0f, 1.0f, 0.0f}), kind, m_balloons);
        EXPECT_NE(balloon, nullptr);
        if (!balloon)
            return nullptr;
        balloon->SetInflation(1.0f);
        m_renderer = std::make_unique<BalloonRenderable>(m_asset.get(), balloon->GetPhysics(), true, "balloon",
                                                         nullptr, *balloon);
        return balloon;
    }

    struct DatabaseDeleter {
        void operator()(Tav3dDatabase* db) const { Tav3dDatabase::Destroy(db); }
    };
    tavtest::TempDir m_temp;
    pp::Physics* m_physics = nullptr;
    PhysicsBuildContext m_context;
    std::unique_ptr<worldtest::TestObjects> m_objects;
    QuietBalloonWorld m_balloons;
    std::unique_ptr<Tav3dDatabase, DatabaseDeleter> m_asset;
    std::unique_ptr<BalloonRenderable> m_renderer;
};

// The model's six blend targets take the weights of the inflation, and the
// specular value grows from 0.05 at the smallest full balloon to 1.
TEST_F(BalloonRenderableTest, TheInflationShapesAndTheSpecularFollowTheInflation)
{
    Balloon* balloon = Make(0);
    ASSERT_NE(balloon, nullptr);
    for (int32_t t = 0; t < BalloonShape::kTargetCount; ++t)
        EXPECT_GE(m_renderer->GetInstanceWeight(t), 0.0f) << BalloonShape::kTargetNames[t];
    struct Case {
        float f;
        float initial, medium, large, specular;
    };
    const Case cases[] = {
        {0.25f, 0.5f, 0.5f, 0.0f, 0.0f}, {0.75f, 0.0f, 0.5f, 0.5f, 0.05f + 0.95f * 0.45f / 0.7f},
        {1.2f, 0.0f, 0.0f, 1.0f, 1.0f},  {0.29f, 0.42f, 0.58f, 0.0f, 0.0f},
        {0.3f, 0.4f, 0.6f, 0.0f, 0.05f}, {1.0f, 0.0f, 0.0f, 1.0f, 1.0f},
    };
    for (const Case& c : cases) {
        balloon->SetInflation(c.f);
        m_renderer->UpdateAnimations(1.0f / 30.0f);
        EXPECT_NEAR(m_renderer->GetInstanceWeight(kInitialInflate), c.initial, 1e-5f) << c.f;
        EXPECT_NEAR(m_renderer->GetInstanceWeight(kMediumInflate), c.medium, 1e-5f) << c.f;
        EXPECT_NEAR(m_renderer->GetInstanceWeight(kLargeInflate), c.large, 1e-5f) << c.f;
        EXPECT_NEAR(m_renderer->GetSpecular(), c.specular, 1e-5f) << c.f;
    }
}

// A deflating balloon flaps side to side, harder as it empties: nothing at
// 0.6, up to 0.8 at 0.1; a floating one never flaps.
TEST_F(BalloonRenderableTest, ADeflatingBalloonFlapsHarderAsItEmpties)
{
    Balloon* balloon = Make(0);
    ASSERT_NE(balloon, nullptr);
    balloon->Activate();
    balloon->SetInflation(0.1f);
    float most = 0.0f;
    for (int i = 0; i < 30; ++i) {
        m_renderer->UpdateAnimations(1.0f / 30.0f);
        most = std::max({most, m_renderer->GetInstanceWeight(kLeftDeflate), m_renderer->GetInstanceWeight(kRightDeflate)});
    }
    EXPECT_EQ(most, 0.0f);
    balloon->Deflate(false);
    for (const auto& [f, amplitude] : {std::pair{0.6f, 0.0f}, std::pair{0.1f, 0.8f}}) {
        balloon->SetInflation(f);
        float left = 0.0f;
        float right = 0.0f;
        for (int i = 0; i < 60; ++i) {
            m_renderer->UpdateAnimations(1.0f / 30.0f);
            left = std::max(left, m_renderer->GetInstanceWeight(kLeftDeflate));
            right = std::max(right, m_renderer->GetInstanceWeight(kRightDeflate));
            // Never both sides at once.
            EXPECT_TRUE(m_renderer->GetInstanceWeight(kLeftDeflate) == 0.0f ||
                        m_renderer->GetInstanceWeight(kRightDeflate) == 0.0f);
        }
        EXPECT_LE(left, amplitude + 1e-5f) << f;
        EXPECT_LE(right, amplitude + 1e-5f) << f;
        EXPECT_GT(left, amplitude - 0.05f) << f;
        EXPECT_GT(right, amplitude - 0.05f) << f;
    }
}

// The tint is the balloon's colour; a balloon without a colour (none picked
// yet) is drawn untinted.
TEST_F(BalloonRenderableTest, TheTintIsTheBalloonsColour)
{
    for (const int32_t kind : {0, 1, 2, 3, -1}) {
        ASSERT_NE(Make(kind), nullptr);
        const float* colour = m_renderer->GetColour();
        if (kind < 0) {
            EXPECT_EQ(m_renderer->GetColourIndex(), -1);
            for (int k = 0; k < 4; ++k)
                EXPECT_EQ(colour[k], BalloonRenderable::kUntinted[k]);
            continue;
        }
        EXPECT_EQ(m_renderer->GetColourIndex(), kind);
        for (int k = 0; k < 3; ++k)
            EXPECT_FLOAT_EQ(colour[k], BalloonShape::kColours[kind][k]) << kind;
        EXPECT_EQ(colour[3], 1.0f);
    }
}

// The ring shows at the string's loose end while the balloon floats free or
// hangs from a finger's point, and hides once it is tied to something else
// or loses its air.
TEST_F(BalloonRenderableTest, TheRingShowsWhileFreeOrOnAPointNotTiedOrDeflating)
{
    Balloon* balloon = Make(0);
    ASSERT_NE(balloon, nullptr);
    ASSERT_NE(m_renderer->GetRing(), nullptr);
    // Still being blown up: it floats on nothing yet, and shows its ring.
    m_renderer->UpdateAnimations(1.0f / 30.0f);
    EXPECT_TRUE(m_renderer->IsRingShown());
    balloon->Activate();
    m_renderer->UpdateAnimations(1.0f / 30.0f);
    ASSERT_TRUE(m_renderer->IsRingShown());
    // Just below the knot, which is where the balloon is.
    const TavMatrix& free = m_renderer->GetRing()->worldMatrix;
    EXPECT_NEAR(free.rows[3][0], 0.0f, 1e-4f);
    EXPECT_NEAR(free.rows[3][1], 1.0f, 0.03f);
    EXPECT_LE(free.rows[3][1], 1.0f);

    // On a finger's point 0.5 m below: the ring is at the point.
    pp::RigidDynamic* finger = m_physics->createRigidDynamic(pp::Transform(pp::Vec3{0.3f, 0.5f, 0.0f}));
    finger->setKinematic(true);
    m_context.scene->addActor(*finger);
    ASSERT_TRUE(balloon->AttachAtPoint(finger, pp::Vec3{0.3f, 0.5f, 0.0f}));
    m_renderer->UpdateAnimations(1.0f / 30.0f);
    ASSERT_TRUE(m_renderer->IsRingShown());
    EXPECT_NEAR(m_renderer->GetRing()->worldMatrix.rows[3][0], 0.3f, 1e-4f);
    EXPECT_NEAR(m_renderer->GetRing()->worldMatrix.rows[3][1], 0.5f, 1e-4f);

    // Tied to the character: hidden.
    ASSERT_TRUE(balloon->AttachToCharacter(finger, pp::Vec3{0.3f, 0.5f, 0.0f}, &m_context, 0));
    m_renderer->UpdateAnimations(1.0f / 30.0f);
    EXPECT_FALSE(m_renderer->IsRingShown());
    // Let go, it shows again; deflating, it hides.
    balloon->Detach();
    m_renderer->UpdateAnimations(1.0f / 30.0f);
    EXPECT_TRUE(m_renderer->IsRingShown());
    balloon->Deflate(false);
    m_renderer->UpdateAnimations(1.0f / 30.0f);
    EXPECT_FALSE(m_renderer->IsRingShown());
    balloon->Detach();
    m_renderer.reset();
    finger->release();
}

// The game's own balloon model: the ring is a scene of its own, so the
// renderer has it, and its six shapes take the weights. The drawn bounds
// (the collision sphere) follow the inflation: a quarter-full balloon is 3/8
// of the full one's width, which is 0.3 m and a little taller; it is drawn
// without the frustum test, its model's box being only its base shape.
TEST_F(BalloonRenderableTest, TheGamesBalloonModelHasItsShapesAndItsRing)
{
    std::ifstream in(std::string(TAV_CONTENT_DIR) + "/objects/ST_Balloon.json", std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    m_asset.reset(Build(text));
    ASSERT_NE(m_asset, nullptr);
    Balloon* balloon = Make(2);
    ASSERT_NE(balloon, nullptr);
    ASSERT_NE(m_renderer->GetFirstInstance(GameRenderable::kOpaquePass), nullptr);
    ASSERT_NE(m_renderer->GetRing(), nullptr);
    EXPECT_EQ(m_renderer->ExtraRenderFlags(), 16u);
    for (int32_t t = 0; t < BalloonShape::kTargetCount; ++t)
        EXPECT_GE(m_renderer->GetInstanceWeight(t), 0.0f) << BalloonShape::kTargetNames[t];
    // Made full: the full shape's bounds before any frame.
    EXPECT_NEAR(m_renderer->GetCollisionRadius(), 0.1575f, 3e-3f);
    balloon->Activate();
    m_renderer->UpdateAnimations(1.0f / 30.0f);
    EXPECT_TRUE(m_renderer->IsRingShown());
    EXPECT_EQ(m_renderer->GetInstanceWeight(kLargeInflate), 1.0f);
    EXPECT_EQ(m_renderer->GetColourIndex(), 2);
    // The ring at the knot widens the box by its own few millimetres.
    for (const auto& [f, radius] : {std::pair{0.25f, 0.15f * 0.375f}, std::pair{1.0f, 0.1575f}}) {
        balloon->SetInflation(f);
        m_renderer->UpdateAnimations(1.0f / 30.0f);
        EXPECT_NEAR(m_renderer->GetCollisionRadius(), radius, 3e-3f) << f;
    }
}

} // namespace
