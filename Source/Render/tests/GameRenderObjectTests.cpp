// The object renderer: which passes of the model it instances, pieces bound
// to the entity's actors (static ones copied only when forced), the
// object-animation slot and the world centre; the core items' renderer and its
// level models.

#include "RenderFixtures.h"
#include "Renderable/RenderObject/GameRenderObject.h"
#include "Renderable/RenderObject/RenderCartItem.h"

#include "Entity/Physics/PhysicsEntity.h"
#include "PhysicsBlueprint.h"

#include "Tav3dDatabase.h"
#include "Tav3dInstance.h"

#include "platform/physics/RecordingPhysics.h"
#include "platform/physics/RigidActor.h"
#include "platform/physics/RigidDynamic.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace pp = platform::physics;

namespace {

Tav3dDatabase* Load(const std::vector<rendertest::Root>& roots)
{
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(tavmodel::WriteModel(rendertest::MakeModel(roots), &bytes, &error)) << error;
    return Tav3dDatabase::CreateFromMemory(nullptr, "object.bof", bytes, Tav3dDatabase::kFlagPlainFile);
}

// An animation that moves its object up by its time, `duration` long.
class RisingAnimation : public GameRenderObjectAnimation {
public:
    RisingAnimation(float length, bool* deleted) : m_deleted(deleted) { duration = length; }
    ~RisingAnimation() override
    {
        if (m_deleted)
            *m_deleted = true;
    }
    void Advance(float dt, TavMatrix& outSample) override
    {
        time += dt;
        outSample = TavMatrix();
        outSample.rows[3][1] = time;
    }

private:
    bool* m_deleted;
};

const Tav3dScene* SceneOf(const Tav3dInstance* instance)
{
    return instance ? instance->scene : nullptr;
}

} // namespace

TEST(GameRenderObjectTest, AnEnvironmentNodeReplacesTheAnimationsNode)
{
    const struct {
        std::vector<rendertest::Root> roots;
        std::vector<const char*> instanced;
    } cases[] = {
        {{{"ENVIRONMENT", false, {}}, {"ANIMATIONS", false, {}}, {"TRANSPARENCY", true, {}}},
         {"ENVIRONMENT", "TRANSPARENCY"}},
        {{{"ANIMATIONS", false, {}}, {"TRANSPARENCY", true, {}}}, {"ANIMATIONS", "TRANSPARENCY"}},
    };
    for (const auto& c : cases) {
        Tav3dDatabase* database = Load(c.roots);
        ASSERT_NE(database, nullptr);
        {
            GameRenderObject renderer(database, nullptr, true, "object");
            std::vector<const Tav3dScene*> scenes;
            for (int pass = 0; pass < 2; ++pass)
                for (const Tav3dInstance* instance : renderer.GetPassList(pass))
                    scenes.push_back(SceneOf(instance));
            std::vector<const Tav3dScene*> expected;
            for (const char* name : c.instanced)
                expected.push_back(database->FindScene(name));
            EXPECT_EQ(scenes, expected) << c.instanced[0];
            // New renderers wait for their first frame update.
            EXPECT_EQ(renderer.ready, 0);
            renderer.FrameUpdate(0.0f);
            EXPECT_EQ(renderer.ready, 1);
        }
        Tav3dDatabase::Destroy(database);
    }
}

