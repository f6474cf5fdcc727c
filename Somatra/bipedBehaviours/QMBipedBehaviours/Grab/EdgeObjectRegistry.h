#pragma once

// The physics objects a behaviour control parameter may name (the hold
// action's edge object): the game registers each live object and passes the
// handle it gets, never a pointer. A handle names its slot and the slot's
// generation, so a handle kept past the object's removal finds nothing.

#include <cstdint>

namespace platform::physics {
class RigidActor;
}

namespace QMBipedBehaviours {

class EdgeObjectRegistry
{
public:
    static constexpr uint32_t kCapacity = 64;

    // A positive handle; 0 when every slot is taken. The object must stay
    // alive until it is removed.
    int32_t add(const platform::physics::RigidActor& object);
    // Forgets the object; an unknown or stale handle does nothing.
    void remove(int32_t handle);
    // Null for 0, a negative, unknown or stale handle.
    const platform::physics::RigidActor* find(int32_t handle) const;

private:
    struct Slot
    {
        const platform::physics::RigidActor* object = nullptr;
        uint16_t generation = 0;
    };
    Slot m_slots[kCapacity];
};

} // namespace QMBipedBehaviours
