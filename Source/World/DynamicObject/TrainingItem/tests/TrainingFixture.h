/*
 * Builds a small physics world for one test at a time and makes dynamic objects in it from JSON
 * text. SetUp points the file system at a temporary folder, finds or creates a physics kit, makes
 * a scene and registers the factory; TearDown undoes this with the objects going first. Make
 * writes a blueprint file, registers a spec that names it and creates the object, and Step then
 * advances objects and scene by the same time. The world hooks read and write one global set of
 * answers, so a test steers the code by setting fields there before it calls in.
 */
#pragma once

// Training items on the Bullet layer for the tests: a resource folder of
// their own, a scene with a floor, the item makers registered, the hooks
// answering from the fixture's fields, and stepping of the world's objects
// and the scene together.

#include "TrainingItem.h"
#include "TrainingItemWorld.h"

#include "DynamicObject/DynamicObjectSpecification.h"
#include "Entity/Physics/PhysicsEntity.h"
#include "ProfileManager.h"
#include "StandInLog.h"
#include "StandInRecord.h"
#include "TestObjects.h"
#include "WorldFixtures.h"

#include "TavFile.h"
#include "PhysXUtils.h"
#include "TempDir.h"

#include "platform/physics/Articulation.h"
#include "platform/physics/Material.h"
#include "platform/physics/Physics.h"
#include "platform/physics/RigidActor.h"
#include "platform/physics/RigidDynamic.h"
#include "platform/physics/Scene.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace trainingtest {

namespace pp = platform::physics;

// Some fields are inputs a test sets, while radarCalls, radarIgnored and dummies are written by
// the hooks for a test to read back.
struct HookAnswers {
    bool interacted = false;
    int32_t balloons = 0;
    bool hasCharacter = false;
    float character[3] = {};
    const pp::RigidActor* playerLink = nullptr;
    // Every link of this body is the player character's.
    const pp::Articulation* playerBody = nullptr;
    bool onTrampolineRoutine = false;
    int32_t radarCalls = 0;
    bool radarIgnored = false;
    std::vector<DynamicObject*> dummies;
    bool lowEnd = false;
};

// Being global, it outlives a test, so SetUp assigns a fresh value; without that one test's
// answers would leak into the next.
inline HookAnswers g_answers;

// The systems above the world as g_answers gives them.
class AnswersWorld final : public TrainingItemWorld {
public:
    bool IsBeingInteractedWith(const DynamicObject*) const override { return g_answers.interacted; }
    int32_t CountAttachedBalloons(const DynamicObject*) const override { return g_answers.balloons; }
    bool GetMainCharacterPosition(float out[3]) const override
    {
        // The position is copied even when the answer is false, so a caller must go by the return
        // value and not by what out holds.
        for (int i = 0; i < 3; ++i)
            out[i] = g_answers.character[i];
        return g_answers.hasCharacter;
    }
    bool IsPlayerCharacterLink(const pp::RigidActor* actor) const override
    {
        // The null check matters because playerLink is null by default, and a null actor would
        // otherwise match it.
        if (actor != nullptr && actor == g_answers.playerLink)
            return true;
        // The kind is checked before the static_cast, which is valid for links alone; a null actor
        // or another kind ends as a null link and the answer false.
        const auto* link = actor && actor->kind() == pp::ActorKind::Link
                               ? static_cast<const pp::ArticulationLink*>(actor)
                               : nullptr;
        return link && g_answers.playerBody && &link->articulation() == g_answers.playerBody;
    }
    bool IsCharacterOnTrampolineRoutine() const override { return g_answers.onTrampolineRoutine; }
    void SetRadarIgnored(const DynamicObject*, bool ignored) override
    {
        ++g_answers.radarCalls;
        g_answers.radarIgnored = ignored;
    }
    void AddDummy(DynamicObject* dummy) override { g_answers.dummies.push_back(dummy); }
    // Drops every entry equal to the pointer and does nothing when there is none.
    void RemoveDummy(DynamicObject* dummy) override { std::erase(g_answers.dummies, dummy); }
    bool IsLowEndDevice() const override { return g_answers.lowEnd; }
};

class TrainingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TavFile::SetResourceDirectory(m_temp.Str().c_str());
        TavFile::InitialiseFileSystem();
        standins::Reset();
        ProfileManager::Initialise();
        // The animation runtime's physics kit when it runs (there is one
        // kit at a time), else one of the fixture's own.
        m_physics = PhysXUtils::GetPhysics();
        // Remembers who owns the kit, since TearDown may release it only if it was created here.
        m_ownPhysics = m_physics == nullptr;
        if (m_ownPhysics)
            m_physics = pp::createBulletPhysics();
        // A failure here leaves SetUp early and skips the test body, but TearDown still runs,
        // hence its null checks.
        ASSERT_NE(m_physics, nullptr);
        m_context.physics = m_physics;
        m_context.scene = m_physics->createScene(pp::SceneDesc{});
        m_context.defaultMaterial = m_physics->createMaterial(0.5f, 0.5f, 0.0f);
        m_objects = std::make_unique<worldtest::TestObjects>(m_temp.Path(), m_context);
        DynamicObject::InitialiseSystem();
        g_answers = HookAnswers{};
        m_factory.Register();
    }
    void TearDown() override
    {
        // The objects go while the factory, the floor and the physics kit they may refer to still
        // exist.
        m_objects.reset();
        m_factory.Unregister();
        if (m_floor)
            m_floor->release();
        if (m_physics && m_ownPhysics)
            m_physics->release();
        ProfileManager::Deinitialise();
        standins::Reset();
        TavFile::ShutdownFileSystem();
    }

    // A static floor whose top is at y = 0.
    void AddFloor()
    {
        // The box is given by half extents: a centre at -0.5 with half height 0.5 puts the top at
        // 0, and the floor is 100 m square.
        m_floor = m_physics->createRigidStatic(pp::Transform(pp::Vec3{0.0f, -0.5f, 0.0f}));
        m_floor->createShape(pp::BoxGeometry{pp::Vec3{50.0f, 0.5f, 50.0f}}, *m_context.defaultMaterial);
        m_context.scene->addActor(*m_floor);
    }

    // An object spec with its own physics file (blueprints are shared by
    // file) and more top-level keys; made at the position.
    DynamicObject* Make(const char* name, const char* factoryType, const std::string& physics,
                        const std::string& physicsData, const std::string& extra, const char* shopId = "",
                        pp::Vec3 position = {})
    {
        // The running count gives each call a file of its own, so two bags of one name do not
        // share a blueprint: ST_PunchBag1.json, then ST_PunchBag2.json.
        const std::string path = "Media/Objects/Test/" + std::string(name) + std::to_string(++m_count) + ".json";
        worldtest::WriteFile(m_temp.Path(), path.c_str(), physics);
        // The text is spliced in after other keys, so it starts with a comma, and so must a
        // non-empty extra. It is kept in m_extras because spec.extra is a bare pointer into it.
        m_extras.push_back(R"(, "PHYSICS_PATH": ")" + path + R"(", "PHYSICS_DATA": )" + physicsData + extra);
        worldtest::TestSpec spec;
        spec.name = name;
        spec.shopId = shopId;
        spec.factoryType = factoryType;
        spec.body = false;
        spec.extra = m_extras.back().c_str();
        DynamicObjectSpecification* objectSpec = m_objects->Register(spec);
        return DynamicObject::CreateFromSpecification(objectSpec, pp::Transform(position));
    }

    // Objects update first, so a velocity they set takes part in the same simulation step.
    // Fetching with true waits for the step to end, so poses read afterwards are the new ones.
    void Step(float dt)
    {
        DynamicObject::UpdateAll(dt);
        m_context.scene->simulate(dt);
        m_context.scene->fetchResults(true);
    }

    // Gives null for a null actor or one of another kind, so the result needs a check before use.
    static pp::RigidDynamic* Dynamic(pp::RigidActor* actor)
    {
        return actor && actor->kind() == pp::ActorKind::Dynamic ? static_cast<pp::RigidDynamic*>(actor) : nullptr;
    }

    tavtest::TempDir m_temp;
    pp::Physics* m_physics = nullptr;
    bool m_ownPhysics = true;
    PhysicsBuildContext m_context;
    pp::RigidStatic* m_floor = nullptr;
    AnswersWorld m_world;
    // Holds on to m_world, which must therefore be declared before it, to be built first and
    // destroyed last.
    TrainingItemFactory m_factory{m_world};
    std::unique_ptr<worldtest::TestObjects> m_objects;
    std::vector<std::string> m_extras;
    int m_count = 0;
};

} // namespace trainingtest