TEST(GameRenderObjectTest, BoundPiecesFollowTheirActorsAndStaticOnesOnlyWhenForced)
{
    Tav3dDatabase* database = Load({{"ENVIRONMENT", false, {"Base", "Lid", "Loose"}}});
    ASSERT_NE(database, nullptr);
    pp::RecordingPhysics physics;
    PhysicsActorBlueprint blueprint;
    pp::RigidStatic* base = physics.createRigidStatic(pp::Transform(pp::Vec3{5.0f, 0.0f, 0.0f}));
    pp::RigidDynamic* lid = physics.createRigidDynamic(pp::Transform(pp::Vec3{0.0f, 3.0f, 0.0f}));
    {
        PhysicsEntity entity(nullptr);
        entity.CreateActor(blueprint, "Object_Base", *base, {}, false, nullptr);
        entity.CreateActor(blueprint, "Lid", *lid, {}, false, nullptr);
        GameRenderObject renderer(database, &entity, true, "object");
        renderer.CreateSubInstanceTransforms();
        renderer.CreateSubInstanceTransforms(); // once
        ASSERT_TRUE(renderer.HasBindings());
        Tav3dInstance* instance = renderer.GetFirstInstance(0);
        ASSERT_NE(instance, nullptr);
        Tav3dSubInstance* basePiece = instance->FindSubScene("Base");
        Tav3dSubInstance* lidPiece = instance->FindSubScene("Lid");
        Tav3dSubInstance* loosePiece = instance->FindSubScene("Loose");
        ASSERT_TRUE(basePiece && lidPiece && loosePiece);
        // Built forced: every bound piece where its actor is.
        EXPECT_FLOAT_EQ(basePiece->worldMatrix.rows[3][0], 5.0f);
        EXPECT_FLOAT_EQ(lidPiece->worldMatrix.rows[3][1], 3.0f);
        const float looseBefore = loosePiece->worldMatrix.rows[3][1];

        base->setGlobalPose(pp::Transform(pp::Vec3{6.0f, 0.0f, 0.0f}));
        lid->setGlobalPose(pp::Transform(pp::Vec3{0.0f, 4.0f, 0.0f}));
        renderer.GetOwnerActor();
        renderer.UpdateSubInstanceTransforms(0);
        EXPECT_FLOAT_EQ(basePiece->worldMatrix.rows[3][0], 5.0f); // static: kept
        EXPECT_FLOAT_EQ(lidPiece->worldMatrix.rows[3][1], 4.0f);
        EXPECT_FLOAT_EQ(loosePiece->worldMatrix.rows[3][1], looseBefore); // unbound
        renderer.UpdateSubInstanceTransforms(1);
        EXPECT_FLOAT_EQ(basePiece->worldMatrix.rows[3][0], 6.0f);

        // The world centre moves the bounds to the root actor's position.
        GameRenderBounds bounds;
        renderer.GetWorldCentre(bounds);
        GameRenderBounds local;
        renderer.ComputeBounds(local);
        EXPECT_FLOAT_EQ(bounds.centre[0], local.centre[0] + 6.0f);
        EXPECT_EQ(bounds.halfExtent[3], 0.0f);
        // The pose to matrix: the root actor's translation in row 3, always.
        renderer.UpdateAnimatedTransform(); // no animation: untouched
        EXPECT_EQ(renderer.GetMatrix().rows[3][0], 0.0f);
        renderer.UpdateTransformFromActor();
        EXPECT_EQ(renderer.GetMatrix().rows[3][0], 6.0f);
    }
    Tav3dDatabase::Destroy(database);
}

TEST(GameRenderObjectTest, TheAnimationSlotRefusesWithoutReplaceAndKeepsTheLastSample)
{
    Tav3dDatabase* database = Load({{"ENVIRONMENT", false, {}}});
    ASSERT_NE(database, nullptr);
    {
        GameRenderObject renderer(database, nullptr, true, "object");
        // No maker knows the name.
        EXPECT_EQ(renderer.SetObjectAnimation("OBJECT_APPEAR", 0), GameRenderObject::kAnimationUnknown);
        EXPECT_EQ(renderer.SetObjectAnimation(static_cast<GameRenderObjectAnimation*>(nullptr), 0),
                  GameRenderObject::kAnimationUnknown);

        bool firstDeleted = false, secondDeleted = false;
        auto* first = new RisingAnimation(1.0f, &firstDeleted);
        first->time = 0.7f;
        EXPECT_EQ(renderer.SetObjectAnimation(first, 0), GameRenderObject::kAnimationStarted);
        EXPECT_EQ(first->time, 0.0f); // rewound
        RisingAnimation kept(1.0f, nullptr);
        kept.owned = false;
        EXPECT_EQ(renderer.SetObjectAnimation(&kept, 0), GameRenderObject::kAnimationBusy);
        EXPECT_EQ(renderer.GetObjectAnimation(), first);
        // Replacing deletes an owned animation.
        EXPECT_EQ(renderer.SetObjectAnimation(&kept, 1), GameRenderObject::kAnimationStarted);
        EXPECT_TRUE(firstDeleted);
        // One the renderer does not own is dropped, not deleted.
        auto* second = new RisingAnimation(0.5f, &secondDeleted);
        EXPECT_EQ(renderer.SetObjectAnimation(second, 1), GameRenderObject::kAnimationStarted);
        renderer.UpdateObjectAnimation(0.25f);
        EXPECT_FLOAT_EQ(renderer.OffsetMatrix().rows[3][1], 0.25f);
        EXPECT_FALSE(secondDeleted);
        // Reaching its duration exactly ends it; its last sample stays.
        renderer.UpdateObjectAnimation(0.25f);
        EXPECT_TRUE(secondDeleted);
        EXPECT_EQ(renderer.GetObjectAnimation(), nullptr);
        EXPECT_FLOAT_EQ(renderer.OffsetMatrix().rows[3][1], 0.5f);
        renderer.UpdateObjectAnimation(0.25f);
        EXPECT_FLOAT_EQ(renderer.OffsetMatrix().rows[3][1], 0.5f);
    }
    Tav3dDatabase::Destroy(database);
}

