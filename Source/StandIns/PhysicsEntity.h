#pragma once

// Stand-in for the physics entity records until the system is built: what a
// physics actor's user data points at. The change that builds physics
// entities deletes this file.

#include <cstdint>

namespace platform::physics {
class RigidActor;
}

struct PhysicsEntity;

// One actor of a physics entity; its address is the actor's user data.
struct PhysicsEntityActorRecord {
    // The bit that DynamicObject::HasFlaggedActor tests.
    static constexpr uint32_t kFlagged = 1;
    platform::physics::RigidActor* actor = nullptr;
    PhysicsEntity* physicsEntity = nullptr;
    uint32_t flags = 0;
};

struct PhysicsEntity {
    // The entity that owns it; null when not set.
    void* owner = nullptr;
};
