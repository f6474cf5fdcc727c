/*
 * Reads instance state, voice counts and pool use out of the kit's internals so that tests can
 * assert on them. The functions that look through the instance or voice arrays hold the kit's
 * mutex while they read; the ones that return a single stored value do not take it.
 */
#include "platform/audio/Testing.h"

#include "internal/Kit.h"

namespace platform::audio::testing {

bool ViewInstance(const EventSystem& system, EventHandle handle, InstanceView* out)
{
    EventSystem::Impl& kit = *system.GetImpl();
    std::lock_guard<std::recursive_mutex> lock(kit.mutex);
    // The slot is checked against the array first, so the index below is valid. The generation
    // then tells the instance the handle was made for from a later one in the same slot. On false,
    // out is left as it was.
    if (handle.slot >= static_cast<uint32_t>(kit.numInstances))
        return false;
    const Instance& inst = kit.instances[handle.slot];
    if (inst.generation != handle.generation || inst.state == InstanceState::Free)
        return false;
    out->position = inst.position;
    out->velocity = inst.velocity;
    out->orientation = inst.orientation;
    out->volume = inst.volume;
    out->pitch = inst.pitch;
    out->paused = inst.paused;
    out->playing = inst.state == InstanceState::Playing;
    for (int32_t i = 0; i < kMaxEventParameters; ++i)
        out->parameters[i] = inst.parameters[i];
    out->set3dCalls = inst.sent3d;
    out->orientationCalls = inst.sentOrientation;
    out->volumeCalls = inst.sentVolume;
    out->parameterCalls = inst.sentParameters;
    return true;
}

int32_t LivingInstances(const EventSystem& system)
{
    EventSystem::Impl& kit = *system.GetImpl();
    std::lock_guard<std::recursive_mutex> lock(kit.mutex);
    int32_t n = 0;
    for (int32_t i = 0; i < kit.numInstances; ++i)
        n += kit.instances[i].state != InstanceState::Free;
    return n;
}

int32_t LastPlayingVoices(const EventSystem& system) { return system.GetImpl()->lastPlayingVoices; }
int32_t LastMixedVoices(const EventSystem& system) { return system.GetImpl()->lastMixedVoices; }
int32_t LastAudibleMusicVoices(const EventSystem& system)
{
    EventSystem::Impl& kit = *system.GetImpl();
    std::lock_guard<std::recursive_mutex> lock(kit.mutex);
    int32_t n = 0;
    for (int32_t i = 0; i < kit.numVoices; ++i) {
        const Voice& v = kit.voices[i];
        // Adds 1 only when all three conditions hold, so an active layer last played at gain zero
        // adds nothing.
        n += v.active && v.ownerKind == 1 && v.lastAudibility > 0.0f;
    }
    return n;
}

size_t PoolBytesUsed(const EventSystem& system) { return system.GetImpl()->pool.GetUsedBytes(); }

}  // namespace platform::audio::testing
