#pragma once

// Balloons on the Bullet layer for the tests: a resource folder with the
// balloon's object file (a sphere body), a scene with a floor, a world
// answering from the fixture's fields (a character that is three free
// bodies, an inventory of balloons, a network of parameters and flags), the
// game events heard, and stepping of the balloons, the objects and the
// scene together.

#include "Balloon/Balloon.h"
#include "Balloon/BalloonWorld.h"

#include "DynamicObject/DynamicObjectSpecification.h"
#include "Entity/Physics/PhysicsEntity.h"
#include "GameEvents.h"
#include "ProfileManager.h"
#include "StandInLog.h"
#include "StandInRecord.h"
#include "TestObjects.h"
#include "WorldFixtures.h"

#include "TavFile.h"
#include "TempDir.h"

#include "platform/physics/Material.h"
#include "platform/physics/Physics.h"
#include "platform/physics/RigidActor.h"
#include "platform/physics/RigidDynamic.h"
#include "platform/physics/Scene.h"
#include "platform/physics/Shape.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace balloontest {

namespace pp = platform::physics;

struct Event {
    int32_t id = 0;
    std::string holder;
    int32_t part = 0;
    std::string text;
};

struct Answers {
    int character = 0; // its address is the character token
    bool hasCharacter = true;
    float characterPosition[3] = {0.0f, 0.0f, 2.75f};
    std::map<std::string, pp::RigidActor*> parts;
    std::map<std::string, int32_t> inventory;
    std::vector<std::string> removed;
    std::map<std::string, float> parameters;
    std::set<int32_t> flags;
    std::vector<std::string> requests;
    bool antigravity = false;
    std::vector<Event> events;
    bool singularCamera = false;
    // What the renderer says of the drawn shape's size (0: not drawn).
    float drawnRadius = 0.0f;
};

inline Answers g_answers;

inline void HearEvent(int32_t id, GameEventValue* const* values, int32_t count)
{
    Event e;
    e.id = id;
    if (count >= 1)
        if (auto* s = dynamic_cast<GameEventString*>(values[0]))
            e.holder = s->value.CStr();
    if (count >= 2)
        if (auto* i = dynamic_cast<GameEventInt*>(values[1]))
            e.part = i->value;
    if (count >= 1)
        if (auto* i = dynamic_cast<GameEventInt*>(values[0]))
            e.part = i->value;
    if (count >= 3)
        if (auto* s = dynamic_cast<GameEventString*>(values[2]))
            e.text = s->value.CStr();
    g_answers.events.push_back(e);
}

inline const GameEvents::Listener kListeners[] = {{HearEvent, nullptr, false}};

// The balloons' world answering from g_answers: a character that is three
// free bodies, an inventory of balloons, a network of parameters and flags,
// and a camera looking straight down. What the answers leave out answers no.
class AnswersWorld final : public BalloonWorld {
public:
    const void* GetCharacter() const override { return g_answers.hasCharacter ? &g_answers.character : nullptr; }
    pp::RigidActor* GetCharacterPartActor(const char* name) const override
    {
        const auto it = g_answers.parts.find(name ? name : "");
        return it == g_answers.parts.end() ? nullptr : it->second;
    }
    bool GetCharacterPosition(float out[3]) const override
    {
        for (int i = 0; i < 3; ++i)
            out[i] = g_answers.characterPosition[i];
        return g_answers.hasCharacter;
    }
    float GetCharacterMass() const override { return 40.0f; }
    bool IsCharacterLink(const pp::RigidActor*) const override { return false; }
    bool HasAntigravity() const override { return g_answers.antigravity; }
    bool IsCharacterInteracted() const override { return false; }
    bool IsObjectInteracted(const DynamicObject*) const override { return false; }
    float GetControlParameter(const char* name) const override { return g_answers.parameters[name]; }
    void SetControlParameter(const char* name, float value) override { g_answers.parameters[name] = value; }
    void BroadcastRequest(const char* name) override { g_answers.requests.emplace_back(name); }
    bool IsNetworkFlagSet(int32_t flag) const override { return g_answers.flags.count(flag) > 0; }
    void RequestDrive(uint32_t) override {}
    void SetRadarTracked(const DynamicObject*, bool) override {}
    void OnCharacterTied(const float[3]) override {}
    // The same view as the matrix in pixels: 64 pixels a metre, x to the
    // right and z down the screen, the origin in the middle.
    bool WorldToScreen(const float world[3], float pixels[2]) const override
    {
        pixels[0] = 320.0f + 64.0f * world[0];
        pixels[1] = 240.0f + 64.0f * world[2];
        return true;
    }
    bool GetScreenSize(float[2]) const override { return false; }
    bool GetCameraPosition(float[3]) const override { return false; }
    bool GetViewProjection(float m[16], float viewport[2]) const override
    {
        // Looking straight down from 10 m with an orthographic 10 m view
        // (screen up is -z); a singular camera is all zero.
        for (int i = 0; i < 16; ++i)
            m[i] = 0.0f;
        if (!g_answers.singularCamera) {
            m[0] = 0.2f;   // x -> clip x
            m[9] = -0.2f;  // z -> clip y
            m[6] = -0.05f; // y -> depth
            m[14] = 0.5f;
            m[15] = 1.0f;
        }
        viewport[0] = 640.0f;
        viewport[1] = 480.0f;
        return true;
    }
    int32_t GetInventoryCount(const char* name) const override { return g_answers.inventory[name]; }
    void RemoveFromInventory(const char* name) override
    {
        g_answers.removed.emplace_back(name);
        --g_answers.inventory[name];
    }
    void OpenInventoryInteractive() override {}
    void EndInventoryInteractive() override {}
    const char* GetShopItemId(const char* name) const override { return name; }
    int32_t RegisterInterest(DynamicObject*, float) override { return 0; }
    void UnregisterInterest(int32_t) override {}
    float GetDrawnRadius(const DynamicObject*) const override { return g_answers.drawnRadius; }
};

