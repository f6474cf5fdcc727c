#pragma once

// The program's player network over the sample biped (the shipped bundle's
// "Media/RuntimeNetwork/BumbloTumbo/BumbloTumbo.qmb") standing in the game's
// physics scene: the glue started, the scene made with a static ground whose
// top is y = 0, the pool built with one behaviour character, and one
// character with the physics controller that borrowed it, teleported to the
// origin. `step` runs one physics sub-step as the world does: pre-physics,
// PhysXUtils::Simulate, post-physics, UpdateIfTimePassed.
//
// Free of the test framework so that benchmarks build on it: `create`
// answers false with a reason.

#include "AnimNetworkCache.h"
#include "AnimNetworkDef.h"
#include "AnimNetworkInstance.h"
#include "AnimNetworkTypeManager.h"
#include "Character.h"
#include "CharacterController.h"
#include "PhysXUtils.h"
#include "SomatraPool.h"
#include "TavFile.h"
#include "TavKinetra.h"

#include "KR/Network.h"
#include "PhysicsLayer/AnimToPhysicsMap.h"
#include "PhysicsLayer/PhysicsLayer.h"
#include "PhysicsLayer/PhysicsRigDef.h"
#include "QMP/DataBuffer.h"
#include "SR/Character.h"

#include "platform/physics/Geometry.h"
#include "platform/physics/Physics.h"
#include "platform/physics/RigidActor.h"
#include "platform/physics/Scene.h"
#include "platform/physics/Shape.h"

#include <string>
#include <vector>

namespace kinetratesting {

// One network type: the player's bundle. No cache.
class PlayerTypes final : public AnimNetworkTypeManager {
public:
    int32_t GetNumTypes() const override { return 1; }
    const char* GetFolder(int32_t) const override { return "Media/RuntimeNetwork/BumbloTumbo/"; }
    const char* GetBundleFileName(int32_t) const override { return "BumbloTumbo.qmb"; }
    AnimNetworkCache* CreateAnimNetworkCache(int32_t) override { return nullptr; }
};

// A character that counts its hooks.
class CountingCharacter final : public Character {
public:
    using Character::Character;
    void SetInitialNetworkState() override { ++initialStates; }
    void Reset(const QMP::Vector3&, const QMP::Quat&) override { ++resets; }
    void Update(float) override { ++updates; }
    int32_t initialStates = 0;
    int32_t resets = 0;
    int32_t updates = 0;
};

// The ground: a 40 m static box whose top is y = 0. Word 0 (4) a level
// shape; word 1 bit 0 lets the character capsule's sweeps see it.
inline platform::physics::RigidActor* CreateGround()
{
    namespace pp = platform::physics;
    pp::Physics* physics = PhysXUtils::GetPhysics();
    pp::Scene* scene = PhysXUtils::GetScene();
    if (!physics || !scene)
        return nullptr;
    pp::RigidActor* ground = PhysXUtils::CreateRigidActor(PhysXUtils::kGeometryBox, 0,
                                                          pp::Transform{pp::Vec3{0.0f, -0.5f, 0.0f}}, 0.0f);
    if (!ground)
        return nullptr;
    pp::Shape* shape = ground->createShape(pp::BoxGeometry{{20.0f, 0.5f, 20.0f}}, *PhysXUtils::GetDefaultMaterial());
    if (shape) {
        shape->setSimulationFilterData({4, 1, 0, 0});
        shape->setQueryFilterData({4, 1, 0, 0});
    }
    scene->addActor(*ground);
    return ground;
}

class BipedWorld {
public:
    static constexpr float kStep = 1.0f / 60.0f;

    BipedWorld() = default;
    BipedWorld(const BipedWorld&) = delete;
    BipedWorld& operator=(const BipedWorld&) = delete;
    ~BipedWorld() { destroy(); }

    // `physical` false: a kinematic character and no pool.
    bool create(std::string& error, bool physical = true)
    {
        TavFile::SetResourceDirectory(TAV_BUNDLE_DIR);
        TavFile::InitialiseFileSystem();
        TavKinetra::Initialise(nullptr);
        TavKinetra::CreatePhysicsScene();
        if (TavKinetra::LoadNetworkDefinitions(types) != 0 || !TavKinetra::GetNetworkDefinition(0)) {
            error = "the player bundle did not load";
            return false;
        }
        definition = TavKinetra::GetNetworkDefinition(0);
        ground = CreateGround();
        if (!ground) {
            error = "no ground";
            return false;
        }
        if (physical) {
            SomatraPool::Initialise(PhysXUtils::GetKinetraScene(), definition, definition->GetCharacterDef(), nullptr,
                                    1);
            if (SomatraPool::GetCount() != 1) {
                error = "the pool built no behaviour character";
                return false;
            }
        }
        character = new CountingCharacter(definition, 0, physical ? Character::kFlagPhysicsController : 0);
        if (!character->GetNetworkInstance()) {
            error = "no network instance";
            return false;
        }
        if (physical && !SomatraPool::Acquire(*character)) {
            error = "nothing acquired";
            return false;
        }
        character->Teleport(QMP::Vector3(0.0f, 0.0f, 0.0f), QMP::Quat::identity());
        return true;
    }

    void destroy()
    {
        if (character && SomatraPool::GetCount() > 0 && character->GetController()->GetPhysicsRig())
            SomatraPool::Release(*character);
        Character::Destroy(character);
        character = nullptr;
        if (definition)
            SomatraPool::Shutdown(definition->GetCharacterDef());
        definition = nullptr;
        if (ground)
            ground->release();
        ground = nullptr;
        TavKinetra::UnloadNetworkDefinitions();
        TavKinetra::Shutdown();
        TavFile::ShutdownFileSystem();
    }

    // The balance settings of the standing-biped tests: the behaviour node
    // drives every mapped part but the trajectory's, said again before each
    // step (the body forgets after each step; the node does not say it).
    void driveAllParts()
    {
        SR::Character* body = character->GetSomatraCharacter();
        const KR::NetworkDef* def = definition->GetNetworkDef();
        const KR::PhysicsRigDef* rigDef = KR::getPhysicsRigDef(def, 0);
        const KR::AnimToPhysicsMap* map = KR::getAnimToPhysicsMap(def, 0);
        if (!body || !rigDef || !map)
            return;
        if (channels.size() != map->getNumChannels()) {
            channels.assign(map->getNumChannels(), 1);
            channels[0] = 0;
        }
        body->updateBodyOutputFlags(channels.data(), *rigDef, *map);
    }

    void step(float dt = kStep)
    {
        driveAllParts();
        character->UpdatePrePhysics(dt);
        PhysXUtils::Simulate(dt);
        character->UpdatePostPhysics(dt);
        character->UpdateIfTimePassed(dt);
    }

    // Bone `bone`'s world position from the instance's output.
    QMP::Vector3 bonePosition(uint32_t bone) const
    {
        return *character->GetNetworkInstance()->GetWorldOutput()->getPosQuatChannelPos(bone);
    }

    PlayerTypes types;
    AnimNetworkDef* definition = nullptr;
    platform::physics::RigidActor* ground = nullptr;
    CountingCharacter* character = nullptr;
    std::vector<uint8_t> channels;
};

} // namespace kinetratesting
