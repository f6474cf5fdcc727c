// The balloons' world step for 40 balloons tied to 10 crates (Balloon::
// UpdateAll, then each balloon's own update) against a plain loop that reads
// the same bodies and applies the same kinds of forces (the balloon's lift,
// drag, wobble and uprighting, the holder's share of its weight), in the
// same run. Goal: the balloons' step costs at most 2 times the plain loop,
// and allocates nothing (allocs_per_step).

#include "Balloon/Balloon.h"
#include "Balloon/BalloonWorld.h"

#include "DynamicObject/DynamicObject.h"
#include "DynamicObject/DynamicObjectSpecification.h"
#include "Entity/Physics/PhysicsEntity.h"
#include "ProfileManager.h"
#include "TestObjects.h"
#include "WorldFixtures.h"

#include "CountingNew.h"
#include "TavFile.h"
#include "TempDir.h"

#include "platform/physics/Joints.h"
#include "platform/physics/Material.h"
#include "platform/physics/Physics.h"
#include "platform/physics/RigidDynamic.h"
#include "platform/physics/Scene.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

namespace pp = platform::physics;

// Times one step of the balloon code and, separately, hand-written force arithmetic over an
// identically built scene. Setup prepares a temporary resource directory, the physics scene, the
// crates and the balloons tied to them, and each benchmark constructs its own. Neither loop
// simulates the scene: both gather forces and then drop them through ClearForces. The step
// benchmark also counts calls to new around the balloon work.
constexpr int kCrates = 10;
constexpr int kPerCrate = 4;
constexpr float kStep = 1.0f / 60.0f;

struct Setup {
    // Declared first and so destroyed last, the directory outlives the file system that is pointed
    // at it.
    tavtest::TempDir temp;
    pp::Physics* physics = nullptr;
    PhysicsBuildContext context;
    // The balloons ask nothing of a game.
    QuietBalloonWorld world;
    std::unique_ptr<worldtest::TestObjects> objects;
    std::vector<DynamicObject*> crates;
    std::vector<Balloon*> balloons;

    Setup()
    {
        TavFile::SetResourceDirectory(temp.Str().c_str());
        TavFile::InitialiseFileSystem();
        ProfileManager::Initialise();
        physics = pp::createBulletPhysics();
        context.physics = physics;
        context.scene = physics->createScene(pp::SceneDesc{});
        context.defaultMaterial = physics->createMaterial(0.5f, 0.5f, 0.0f);
        objects = std::make_unique<worldtest::TestObjects>(temp.Path(), context);
        DynamicObject::InitialiseSystem();
        worldtest::WriteFile(temp.Path(), "Media/Objects/Balloon/Balloon_Physics.json",
                             R"({"Name": "Balloon", "Joints": [], "Shapes": [
  {"Name": "COL_Balloon", "Type": "sphere", "Size": [30, 30, 30]}]})");
        worldtest::WriteFile(temp.Path(), Balloon::kSpecPath,
                             R"({"SCENE_PATH": "Media/Objects/Balloon/Balloon.bof",
  "PHYSICS_PATH": "Media/Objects/Balloon/Balloon_Physics.json", "PHYSICS_DATA": {"Balloon": {"Density": 5}}})");
        worldtest::WriteFile(temp.Path(), "Media/Objects/Test/crate.json",
                             R"({"Name": "Crate", "Joints": [], "Shapes": [
  {"Name": "COL_Crate", "Type": "box", "Size": [40, 40, 40]}]})");
        worldtest::TestSpec spec;
        spec.name = "ST_Crate";
        spec.shopId = "crate_bench";
        spec.factoryType = "Fluff";
        spec.body = false;
        spec.extra = R"(, "PHYSICS_PATH": "Media/Objects/Test/crate.json", "PHYSICS_DATA": {"Crate": {"Density": 60}}, "WeightClass": "Heavy")";
        DynamicObjectSpecification* crateSpec = objects->Register(spec);
        for (int c = 0; c < kCrates; ++c) {
            const pp::Vec3 at{2.0f * float(c), 1.0f, 0.0f};
            DynamicObject* crate = DynamicObject::CreateFromSpecification(crateSpec, pp::Transform(at));
            crates.push_back(crate);
            // For crate 3 at (6, 1, 0) the balloons start at x = 6.0, 6.1, 6.2 and 6.3 with y = 2,
            // and all four strings are tied at (6, 1.2, 0).
            for (int b = 0; b < kPerCrate; ++b) {
                Balloon* balloon =
                    Balloon::Create(Balloon::kSpecPath, pp::Transform(at + pp::Vec3{0.1f * float(b), 1.0f, 0.0f}), 0,
                                    world);
                balloon->SetInflation(1.0f);
                balloon->Activate();
                balloon->AttachToObject(crate->GetPhysics()->GetRootActorRecord(), at + pp::Vec3{0.0f, 0.2f, 0.0f},
                                        crate);
                balloons.push_back(balloon);
            }
        }
    }
    // Nothing is simulated: the gathered pushes are dropped each round.
    void ClearForces()
    {
        // The plain loop pushes holders as well as balloons, so both lists are cleared; left
        // alone, the pushes would pile up from round to round.
        for (Balloon* b : balloons)
            b->GetBody()->clearForces();
        for (DynamicObject* crate : crates)
            static_cast<pp::RigidDynamic*>(crate->GetPhysics()->GetRootActor())->clearForces();
    }
    ~Setup()
    {
        // The test objects go before the physics they were built on, and the file system shuts
        // down last.
        objects.reset();
        physics->release();
        ProfileManager::Deinitialise();
        TavFile::ShutdownFileSystem();
    }
};

