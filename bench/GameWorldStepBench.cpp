// The world step against the same bodies stepped bare: 200 crates resting on
// a floor and 20 falling onto them, 600 steps of 1/60 s through
// GameWorld::Update (objects, contacts, contact modifier, deletion) against
// the scene's own simulate and fetch on an identical scene in the same run.
// Goal: the world step costs at most 1.15 times the bare step.

#include "DynamicObject/DynamicObject.h"
#include "GameWorld.h"
#include "ProfileSource.h"
#include "GameWorldSpec.h"
#include "PhysicsFilter.h"
#include "TestObjects.h"
#include "WorldFixtures.h"

#include "PhysXUtils.h"
#include "TavFile.h"
#include "TavKinetra.h"
#include "TempDir.h"

#include "platform/physics/Material.h"
#include "platform/physics/Physics.h"
#include "platform/physics/RigidDynamic.h"
#include "platform/physics/Scene.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

namespace pp = platform::physics;

constexpr int kResting = 200;
constexpr int kFalling = 20;
constexpr int kSteps = 600;
constexpr float kDt = 1.0f / 60.0f;
constexpr float kHalf = 0.25f; // the crate's half extent

// A 20 x 10 grid resting on the floor, 20 more 3 m up over its middle.
pp::Vec3 CratePosition(int i)
{
    if (i < kResting)
        return {-5.0f + float(i % 20) * 0.6f, kHalf, -3.0f + float(i / 20) * 0.6f};
    const int j = i - kResting;
    return {-1.5f + float(j % 5) * 0.6f, 3.0f + float(j / 5) * 0.6f, 0.0f};
}

std::string SceneFile()
{
    std::string items = R"({"ITEMS": [)";
    for (int i = 0; i < kResting + kFalling; ++i) {
        const pp::Vec3 p = CratePosition(i);
        items += (i ? "," : "") + std::string(R"({"Name": "ST_Crate", "Position": [)") + std::to_string(p.x * 100) +
                 "," + std::to_string(p.y * 100) + "," + std::to_string(p.z * 100) + R"(], "Rotation": [0,0,0,1]})";
    }
    return items + "]}";
}

struct Engine {
    tavtest::TempDir temp;
    Engine()
    {
        TavFile::SetResourceDirectory(temp.Str().c_str());
        TavFile::InitialiseFileSystem();
        TavKinetra::Initialise(nullptr);
        TavKinetra::CreatePhysicsScene(PhysXSceneDescription{PhysicsFilterShader, &GetPhysicsContactModifier()});
    }
    ~Engine()
    {
        PhysXUtils::DestroyScene();
        TavKinetra::Shutdown();
        TavFile::ShutdownFileSystem();
    }
};

void BM_GameWorldUpdate(benchmark::State& state)
{
    Engine engine;
    for (auto _ : state) {
        state.PauseTiming();
        auto objects = std::make_unique<worldtest::TestObjects>(engine.temp.Path());
        DynamicObject::SetBuildContext(nullptr);
        worldtest::TestSpec crate;
        crate.name = "ST_Crate";
        objects->Register(crate);
        worldtest::WriteFile(engine.temp.Path(), "Media/Yard/Collision.json",
                             R"({"Shapes": [{"Name": "Floor", "Type": "box", "Position": [0, -50, 0],
                                             "Size": [2000, 100, 2000]}]})");
        worldtest::WriteFile(engine.temp.Path(), "Media/Yard/Yard.dop", SceneFile());
        LevelTable table;
        table.levels.resize(1);
        table.levels[0].collisionPath.AssignCString("Media/Yard/Collision.json");
        table.levels[0].entityPaths.emplace_back("Media/Yard/Yard.dop");
        GameWorldSpec::InstallTable(std::move(table));
        GameWorld::Create(0);
        GameWorld::Populate(ProfileSource::None());
        state.ResumeTiming();
        for (int i = 0; i < kSteps; ++i)
            GameWorld::Update(kDt);
        state.PauseTiming();
        GameWorld::Destroy();
        objects.reset();
        GameWorldSpec::Deinitialise();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_GameWorldUpdate)->Unit(benchmark::kMillisecond);

// Baseline: the same floor and crates (density 10, the engine's material and
// filter shader) stepped with the scene's own simulate and fetch.
void BM_BareSceneStep(benchmark::State& state)
{
    Engine engine;
    pp::Physics* physics = PhysXUtils::GetPhysics();
    pp::Scene* scene = PhysXUtils::GetScene();
    pp::Material* material = PhysXUtils::GetDefaultMaterial();
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<pp::RigidActor*> actors;
        pp::RigidStatic* floor = physics->createRigidStatic(pp::Transform{pp::Vec3{0, -0.5f, 0}});
        floor->createShape(pp::BoxGeometry{{10.0f, 0.5f, 10.0f}}, *material);
        scene->addActor(*floor);
        actors.push_back(floor);
        const float density[] = {10.0f};
        for (int i = 0; i < kResting + kFalling; ++i) {
            pp::RigidDynamic* body = physics->createRigidDynamic(pp::Transform{CratePosition(i)});
            body->createShape(pp::BoxGeometry{{kHalf, kHalf, kHalf}}, *material);
            body->updateMassAndInertia(density);
            scene->addActor(*body);
            actors.push_back(body);
        }
        state.ResumeTiming();
        for (int i = 0; i < kSteps; ++i) {
            scene->simulate(kDt);
            scene->fetchResults(true);
        }
        state.PauseTiming();
        for (pp::RigidActor* actor : actors)
            actor->release();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BareSceneStep)->Unit(benchmark::kMillisecond);

} // namespace
