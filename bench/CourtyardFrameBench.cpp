// One whole game frame on the courtyard as the program steps it: two world
// steps of 1/60 s (the Tumbo's root motion, its network before and after the
// physics with its behaviour character and rig, the support step and its
// Update; the physics with the game's filter and contact modifier; contact
// dispatch, the placed objects, projectiles, waypoints, hotspots and sound
// triggers), beside the physics step alone on the same populated scene in
// the same run. The game's goal is a whole simulated frame under 2 ms on one
// core, allocating nothing once warm.
//
// Counters per frame: `tumbo_ms`, the Tumbo's own steps before and after
// each physics step; `physics_ms`, what lies between them (the physics step
// with the rig the network drives, and contact dispatch); `allocs`, the
// global operator new calls. The rest of a frame is the world's own step.

#include "Character/Tumbo/Tumbo.h"
#include "CountingNew.h"
#include "DynamicObject/DynamicObject.h"
#include "DynamicObject/DynamicObjectSpecification.h"
#include "Entity/Subcomponents/Waypoint/EntityWaypointManager.h"
#include "Environment/AudioTriggers/AudioTriggers.h"
#include "GameAnimNetworkTypeManager.h"
#include "GameWorld.h"
#include "GameWorldSpec.h"
#include "PhysicsContact.h"
#include "PhysicsFilter.h"

#include "PhysXUtils.h"
#include "SomatraPool.h"
#include "TavFile.h"
#include "TavKinetra.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>

namespace {

constexpr float kStep = 1.0f / 60.0f;
constexpr int kWarmFrames = 120;

using Clock = std::chrono::steady_clock;
Clock::duration g_tumboTime{};
Clock::duration g_physicsTime{};
Clock::time_point g_beforePhysicsEnd{};

Character* CreateTumbo(AnimNetworkDef& definition)
{
    return Tumbo::Create(&definition, 0);
}

void DestroyTumbo(Character* player)
{
    Tumbo::Destroy(static_cast<Tumbo*>(player));
}

void BeforePhysics(Character& player, float step)
{
    const Clock::time_point start = Clock::now();
    static_cast<Tumbo&>(player).StepBeforePhysics(step);
    g_beforePhysicsEnd = Clock::now();
    g_tumboTime += g_beforePhysicsEnd - start;
}

void AfterPhysics(Character& player, float step)
{
    const Clock::time_point start = Clock::now();
    g_physicsTime += start - g_beforePhysicsEnd;
    static_cast<Tumbo&>(player).StepAfterPhysics(step);
    g_tumboTime += Clock::now() - start;
}

// The program's start-up as far as the world needs it: the game's physics
// scene, every network type, one behaviour character, the object and level
// tables, then the courtyard populated with the Tumbo at its entry point and
// warmed for two seconds.
struct Courtyard {
    bool ready = false;

    Courtyard()
    {
        TavFile::SetResourceDirectory(TAV_BUNDLE_DIR);
        TavFile::InitialiseFileSystem();
        TavKinetra::Initialise(nullptr);
        TavKinetra::CreatePhysicsScene(PhysXSceneDescription{PhysicsFilterShader, &GetPhysicsContactModifier()});
        GameAnimNetworkTypeManager& types = GameAnimNetworkTypeManager::Get();
        types.UnbindAll();
        TavKinetra::LoadNetworkDefinitions(types);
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
        static const GameWorld::PlayerHooks hooks{CreateTumbo, DestroyTumbo, BeforePhysics, AfterPhysics};
        GameWorld::SetPlayerHooks(&hooks);
        GameWorld::Create(GameWorldSpec::GetCurrentLevelIndex());
        GameWorld::Populate();
        ready = GameWorld::IsPopulated() && GameWorld::GetPlayerCharacter();
        for (int i = 0; ready && i < kWarmFrames; ++i)
            Frame();
    }
    ~Courtyard()
    {
        GameWorld::Destroy();
        GameWorld::SetPlayerHooks(nullptr);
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
    static void Frame()
    {
        GameWorld::Update(kStep);
        GameWorld::Update(kStep);
    }
};

void BM_CourtyardGameFrame(benchmark::State& state)
{
    Courtyard courtyard;
    if (!courtyard.ready) {
        state.SkipWithError("the courtyard could not be populated");
        return;
    }
    g_tumboTime = {};
    g_physicsTime = {};
    const uint64_t newCalls = TavTest::newCalls();
    for (auto _ : state)
        Courtyard::Frame();
    const double frames = static_cast<double>(state.iterations());
    state.counters["tumbo_ms"] = std::chrono::duration<double, std::milli>(g_tumboTime).count() / frames;
    state.counters["physics_ms"] = std::chrono::duration<double, std::milli>(g_physicsTime).count() / frames;
    state.counters["allocs"] = static_cast<double>(TavTest::newCalls() - newCalls) / frames;
}
BENCHMARK(BM_CourtyardGameFrame)->Unit(benchmark::kMillisecond);

// The physics alone on the same populated scene (the Tumbo's rig and
// capsule and the placed objects in it, not driven): two steps.
void BM_CourtyardPhysicsAlone(benchmark::State& state)
{
    Courtyard courtyard;
    if (!courtyard.ready) {
        state.SkipWithError("the courtyard could not be populated");
        return;
    }
    for (auto _ : state) {
        PhysXUtils::Simulate(kStep);
        PhysXUtils::PostSimulate(kStep);
        PhysXUtils::Simulate(kStep);
        PhysXUtils::PostSimulate(kStep);
    }
}
BENCHMARK(BM_CourtyardPhysicsAlone)->Unit(benchmark::kMillisecond);

} // namespace