// A sphere 0.3 m across on the knot; light enough to fly.
constexpr const char* kBalloonPhysics = R"({"Name": "Balloon", "Joints": [], "Shapes": [
  {"Name": "COL_Balloon", "Type": "sphere", "Size": [30, 30, 30]}]})";

class BalloonTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TavFile::SetResourceDirectory(m_temp.Str().c_str());
        TavFile::InitialiseFileSystem();
        standins::Reset();
        ProfileManager::Initialise();
        m_physics = pp::createBulletPhysics();
        ASSERT_NE(m_physics, nullptr);
        m_context.physics = m_physics;
        m_context.scene = m_physics->createScene(pp::SceneDesc{});
        m_context.defaultMaterial = m_physics->createMaterial(0.5f, 0.5f, 0.0f);
        m_objects = std::make_unique<worldtest::TestObjects>(m_temp.Path(), m_context);
        DynamicObject::InitialiseSystem();
        worldtest::WriteFile(m_temp.Path(), "Media/Objects/Balloon/Balloon_Physics.json", kBalloonPhysics);
        worldtest::WriteFile(m_temp.Path(), Balloon::kSpecPath,
                             R"({"SCENE_PATH": "Media/Objects/Balloon/Balloon.bof",
  "PHYSICS_PATH": "Media/Objects/Balloon/Balloon_Physics.json",
  "PHYSICS_DATA": {"Balloon": {"Density": 5}}, "FactoryType": "Fluff",
  "BALLOON_DATA": {"INFLATION_TIME": 1.0, "RING_NAME": "Ring"}})");
        g_answers = Answers{};
        for (const char* part : {"lf_hand", "rt_hand", "head", "lf_ankle", "rt_ankle", "spine_mid", "lf_elbow"})
            g_answers.parts[part] = MakeFreeBody(pp::Vec3{0.0f, 1.0f, 2.75f});
        GameEvents::SetListeners(kListeners);
        Balloon::SetCurrentType(0);
        Balloon::InitialiseBalloons();
    }
    void TearDown() override
    {
        m_objects.reset();
        GameEvents::SetListeners({});
        Balloon::SetCurrentType(-1);
        for (pp::RigidActor* actor : m_actors)
            actor->release();
        if (m_physics)
            m_physics->release();
        ProfileManager::Deinitialise();
        standins::Reset();
        TavFile::ShutdownFileSystem();
    }

    const void* Character() const { return &g_answers.character; }

    // A static floor whose top is at y = 0.
    void AddFloor()
    {
        pp::RigidStatic* floor = m_physics->createRigidStatic(pp::Transform(pp::Vec3{0.0f, -0.5f, 0.0f}));
        floor->createShape(pp::BoxGeometry{pp::Vec3{50.0f, 0.5f, 50.0f}}, *m_context.defaultMaterial);
        m_context.scene->addActor(*floor);
        m_actors.push_back(floor);
    }

    // A free 0.2 m box of 1 kg, without gravity unless asked.
    pp::RigidDynamic* MakeFreeBody(pp::Vec3 at, bool gravity = false)
    {
        pp::RigidDynamic* body = m_physics->createRigidDynamic(pp::Transform(at));
        pp::Shape* shape = body->createShape(pp::BoxGeometry{pp::Vec3{0.1f, 0.1f, 0.1f}}, *m_context.defaultMaterial);
        // An object's shape as the world's sweeps see it.
        shape->setQueryFilterData(pp::FilterData{0x1, 0, 0, 0x100000});
        body->setMassAndUpdateInertia(1.0f);
        body->setActorFlag(pp::ActorFlag::DisableGravity, !gravity);
        m_context.scene->addActor(*body);
        m_actors.push_back(body);
        return body;
    }

    // A full, flying balloon at the point.
    Balloon* MakeBalloon(pp::Vec3 at = {0.0f, 2.0f, 0.0f}, float inflation = 1.0f, int32_t kind = 0)
    {
        Balloon* balloon = Balloon::Create(Balloon::kSpecPath, pp::Transform(at), kind, m_world);
        EXPECT_NE(balloon, nullptr);
        if (!balloon)
            return nullptr;
        balloon->SetInflation(inflation);
        balloon->Activate();
        return balloon;
    }

    // A crate of the weight class ("Medium" is none), a 0.4 m box whose
    // mass is density · 0.064.
    // `locators` (optional): the text of its locators file.
    DynamicObject* MakeCrate(const char* weight, pp::Vec3 at, const char* shopId = "crate_test",
                             const char* locators = nullptr)
    {
        const std::string physicsPath = "Media/Objects/Test/Crate" + std::to_string(++m_count) + ".json";
        worldtest::WriteFile(m_temp.Path(), physicsPath.c_str(),
                             R"({"Name": "Crate", "Joints": [], "Shapes": [
  {"Name": "COL_Crate", "Type": "box", "Size": [40, 40, 40]}]})");
        std::string locatorPath;
        if (locators) {
            const std::string path = "Media/Objects/Test/Crate" + std::to_string(m_count) + "_Locators.json";
            worldtest::WriteFile(m_temp.Path(), path.c_str(), locators);
            locatorPath = R"(, "LOCATOR_PATH": ")" + path + "\"";
        }
        m_extras.push_back(R"(, "PHYSICS_PATH": ")" + physicsPath +
                           R"(", "PHYSICS_DATA": {"Crate": {"Density": 60}}, "WeightClass": ")" + weight + "\"" +
                           locatorPath);
        worldtest::TestSpec spec;
        spec.name = "ST_Crate";
        spec.shopId = shopId;
        spec.factoryType = "Fluff";
        spec.body = false;
        spec.extra = m_extras.back().c_str();
        DynamicObjectSpecification* objectSpec = m_objects->Register(spec);
        return DynamicObject::CreateFromSpecification(objectSpec, pp::Transform(at));
    }

    static PhysicsActorRecord* Root(DynamicObject* object)
    {
        return object && object->GetPhysics() ? object->GetPhysics()->GetRootActorRecord() : nullptr;
    }
    static pp::RigidDynamic* Body(DynamicObject* object)
    {
        PhysicsActorRecord* root = Root(object);
        return root && root->actor && root->actor->kind() == pp::ActorKind::Dynamic
                   ? static_cast<pp::RigidDynamic*>(root->actor)
                   : nullptr;
    }

    // Ties the balloon to the top of the object.
    static bool TieToTop(Balloon* balloon, DynamicObject* object)
    {
        float root[4];
        object->GetRootPosition(root);
        return balloon->AttachToObject(Root(object), pp::Vec3{root[0], root[1] + 0.2f, root[2]}, object);
    }

    void Step(float dt)
    {
        Balloon::UpdateAll(m_world, dt);
        DynamicObject::UpdateAll(dt);
        m_context.scene->simulate(dt);
        m_context.scene->fetchResults(true);
    }

    std::vector<int32_t> EventIds() const
    {
        std::vector<int32_t> ids;
        for (const Event& e : g_answers.events)
            ids.push_back(e.id);
        return ids;
    }

    AnswersWorld m_world;
    tavtest::TempDir m_temp;
    pp::Physics* m_physics = nullptr;
    PhysicsBuildContext m_context;
    std::vector<pp::RigidActor*> m_actors;
    std::unique_ptr<worldtest::TestObjects> m_objects;
    std::vector<std::string> m_extras;
    int m_count = 0;
};

} // namespace balloontest
