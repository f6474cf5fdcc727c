// The trampoline's step with 32 bodies resting on its mat against the bare
// swept-box query of the same volume on the same scene, in the same run.
// Goal: the step costs at most 1.3 times the bare query, and allocates
// nothing (allocs_per_step).

#include "Trampoline/Trampoline.h"
#include "TrainingItemWorld.h"

#include "DynamicObject/DynamicObject.h"
#include "DynamicObject/DynamicObjectSpecification.h"
#include "ProfileManager.h"
#include "TestObjects.h"
#include "WorldFixtures.h"

#include "CountingNew.h"
#include "TavFile.h"
#include "TempDir.h"

#include "platform/physics/Material.h"
#include "platform/physics/Physics.h"
#include "platform/physics/RigidDynamic.h"
#include "platform/physics/Scene.h"
#include "platform/physics/Shape.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

namespace pp = platform::physics;

constexpr const char* kBody = R"({"Name": "Trampoline", "Joints": [], "Shapes": [
  {"Name": "COL_Leg", "Type": "box", "Position": [80, 5, 80], "Size": [10, 10, 10]},
  {"Name": "COL_Mat", "Type": "box", "Position": [0, 15, 0], "Size": [180, 10, 180]}]})";

struct Setup {
    tavtest::TempDir temp;
    pp::Physics* physics = nullptr;
    PhysicsBuildContext context;
    std::unique_ptr<worldtest::TestObjects> objects;
    TrainingItemWorld world;
    TrainingItemFactory factory{world};
    Trampoline* trampoline = nullptr;
    std::vector<pp::RigidDynamic*> boxes;

    Setup()
    {
        TavFile::SetResourceDirectory(temp.Str().c_str());
        TavFile::InitialiseFileSystem();
        ProfileManager::Initialise();
        physics = pp::createBulletPhysics();
        context.physics = physics;
        context.scene = physics->createScene(pp::SceneDesc{});
        context.scene->setGravity(pp::Vec3{});
        context.defaultMaterial = physics->createMaterial(0.5f, 0.5f, 0.0f);
        objects = std::make_unique<worldtest::TestObjects>(temp.Path(), context);
        DynamicObject::InitialiseSystem();
        factory.Register();
        worldtest::WriteFile(temp.Path(), "Media/Objects/Test/trampoline.json", kBody);
        worldtest::TestSpec spec;
        spec.name = "ST_Trampoline";
        spec.factoryType = "Trampoline";
        spec.body = false;
        spec.extra = R"(, "PHYSICS_PATH": "Media/Objects/Test/trampoline.json", "PHYSICS_DATA": {"Trampoline": {"Density": 200}})";
        trampoline = dynamic_cast<Trampoline*>(
            DynamicObject::CreateFromSpecification(objects->Register(spec), pp::Transform()));
        // 32 small boxes touching the mat, inside its bouncy radius.
        for (int i = 0; i < 32; ++i) {
            const pp::Vec3 at{-0.5f + 0.15f * float(i % 8), 0.26f, -0.3f + 0.15f * float(i / 8)};
            pp::RigidDynamic* box = physics->createRigidDynamic(pp::Transform(at));
            pp::Shape* shape = box->createShape(pp::BoxGeometry{pp::Vec3{0.05f, 0.05f, 0.05f}}, *context.defaultMaterial);
            shape->setQueryFilterData(pp::FilterData{0x2, 0, 0, 0x100000});
            box->setMassAndUpdateInertia(1.0f);
            context.scene->addActor(*box);
            boxes.push_back(box);
        }
    }
    ~Setup()
    {
        objects.reset();
        factory.Unregister();
        for (pp::RigidDynamic* box : boxes)
            box->release();
        physics->release();
        ProfileManager::Deinitialise();
        TavFile::ShutdownFileSystem();
    }
};

void BM_TrampolineUpdate(benchmark::State& state)
{
    Setup setup;
    if (!setup.trampoline) {
        state.SkipWithError("the trampoline did not build");
        return;
    }
    setup.trampoline->Update(1.0f / 60.0f);
    uint64_t allocations = 0;
    uint64_t steps = 0;
    for (auto _ : state) {
        const uint64_t before = TavTest::newCalls();
        setup.trampoline->Update(1.0f / 60.0f);
        allocations += TavTest::newCalls() - before;
        ++steps;
    }
    state.counters["contacts"] = double(setup.trampoline->GetContacts().size());
    state.counters["allocs_per_step"] = steps ? double(allocations) / double(steps) : 0.0;
}

void BM_BareSweep(benchmark::State& state)
{
    Setup setup;
    const pp::BoxGeometry box{pp::Vec3{0.85f, 0.075f, 0.85f}};
    const pp::Transform pose(pp::Vec3{0.0f, 0.21348f, 0.0f});
    pp::QueryHit hits[128];
    uint64_t allocations = 0;
    uint64_t steps = 0;
    for (auto _ : state) {
        const uint64_t before = TavTest::newCalls();
        bool blocked = false;
        const int32_t count = setup.context.scene->sweepMultiple(box, pose, pp::Vec3{0.0f, 1.0f, 0.0f}, 0.3f, 0x37,
                                                                 hits, blocked);
        benchmark::DoNotOptimize(count);
        allocations += TavTest::newCalls() - before;
        ++steps;
    }
    // The physics layer's own allocations, which the trampoline's step
    // shares.
    state.counters["allocs_per_step"] = steps ? double(allocations) / double(steps) : 0.0;
}

BENCHMARK(BM_TrampolineUpdate);
BENCHMARK(BM_BareSweep);

} // namespace