TEST(GameRenderObjectTest, ItsMaterialsChangeWhenAnInstanceJoinsOrLeavesThePassLists)
{
    Tav3dDatabase* database = Load({{"ENVIRONMENT", false, {}}, {"SPARE", false, {}}});
    ASSERT_NE(database, nullptr);
    {
        GameRenderObject renderer(database, nullptr, true, "object");
        std::vector<uint32_t> versions = {renderer.GetMaterialsVersion()};
        Tav3dInstance* spare = renderer.AddInstance(database, "SPARE");
        ASSERT_NE(spare, nullptr);
        versions.push_back(renderer.GetMaterialsVersion());
        renderer.RemoveInstance(spare);
        versions.push_back(renderer.GetMaterialsVersion());
        renderer.RegisterInstance(spare);
        versions.push_back(renderer.GetMaterialsVersion());
        renderer.DestroyInstance(spare);
        versions.push_back(renderer.GetMaterialsVersion());
        for (size_t i = 1; i < versions.size(); ++i)
            EXPECT_NE(versions[i], versions[i - 1]) << i;
        // The box's default material exposes nothing: the renderer answers,
        // with no place to write.
        std::vector<uint8_t*> slots;
        EXPECT_TRUE(renderer.GetMaterialSlots("*", "HIGHLIGHT", 4, slots));
        EXPECT_TRUE(slots.empty());
    }
    Tav3dDatabase::Destroy(database);
}

// The core items' renderer: a model of the world's level replaces the bare
// "ENVIRONMENT" one from the start; the level models replace whatever is
// shown; an asset whose first sub-scene after the bare one is "LEVEL1" and
// that has no model of the world's level shows no level models.
TEST(RenderCartItemTest, TheLevelsModelAndTheLevelModelsReplaceTheBareOne)
{
    const struct {
        const char* label;
        std::vector<rendertest::Root> roots;
        bool enabled;
        const char* first;      // the root scene shown at first
        const char* afterLevel1; // after ShowLevelModel(1)
    } cases[] = {
        {"a model of the level",
         {{"ENVIRONMENT", false, {"Plot"}}, {"LEVEL1", false, {"Body"}}, {"COURTYARD", false, {"Yard"}}},
         true, "COURTYARD", "LEVEL1"},
        {"no model of the level",
         {{"ENVIRONMENT", false, {"Plot"}}, {"LEVEL1", false, {"Body"}}}, true, "ENVIRONMENT", "LEVEL1"},
        {"LEVEL1 named as a piece, no model of the level",
         {{"ENVIRONMENT", false, {"Plot", "LEVEL1"}}, {"LEVEL1", false, {"Body"}}}, false, "ENVIRONMENT",
         "ENVIRONMENT"},
        {"LEVEL1 named as a piece, a model of the level",
         {{"ENVIRONMENT", false, {"Plot", "LEVEL1"}}, {"LEVEL1", false, {"Body"}}, {"COURTYARD", false, {"Yard"}}},
         true, "COURTYARD", "LEVEL1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Tav3dDatabase* database = Load(c.roots);
        ASSERT_NE(database, nullptr);
        {
            RenderCartItem renderer(database, nullptr, true, "item", nullptr, "Courtyard");
            EXPECT_EQ(renderer.AreLevelsEnabled(), c.enabled);
            EXPECT_EQ(renderer.ShowsEnvironmentModel(), std::string(c.first) == "COURTYARD");
            EXPECT_EQ(SceneOf(renderer.GetCurrentModel()), database->FindScene(c.first));
            // Only the shown model is drawn.
            EXPECT_TRUE(renderer.HasInstance(renderer.GetCurrentModel()));
            EXPECT_EQ(renderer.HasInstance(renderer.GetBaseModel()),
                      renderer.GetCurrentModel() == renderer.GetBaseModel());
            EXPECT_EQ(renderer.ShowLevelModel(1), c.enabled);
            EXPECT_EQ(SceneOf(renderer.GetCurrentModel()), database->FindScene(c.afterLevel1));
            EXPECT_TRUE(renderer.HasInstance(renderer.GetCurrentModel()));
            // A level the asset has no model of changes nothing.
            EXPECT_FALSE(renderer.ShowLevelModel(2));
            EXPECT_EQ(SceneOf(renderer.GetCurrentModel()), database->FindScene(c.afterLevel1));
            if (c.enabled) {
                // Back to level 0: the bare model.
                EXPECT_TRUE(renderer.ShowLevelModel(0));
                EXPECT_EQ(SceneOf(renderer.GetCurrentModel()), database->FindScene("ENVIRONMENT"));
                EXPECT_TRUE(renderer.HasInstance(renderer.GetCurrentModel()));
            }
        }
        Tav3dDatabase::Destroy(database);
    }
}