void BM_BalloonStep(benchmark::State& state)
{
    Setup setup;
    // Three untimed steps let first-use allocations happen before counting starts.
    for (int i = 0; i < 3; ++i) {
        Balloon::UpdateAll(setup.world, kStep);
        for (Balloon* b = Balloon::GetFirst(); b; b = b->GetNext())
            b->Update(kStep);
    }
    uint64_t allocations = 0;
    uint64_t steps = 0;
    for (auto _ : state) {
        // The two readings bracket the balloon work alone, so ClearForces adds nothing to the
        // count, though its time is measured in both benchmarks.
        const uint64_t before = TavTest::newCalls();
        Balloon::UpdateAll(setup.world, kStep);
        for (Balloon* b = Balloon::GetFirst(); b; b = b->GetNext())
            b->Update(kStep);
        allocations += TavTest::newCalls() - before;
        ++steps;
        setup.ClearForces();
    }
    state.counters["balloons"] = double(Balloon::GetListCount());
    // A fraction reveals an occasional allocation: 5 in 1000 steps give 0.005.
    state.counters["allocs_per_step"] = steps ? double(allocations) / double(steps) : 0.0;
}

// The same bodies and the same pushes, written straight: each balloon's
// pose, velocities and string, a lift towards a height, drag, wobble and
// uprighting on it, and a share of the holder's weight at the anchor.
void BM_PlainForces(benchmark::State& state)
{
    Setup setup;
    float t = 0.0f;
    for (auto _ : state) {
        t += kStep;
        for (Balloon* balloon : setup.balloons) {
            pp::RigidDynamic* body = balloon->GetBody();
            const pp::DistanceJoint* joint = balloon->GetStringJoint();
            pp::RigidActor* holderActor = balloon->GetHolderActor();
            const pp::Transform pose = body->globalPose();
            const pp::Vec3 v = body->linearVelocity();
            const pp::Vec3 w = body->angularVelocity();
            // The joint's local pose 0 is in the holder's frame; this puts the string's tie point
            // in world space.
            const pp::Vec3 anchor = holderActor->globalPose().transform(joint->localPose(0).p);
            // A spring towards 2 above the anchor, fed the height expected 0.15 s ahead, which
            // damps it. With the anchor at 1.2, the balloon at 2 and no speed it gives 5 * (3.2 -
            // 2) = 6; rising at 1 it gives 5.25.
            pp::Vec3 force{0.0f, 5.0f * (anchor.y + 2.0f - (pose.p.y + 0.15f * v.y)), 0.0f};
            // Drag grows with the square of speed: at 2 it is 0.25 * 4 = 1 against the motion.
            force += v * (-0.25f * v.length());
            force += pp::Vec3{std::sin(t), std::cos(1.2f * t + 1.0f), std::sin(0.75f * t + 0.5f)} * 0.05f;
            body->addForce(force, pp::ForceMode::Acceleration);
            const pp::Vec3 up = pose.q.rotate(pp::Vec3{0.0f, 1.0f, 0.0f});
            // The tilt e runs from 0 upright through 0.5 on the side to 1 upside down.
            const float e = (1.0f - up.y) * 0.5f;
            // (-up.z, 0, up.x) is up crossed with world y, the axis that turns the balloon
            // upright. On its side the torque is 50 * 0.25 = 12.5; exactly upside down the cross
            // product vanishes and nothing rights it. Spin is damped about x and z only.
            body->addTorque(pp::Vec3{-50.0f * e * e * up.z - 0.5f * w.x, std::cos(0.4f * t + 1.0f),
                                     50.0f * e * e * up.x - 0.5f * w.z},
                            pp::ForceMode::Acceleration);
            const pp::Vec3 d = pose.p - anchor;
            const float len = d.length();
            // A zero length would divide by zero here; Setup places the balloons at least 0.8 from
            // their tie points.
            const pp::Vec3 dir = d * (1.0f / len);
            auto* holder = static_cast<pp::RigidDynamic*>(holderActor);
            // The pull scales with how steeply the string stands: for dir (0.8, 0.6, 0) the factor
            // is 2.3 * 0.6 = 1.38, giving a force of about (1.10, 1.38, 0). Applied at the anchor
            // and not the centre of mass, it can also turn the crate.
            holder->addForceAtPos(pp::Vec3{dir.x, 1.0f, dir.z} * (2.3f * std::min(1.0f, dir.y)), anchor,
                                  pp::ForceMode::Force);
        }
        setup.ClearForces();
    }
    state.counters["balloons"] = double(setup.balloons.size());
}

BENCHMARK(BM_BalloonStep);
BENCHMARK(BM_PlainForces);

} // namespace
