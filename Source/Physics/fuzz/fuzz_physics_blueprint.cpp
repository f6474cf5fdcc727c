// Hostile physics data: one JSON document holding a physics file ("File"),
// the object spec's "PHYSICS_DATA", a locator file's "Locators" and
// "HOTSPOTS_DATA"; read, given locators and built on the recording physics.

#include "PhysicsBlueprint.h"

#include "TavJSON.h"

#include "platform/physics/RecordingPhysics.h"
#include "platform/physics/Scene.h"

#include <cstddef>
#include <cstdint>

namespace pp = platform::physics;

namespace {

// Receives what the build creates and only counts it, so a blueprint can be built without any game
// objects behind it.
class CountingTarget final : public PhysicsBuildTarget {
public:
    void CreateActor(const PhysicsActorBlueprint&, const char*, pp::RigidActor&, std::span<pp::Shape* const>, bool,
                     const PhysicsLocatorSet*) override
    {
        ++actors;
    }
    void CreateJoint(const PhysicsJointBlueprint&, pp::D6Joint&) override { ++joints; }
    int actors = 0;
    int joints = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TavJSON document;
    // Input that is not JSON is an ordinary outcome, not a failure, so the run just ends.
    if (!document.Parse(reinterpret_cast<const char*>(data), size))
        return 0;
    // Each path is a list of keys closed by a null pointer.
    const char* const filePath[] = {"File", nullptr};
    const char* const dataPath[] = {"PHYSICS_DATA", nullptr};
    const TavJSONValue* file = TavJSON::Find(document.GetRoot(), filePath);
    const TavJSONValue* physicsData = TavJSON::Find(document.GetRoot(), dataPath);
    // Declared before the blueprint, which is given its address, so it is destroyed after it.
    pp::RecordingPhysics physics;
    auto blueprint = PhysicsBlueprint::Read(file, physicsData, &physics);
    PhysicsLocatorSet locators;
    // The order matters: the locators are read into the set first, the hotspot data is then
    // applied to that same set, and Build receives the result.
    blueprint->LoadLocators(document.GetRoot(), locators);
    blueprint->ApplyHotspotsData(document.GetRoot(), locators);
    PhysicsBuildContext context;
    context.physics = &physics;
    context.scene = physics.createScene(pp::SceneDesc{});
    context.defaultMaterial = physics.createMaterial(1.0f, 1.0f, 0.0f);
    CountingTarget target;
    blueprint->Build(target, pp::Transform(), &locators, context);
    return 0;
}
