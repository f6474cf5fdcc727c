// The punch bag's chain as its renderer draws it: a real bag (handle, bag and
// chain joint on Bullet) and its renderer without a model.

#include "Renderable/RenderObject/PunchBagRenderable.h"

#include "DynamicObject/DynamicObject.h"
#include "ProfileManager.h"
#include "PunchBag/PunchBag.h"
#include "TestObjects.h"
#include "TrainingItem.h"
#include "TrainingItemWorld.h"
#include "WorldFixtures.h"

#include "TavFile.h"
#include "TempDir.h"

#include "platform/physics/Material.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Scene.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

namespace pp = platform::physics;

// A stand holding a handle from which the bag hangs on the chain joint: both
// anchors at 2.0 m; the chain is drawn from 0.35 m above the handle's.
constexpr const char* kBlueprint = R"({"Name": "Stand",
  "Shapes": [{"Name": "COL_Stand", "Type": "box", "Position": [0, 105, -30], "Size": [10, 210, 10]}],
  "Joints": [{"Name": "HandleJoint", "ParentOffset": [0, 205, 0], "ChildOffset": [0, 0, 0],
    "Child": {"Name": "JObject_Handle", "Transform": {"Position": [0, 205, 0], "Rotation": [0, 0, 0, 1]},
      "Shapes": [{"Name": "COL_Handle", "Type": "box", "Size": [20, 10, 20]}],
      "Joints": [{"Name": "joint7", "ParentOffset": [0, -5, 0], "ChildOffset": [0, 50, 0],
        "Child": {"Name": "JObject_Bag", "Transform": {"Position": [0, 150, 0], "Rotation": [0, 0, 0, 1]},
          "Shapes": [{"Name": "COL_Bag", "Type": "box", "Size": [56, 100, 56]}], "Joints": []}}]}}]})";

// A looping animation that never ends by itself.
class Endless final : public GameRenderObjectAnimation {
public:
    // The duration is far beyond what the tests step through: ten frames of 0.1 s bring time to
    // about 1.0 of 1000. Advance leaves its matrix argument as it was, so playing this animation
    // has no effect other than being attached.
    Endless() { duration = 1000.0f; }
    void Advance(float dt, TavMatrix&) override { time += dt; }
};

// Runs each test on a real bag and its renderer. Frame steps the renderer and then asks it for the
// strip, leaving the result in m_strip (upper, middle and lower point) and m_colour for the test
// to check.
class PunchBagChain : public ::testing::Test {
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
        // The dynamic object system and the bag's factory have to be registered before
        // CreateFromSpecification below, which finds the class by the specification's factoryType
        // "PunchBag".
        DynamicObject::InitialiseSystem();
        m_factory.Register();
        worldtest::WriteFile(m_temp.Path(), "Media/Objects/Test/bag.json", kBlueprint);
        worldtest::TestSpec spec;
        spec.name = "ST_PunchBag";
        spec.factoryType = "PunchBag";
        spec.body = false;
        spec.extra = R"(, "PHYSICS_PATH": "Media/Objects/Test/bag.json",
            "PHYSICS_DATA": {"Stand": {"Density": -1}, "JObject_Handle": {"Density": 50}, "JObject_Bag": {"Density": 100}},
            "PUNCHBAG_DATA": {"HandleName": "JObject_Handle", "ChainOffsetHandle": [0, 0.35, 0]})";
        // The cast gives null both when nothing was created and when the object is of another
        // class, so the one check below covers both before *m_bag is used.
        m_bag = dynamic_cast<PunchBag*>(DynamicObject::CreateFromSpecification(m_objects->Register(spec), pp::Transform()));
        ASSERT_NE(m_bag, nullptr);
        m_renderer = std::make_unique<PunchBagRenderable>(nullptr, m_bag->GetPhysics(), true, "bag", nullptr, *m_bag);
    }
    void TearDown() override
    {
        // Taken down in reverse: the renderer refers to the bag, the bag to its physics bodies, so
        // the physics is released after both. The reset calls do nothing on null, which matters
        // when SetUp stopped at its assertion.
        m_renderer.reset();
        m_objects.reset();
        m_factory.Unregister();
        m_physics->release();
        ProfileManager::Deinitialise();
        TavFile::ShutdownFileSystem();
    }

    // One frame of drawing after a frame step of dt.
    bool Frame(float dt)
    {
        // The fade moves in UpdateAnimations and GetChainStrip reports it, so the order makes the
        // strip show this frame's alpha, not the last one's.
        m_renderer->UpdateAnimations(dt);
        return m_renderer->GetChainStrip(m_strip[0], m_strip[1], m_strip[2], m_colour);
    }

    tavtest::TempDir m_temp;
    pp::Physics* m_physics = nullptr;
    PhysicsBuildContext m_context;
    std::unique_ptr<worldtest::TestObjects> m_objects;
    TrainingItemWorld m_world;
    // Takes a reference to m_world and so has to stay declared after it.
    TrainingItemFactory m_factory{m_world};
    PunchBag* m_bag = nullptr;
    std::unique_ptr<PunchBagRenderable> m_renderer;
    float m_strip[3][4] = {};
    float m_colour[4] = {};
};

