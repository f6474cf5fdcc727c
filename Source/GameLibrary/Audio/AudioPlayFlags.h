#pragma once

#include <cstdint>

// Flags of a play request, passed down to AudioManager::CreateEvent.
enum AudioPlayFlags : uint32_t {
    // Create the instance without starting it.
    kAudioPlayUnstarted = 1u << 0,
    // Play only when the event has no live instance.
    kAudioPlayIfIdle = 1u << 1,
};
