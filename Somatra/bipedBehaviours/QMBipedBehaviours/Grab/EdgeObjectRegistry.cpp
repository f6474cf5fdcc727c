/*
 * Hands out integer handles for physics objects from a fixed table of slots, and resolves a handle
 * only while its slot still holds the object under the same generation.
 */
#include "QMBipedBehaviours/Grab/EdgeObjectRegistry.h"

namespace QMBipedBehaviours {

namespace {

// Slot index + 1 in the low 16 bits, the generation (1 to 32767) above.
int32_t handleOf(uint32_t slot, uint16_t generation)
{
    // The slot is stored plus one so that 0 never names a slot: slot 0 at generation 1 gives
    // 0x00010001.
    return int32_t((uint32_t(generation) << 16) | (slot + 1));
}

} // namespace

int32_t EdgeObjectRegistry::add(const platform::physics::RigidActor& object)
{
    for (uint32_t i = 0; i < kCapacity; ++i)
    {
        Slot& slot = m_slots[i];
        if (slot.object)
            continue;
        // Steps 1 to 32767 and then back to 1, since 32767 % 32767 + 1 = 1; generation 0 is
        // skipped and the handle's sign bit stays clear.
        slot.generation = uint16_t(slot.generation % 0x7fffu + 1u);
        slot.object = &object;
        return handleOf(i, slot.generation);
    }
    return 0;
}

void EdgeObjectRegistry::remove(int32_t handle)
{
    if (find(handle))
        m_slots[(uint32_t(handle) & 0xffffu) - 1].object = nullptr;
}

const platform::physics::RigidActor* EdgeObjectRegistry::find(int32_t handle) const
{
    if (handle <= 0)
        return nullptr;
    const uint32_t index = uint32_t(handle) & 0xffffu;
    const uint32_t generation = uint32_t(handle) >> 16;
    if (index == 0 || index > kCapacity)
        return nullptr;
    const Slot& slot = m_slots[index - 1];
    return slot.object && slot.generation == generation ? slot.object : nullptr;
}

} // namespace QMBipedBehaviours