TEST_F(PunchBagChain, TheChainRunsFromTheHandleToTheBagAndFadesInOverHalfASecond)
{
    EXPECT_EQ(m_renderer->GetChainAlpha(), 0.0f);
    ASSERT_TRUE(Frame(0.1f));
    // A step of 0.1 s out of half a second is 0.2. The drawn alpha is that times the chain's own
    // 0.85, here 0.17.
    EXPECT_NEAR(m_renderer->GetChainAlpha(), 0.2f, 1e-6f);
    EXPECT_NEAR(m_colour[3], 0.85f * 0.2f, 1e-6f);
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(Frame(0.1f));
    EXPECT_NEAR(m_renderer->GetChainAlpha(), 1.0f, 1e-6f);
    // Five steps of 0.2 reach 1 within rounding. The sixth would make 1.2 and is held at exactly
    // 1, hence the exact comparison after it.
    ASSERT_TRUE(Frame(0.1f));
    EXPECT_EQ(m_renderer->GetChainAlpha(), 1.0f);
    EXPECT_FLOAT_EQ(m_colour[0], 0.25f);
    EXPECT_FLOAT_EQ(m_colour[3], 0.85f);
    // From 0.35 m above the handle's anchor down to the bag's, which hangs
    // further than the chain is long: taut, the middle half-way.
    pp::Vec3 upper;
    pp::Vec3 middle;
    pp::Vec3 lower;
    ASSERT_TRUE(m_bag->GetChainCurve(upper, middle, lower));
    // The blueprint is in centimetres: the handle at 205 less 5 puts its anchor at 2.0 m, and
    // ChainOffsetHandle adds 0.35.
    EXPECT_NEAR(m_strip[0][1], 2.35f, 1e-3f);
    EXPECT_FLOAT_EQ(m_strip[2][1], lower.y);
    EXPECT_LT(m_strip[2][1], 2.35f - 0.35f);
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(m_strip[1][k], 0.5f * (m_strip[0][k] + m_strip[2][k]), 1e-5f);
    EXPECT_EQ(m_strip[1][3], 1.0f);
}

TEST_F(PunchBagChain, TheFadeGoesByTheFramesWhetherTheChainIsDrawnOnceTwiceOrNotAtAll)
{
    // Three frames nobody draws, then one drawn twice (a photo's frame).
    for (int i = 0; i < 3; ++i)
        m_renderer->UpdateAnimations(0.1f);
    EXPECT_NEAR(m_renderer->GetChainAlpha(), 0.6f, 1e-6f);
    m_renderer->UpdateAnimations(0.1f);
    ASSERT_TRUE(m_renderer->GetChainStrip(m_strip[0], m_strip[1], m_strip[2], m_colour));
    ASSERT_TRUE(m_renderer->GetChainStrip(m_strip[0], m_strip[1], m_strip[2], m_colour));
    EXPECT_NEAR(m_renderer->GetChainAlpha(), 0.8f, 1e-6f);
    EXPECT_NEAR(m_colour[3], 0.85f * 0.8f, 1e-6f);
}

TEST_F(PunchBagChain, WhileAnObjectAnimationPlaysTheChainIsNotDrawnAndKeepsItsAlpha)
{
    Endless animation;
    // The animation lives on this test's stack, so it is marked as not owned before the renderer
    // gets its pointer.
    animation.owned = false;
    ASSERT_EQ(m_renderer->SetObjectAnimation(&animation, 0), GameRenderObject::kAnimationStarted);
    for (int i = 0; i < 10; ++i)
        EXPECT_FALSE(Frame(0.1f));
    EXPECT_EQ(m_renderer->GetChainAlpha(), 0.0f);
    // Null with replace 1 takes the playing animation off. The next frame shows alpha 0.2, a first
    // step from zero, so the ten hidden frames added nothing to the fade.
    m_renderer->SetObjectAnimation(static_cast<GameRenderObjectAnimation*>(nullptr), 1);
    EXPECT_TRUE(Frame(0.1f));
    EXPECT_NEAR(m_renderer->GetChainAlpha(), 0.2f, 1e-6f);
}

} // namespace
