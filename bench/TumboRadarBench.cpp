// The radar's frame (Tumbo's senses: its network parameters, the spin
// measure over the rig, the hip-capsule proximity query, the drive
// requests, ProDrive stiffness and the object underfoot) with 20 dynamic
// boxes standing round the Tumbo, against the same capsule overlap called
// raw on the physics layer in the same scene. Goal: at most 1.3 times the
// raw query.

#include "Tumbo.h"
#include "TumboRadar.h"
#include "DriveMode.h"

#include "BipedWorld.h"
#include "GameAnimNetworkTypeManager.h"
#include "PhysX3/KinetraPhysX3Filtering.h"
#include "PhysX3/KinetraPhysX3QueryFilterCallback.h"
#include "PhysicsLayer/PhysicsLayer.h"
#include "PhysicsLayer/PhysicsRig.h"

#include "platform/physics/Geometry.h"
#include "platform/physics/Queries.h"
#include "platform/physics/RigidActor.h"
#include "platform/physics/Scene.h"
#include "platform/physics/Shape.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

namespace pp = platform::physics;

constexpr float kStep = 1.0f / 60.0f;
constexpr int32_t kBoxes = 20;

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

// The Tumbo standing on a ground with boxes in a ring round it (half of
// them inside the radar's capsule), settled for a second.
struct RadarScene {
    MainTypes types;
    AnimNetworkDef* definition = nullptr;
    pp::RigidActor* ground = nullptr;
    std::vector<pp::RigidActor*> boxes;
    Tumbo* tumbo = nullptr;

    RadarScene()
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
        for (int32_t i = 0; i < kBoxes; ++i) {
            const float angle = 6.2831853f * static_cast<float>(i) / kBoxes;
            const float radius = (i % 2) ? 0.9f : 1.6f;
            const pp::Transform pose{pp::Vec3{radius * std::cos(angle), 0.2f, radius * std::sin(angle)}};
            pp::RigidActor* box = PhysXUtils::CreateRigidActor(PhysXUtils::kGeometryBox, 1, pose, 100.0f);
            if (!box)
                continue;
            if (pp::Shape* shape =
                    box->createShape(pp::BoxGeometry{{0.2f, 0.2f, 0.2f}}, *PhysXUtils::GetDefaultMaterial())) {
                // A kind of its own (the ground drops kind 1), touchable by
                // the rig's kinematic parts, in the dynamic objects' group.
                shape->setSimulationFilterData({0x20, 0x08, 0, 0x100000});
                shape->setQueryFilterData({0x20, 0, 0, 0});
            }
            PhysXUtils::GetScene()->addActor(*box);
            boxes.push_back(box);
        }
        for (int i = 0; tumbo && i < 60; ++i)
            SubStep();
    }
    ~RadarScene()
    {
        Tumbo::Destroy(tumbo);
        for (pp::RigidActor* box : boxes)
            box->release();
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

void BM_RadarUpdate(benchmark::State& state)
{
    RadarScene scene;
    if (!scene.tumbo) {
        state.SkipWithError("the player bundle did not load");
        return;
    }
    TumboRadar& radar = scene.tumbo->GetRadar();
    for (auto _ : state)
        radar.Update(kStep);
    benchmark::DoNotOptimize(radar.GetLastRequests());
    state.counters["near"] = (radar.GetLastRequests() & DriveMode::Bit(DriveMode::kDriveSK)) ? 1 : 0;
}
BENCHMARK(BM_RadarUpdate);

// Baseline: the same capsule overlap, with the same filter, straight on the
// physics layer.
void BM_RawCapsuleOverlap(benchmark::State& state)
{
    RadarScene scene;
    if (!scene.tumbo) {
        state.SkipWithError("the player bundle did not load");
        return;
    }
    const pp::Scene* physics = PhysXUtils::GetScene();
    std::vector<pp::QueryHit> hits(500);
    const QMP::Vector3 hip = scene.tumbo->GetJointTracker(Tumbo::kTrackerHip).GetPosition();
    const KR::PhysicsRig* rig = KR::getPhysicsRig(scene.tumbo->GetNetworkInstance()->GetNetwork());
    KR::KinetraPhysX3QueryFilterCallback filter(
        0, KR::kPhysicsRigPartCollisionType | TumboRadar::kContactIgnoreBit | 0x10000u, rig ? rig->getRigID() : -1);
    pp::QueryFilter query;
    query.data.word0 = ~(0x10000u | 0x20000u);
    query.flags = pp::QueryFlag::Dynamic | pp::QueryFlag::PreFilter;
    const pp::Transform pose(pp::Vec3(hip.x, hip.y, hip.z), pp::Quat(0.0f, 0.0f, 0.7071068f, 0.7071068f));
    int32_t found = 0;
    for (auto _ : state) {
        found = physics->overlapMultiple(pp::CapsuleGeometry{1.0f, 1.0f}, pose, hits, query, &filter);
        benchmark::DoNotOptimize(found);
    }
    state.counters["hits"] = static_cast<double>(found);

}
BENCHMARK(BM_RawCapsuleOverlap);

} // namespace
