#pragma once

// The program's start-up as far as the world needs it, for the benches that
// run on the courtyard: the game's physics scene, every network type, one
// behaviour character, the object and level tables, then the courtyard
// populated with the Tumbo (made and stepped through the given player
// host) at its entry point and warmed for two seconds.

#include "Character/Tumbo/Tumbo.h"
#include "DynamicObject/DynamicObject.h"
#include "DynamicObject/DynamicObjectSpecification.h"
#include "Entity/Subcomponents/Waypoint/EntityWaypointManager.h"
#include "Environment/AudioTriggers/AudioTriggers.h"
#include "GameAnimNetworkTypeManager.h"
#include "GameWorld.h"
#include "GameWorldSpec.h"
#include "PhysicsContact.h"
#include "PhysicsFilter.h"
#include "ProfileSource.h"

#include "PhysXUtils.h"
#include "SomatraPool.h"
#include "TavFile.h"
#include "TavKinetra.h"

#include <cstdio>

namespace courtyardscene {

constexpr float kStep = 1.0f / 60.0f;
constexpr int kWarmFrames = 120;

// The Tumbo made, stepped and let go as the program does; a bench or test
// overrides a step to time or count it.
class TumboHost : public GameWorld::PlayerHost {
public:
    Character* CreatePlayer(AnimNetworkDef& definition) override { return Tumbo::Create(&definition, 0); }
    void DestroyPlayer(Character& player) override { Tumbo::Destroy(static_cast<Tumbo*>(&player)); }
    void BeforePhysics(Character& player, float step) override
    {
        static_cast<Tumbo&>(player).StepBeforePhysics(step);
    }
    void AfterPhysics(Character& player, float step) override { static_cast<Tumbo&>(player).StepAfterPhysics(step); }

protected:
    ~TumboHost() = default;
};

// The Tumbo stepped as the program steps it.
class PlainTumboHost final : public TumboHost {};

struct Courtyard {
    bool ready = false;
    // The game's network types, as the program's engine holds them.
    GameAnimNetworkTypeManager networkTypes;

    // `host` must outlive the courtyard.
    explicit Courtyard(GameWorld::PlayerHost& host)
    {
        TavFile::SetResourceDirectory(TAV_BUNDLE_DIR);
        TavFile::InitialiseFileSystem();
        TavKinetra::Initialise(nullptr);
        TavKinetra::CreatePhysicsScene(PhysXSceneDescription{PhysicsFilterShader, &GetPhysicsContactModifier()});
        networkTypes.UnbindAll();
        TavKinetra::LoadNetworkDefinitions(networkTypes);
        AnimNetworkDef* player = TavKinetra::GetNetworkDefinition(0);
        if (!player) {
            std::fprintf(stderr, "the player's network bundle did not load\n");
            return;
        }
        SomatraPool::Initialise(PhysXUtils::GetKinetraScene(), player, player->GetCharacterDef(), nullptr, 1);
        DynamicObjectSpecification::Initialise();
        GameWorldSpec::Initialise();
        if (GameWorldSpec::SelectLevel("Courtyard") != 1) {
            std::fprintf(stderr, "no courtyard in the level table\n");
            return;
        }
        GameWorld::SetPlayerHost(&host);
        GameWorld::Create(GameWorldSpec::GetCurrentLevelIndex());
        GameWorld::Populate(ProfileSource::None());
        ready = GameWorld::IsPopulated() && GameWorld::GetPlayerCharacter();
        for (int i = 0; ready && i < kWarmFrames; ++i)
            Frame();
    }
    ~Courtyard()
    {
        GameWorld::Destroy();
        GameWorld::SetPlayerHost(nullptr);
        DynamicObject::DestroyAll();
        EntityWaypointManager::Shutdown();
        AudioTriggers::Clear();
        GameWorldSpec::Deinitialise();
        DynamicObjectSpecification::Deinitialise();
        AnimNetworkDef* player = TavKinetra::GetNetworkDefinition(0);
        SomatraPool::Shutdown(player ? player->GetCharacterDef() : nullptr);
        TavKinetra::UnloadNetworkDefinitions();
        PhysXUtils::DestroyScene();
        TavKinetra::Shutdown();
        TavFile::ShutdownFileSystem();
    }
    Courtyard(const Courtyard&) = delete;
    Courtyard& operator=(const Courtyard&) = delete;

    Tumbo* GetTumbo() const { return static_cast<Tumbo*>(GameWorld::GetPlayerCharacter()); }

    // One game frame: two world steps.
    static void Frame()
    {
        GameWorld::Update(kStep);
        GameWorld::Update(kStep);
    }
};

} // namespace courtyardscene
