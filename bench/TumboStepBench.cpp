// The Tumbo's own step (Update, which begins with PostUpdate: the twelve
// joint trackers, the network inputs, stumble, react, the impulses and the
// drive state machine; its other systems, the mind, the interest director,
// emotions, thoughts, the radar and the sounds, left out) on the shipped
// player network with the game's main cache, against a plain loop copying
// the twelve tracked bones' world transforms out of the same network's
// output. Goal: at most 3 times the copy. Beside it the whole Update with
// every system real.
//
// The character stands on the world's ground: the react trigger's ankle
// rays are cast only for a character idling on some other body, which
// `BM_TumboUpdateOnABody` measures.
//
// Beside them, one game frame of the Tumbo (two world sub-steps: root
// motion, the network before and after the physics with its behaviour
// character and rig, the support step, then Update) against the physics
// step alone on the same scene in the same run.

#include "CourtyardScene.h"

#include "BipedWorld.h"

#include <benchmark/benchmark.h>

namespace {

constexpr float kStep = 1.0f / 60.0f;

// The player's network alone (the scene without a world).
class MainTypes final : public AnimNetworkTypeManager {
public:
    int32_t GetNumTypes() const override { return 1; }
    const char* GetFolder(int32_t) const override { return "Media/RuntimeNetwork/BumbloTumbo/"; }
    const char* GetBundleFileName(int32_t) const override { return "BumbloTumbo.qmb"; }
    AnimNetworkCache* CreateAnimNetworkCache(int32_t type) override
    {
        return m_game.CreateAnimNetworkCache(type);
    }

private:
    GameAnimNetworkTypeManager m_game;
};

// The Tumbo standing on a ground in the physics scene, settled for a
// second.
struct TumboScene {
    MainTypes types;
    AnimNetworkDef* definition = nullptr;
    platform::physics::RigidActor* ground = nullptr;
    Tumbo* tumbo = nullptr;

    TumboScene()
    {
        TavFile::SetResourceDirectory(TAV_BUNDLE_DIR);
        TavFile::InitialiseFileSystem();
        TavKinetra::Initialise(nullptr);
        TavKinetra::CreatePhysicsScene();
        if (TavKinetra::LoadNetworkDefinitions(types) != 0 || !(definition = TavKinetra::GetNetworkDefinition(0)))
            return;
        ground = kinetratesting::CreateGround();
        SomatraPool::Initialise(PhysXUtils::GetKinetraScene(), definition, definition->GetCharacterDef(), nullptr, 1);
        tumbo = Tumbo::Create(definition, 0);
        for (int i = 0; tumbo && i < 60; ++i)
            SubStep();
    }
    ~TumboScene()
    {
        Tumbo::Destroy(tumbo);
        if (definition)
            SomatraPool::Shutdown(definition->GetCharacterDef());
        if (ground)
            ground->release();
        TavKinetra::UnloadNetworkDefinitions();
        TavKinetra::Shutdown();
        TavFile::ShutdownFileSystem();
    }
    void SubStep()
    {
        tumbo->StepBeforePhysics(kStep);
        PhysXUtils::Simulate(kStep);
        tumbo->StepAfterPhysics(kStep);
    }
};

using courtyardscene::Courtyard;
courtyardscene::PlainTumboHost g_tumboHost;

// The courtyard's Tumbo, standing idle on the world's ground, stepped by
// `step` each iteration.
void RunOnTheCourtyard(benchmark::State& state, void (Tumbo::*step)(float))
{
    Courtyard courtyard(g_tumboHost);
    Tumbo* tumbo = courtyard.ready ? courtyard.GetTumbo() : nullptr;
    if (!tumbo) {
        state.SkipWithError("the courtyard could not be populated");
        return;
    }
    for (auto _ : state)
        (tumbo->*step)(kStep);
    benchmark::DoNotOptimize(tumbo->GetJointTracker(Tumbo::kTrackerHip).GetVelocity().x);
}

// The Tumbo's own step.
void BM_TumboUpdate(benchmark::State& state)
{
    RunOnTheCourtyard(state, &Tumbo::UpdateOwnStep);
}
BENCHMARK(BM_TumboUpdate);

// The whole Update, every system of the character real.
void BM_TumboUpdateWithItsSystems(benchmark::State& state)
{
    RunOnTheCourtyard(state, &Tumbo::Update);
}
BENCHMARK(BM_TumboUpdateWithItsSystems);

// Baseline: the twelve tracked bones' world positions and orientations
// copied out of the network's world output.
void BM_CopyTrackedBoneTransforms(benchmark::State& state)
{
    Courtyard courtyard(g_tumboHost);
    Tumbo* tumbo = courtyard.ready ? courtyard.GetTumbo() : nullptr;
    if (!tumbo) {
        state.SkipWithError("the courtyard could not be populated");
        return;
    }
    const QMP::DataBuffer* world = tumbo->GetNetworkInstance()->GetWorldOutput();
    uint32_t bones[Tumbo::kNumTrackers];
    for (int32_t i = 0; i < Tumbo::kNumTrackers; ++i)
        bones[i] = static_cast<uint32_t>(tumbo->GetJointTracker(i).GetBoneIndex());
    QMP::Vector3 positions[Tumbo::kNumTrackers];
    QMP::Quat orientations[Tumbo::kNumTrackers];
    for (auto _ : state) {
        for (int32_t i = 0; i < Tumbo::kNumTrackers; ++i) {
            positions[i] = *world->getPosQuatChannelPos(bones[i]);
            orientations[i] = *world->getPosQuatChannelQuat(bones[i]);
        }
        benchmark::DoNotOptimize(positions);
        benchmark::DoNotOptimize(orientations);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_CopyTrackedBoneTransforms);

// The own step standing idle on a body that is not the world's ground (a
// scene without a world: its ground is such a body), where the react
// trigger casts its two ankle rays every frame.
void BM_TumboUpdateOnABody(benchmark::State& state)
{
    TumboScene scene;
    if (!scene.tumbo) {
        state.SkipWithError("the player bundle did not load");
        return;
    }
    for (auto _ : state)
        scene.tumbo->UpdateOwnStep(kStep);
    benchmark::DoNotOptimize(scene.tumbo->GetJointTracker(Tumbo::kTrackerHip).GetVelocity().x);
}
BENCHMARK(BM_TumboUpdateOnABody);

// One game frame of the Tumbo: two sub-steps with the physics.
void BM_TumboGameFrame(benchmark::State& state)
{
    TumboScene scene;
    if (!scene.tumbo) {
        state.SkipWithError("the player bundle did not load");
        return;
    }
    for (auto _ : state) {
        scene.SubStep();
        scene.SubStep();
    }
}
BENCHMARK(BM_TumboGameFrame)->Unit(benchmark::kMillisecond);

// The physics step alone on the same scene (the Tumbo's rig and capsule in
// it, not driven): two sub-steps.
void BM_PhysicsFrameAlone(benchmark::State& state)
{
    TumboScene scene;
    if (!scene.tumbo) {
        state.SkipWithError("the player bundle did not load");
        return;
    }
    for (auto _ : state) {
        PhysXUtils::Simulate(kStep);
        PhysXUtils::Simulate(kStep);
    }
}
BENCHMARK(BM_PhysicsFrameAlone)->Unit(benchmark::kMillisecond);

} // namespace
