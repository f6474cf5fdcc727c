#pragma once

// Real world objects for tests of the world and of the game above it: each
// object spec is written into the test's resource folder with a one-box
// dynamic body, loaded through the object spec catalogue and built on a
// recording physics. While a TestObjects lives the factory builds with that
// physics and the stand-ins below the world read the objects.
//
// The test points the resource folder (TavFile) at `resources` first.

#include "DynamicObject/DynamicObject.h"

#include "platform/physics/RecordingPhysics.h"

#include <filesystem>
#include <initializer_list>
#include <string>

namespace worldtest {

struct TestSpec {
    const char* name = "ST_Thing";  // the object spec's name
    const char* shopId = "";        // SHOPPING_DATA id; empty: none
    const char* factoryType = "";   // empty: none ("Fluff")
    std::initializer_list<const char*> labels = {};
    const char* extra = "";         // more top-level keys, with a leading comma
    bool body = true;               // false: no physics file
};

class TestObjects {
public:
    explicit TestObjects(const std::filesystem::path& resources);
    // Builds on the given physics instead (a simulating one, for tests that
    // step the objects' bodies); the context's objects outlive this.
    TestObjects(const std::filesystem::path& resources, const PhysicsBuildContext& context);
    // Deletes every object, forgets the object specs and the physics.
    ~TestObjects();
    TestObjects(const TestObjects&) = delete;
    TestObjects& operator=(const TestObjects&) = delete;

    // Writes an object spec file at `path` (relative to the resources).
    void WriteSpec(const char* path, const TestSpec& spec);
    // Writes a fresh object spec file and loads it into the catalogue.
    DynamicObjectSpecification* Register(const TestSpec& spec);
    // A new object of a fresh object spec at the origin.
    DynamicObject* Add(const TestSpec& spec);
    DynamicObject* Add(const char* name, const char* shopId, const char* factoryType,
                       std::initializer_list<const char*> labels = {});
    // Moves the object's root actor.
    static void SetPosition(DynamicObject* object, float x, float y, float z);
    // The last force added to the object's root actor; false without one.
    bool GetLastForce(const DynamicObject* object, float out[3]) const;

    platform::physics::RecordingPhysics& Physics() { return m_physics; }

private:
    void Install();

    std::filesystem::path m_resources;
    platform::physics::RecordingPhysics m_physics;
    PhysicsBuildContext m_context;
    bool m_ownsScene = true;
    int m_specCount = 0;
};

} // namespace worldtest
