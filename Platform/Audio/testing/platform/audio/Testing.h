#pragma once

// Read-only views into the kit for tests: what reached an instance and how
// many voices the last block played and mixed.

#include "platform/audio/Audio.h"

namespace platform::audio::testing {

struct InstanceView {
    Vec3 position, velocity, orientation;
    float volume = 1.0f;
    float pitch = 0.0f;
    bool paused = false;
    bool playing = false;
    float parameters[kMaxEventParameters] = {};
    uint32_t set3dCalls = 0;        // Set3DAttributes calls that reached it
    uint32_t orientationCalls = 0;  // of those, the ones with an orientation
    uint32_t volumeCalls = 0;
    uint32_t parameterCalls = 0;
};

// False when the handle is stale or null.
bool ViewInstance(const EventSystem& system, EventHandle handle, InstanceView* out);
int32_t LivingInstances(const EventSystem& system);
int32_t LastPlayingVoices(const EventSystem& system);
int32_t LastMixedVoices(const EventSystem& system);
// The music layers the last block played at a gain above zero: the music a
// listener hears, not a muted or paused cue.
int32_t LastAudibleMusicVoices(const EventSystem& system);
size_t PoolBytesUsed(const EventSystem& system);

}  // namespace platform::audio::testing
