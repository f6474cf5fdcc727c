#pragma once

// The physics blueprints by physics file path, each read on its first
// request with the "PHYSICS_DATA" of the object spec being loaded
// at that moment; later object specs that name the same file share it
// with the first one's properties. One catalogue at a time, made and
// destroyed with the object specs.

#include "PhysicsBlueprint.h"
#include "UtilAssetCatalogue.h"

namespace platform::physics {
class Physics;
}

class PhysicsBlueprintCatalogue : public UtilAssetCatalogue<PhysicsBlueprintCatalogue> {
public:
    // Materials of their own are made through `physics` (null: the engine's).
    explicit PhysicsBlueprintCatalogue(platform::physics::Physics* physics = nullptr) : m_physics(physics) {}
    ~PhysicsBlueprintCatalogue() override = default;

    static PhysicsBlueprint* Get(const char* path) { return static_cast<PhysicsBlueprint*>(GetAsset(path)); }
    // The "PHYSICS_DATA" a first read applies (null: none); the object spec
    // loader sets it while it loads.
    static void SetCurrentPhysicsData(const TavJSONValue* physicsData);

    void* LoadAsset(const char* name) override;
    void UnloadAsset(void* asset) override;

private:
    platform::physics::Physics* m_physics;
};
