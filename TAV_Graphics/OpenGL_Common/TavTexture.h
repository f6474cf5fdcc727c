#pragma once

// The engine's 2D GL texture, as far as the device's start-up needs it: an
// empty one-level texture in format 3 (RGBA 8888), locked and filled.

#include "TavMemory.h"

#include <cstdint>

class TavTexture {
public:
    // An empty texture. Only usage 0, one level and format 3 exist so far;
    // anything else is a fatal error. Destroy with Destroy.
    static TavTexture* Create(TavMemoryId* memoryId, const char* name, int32_t width, int32_t height,
                              int32_t levels, int32_t format, int32_t usage, int32_t multisample);
    static void Destroy(TavTexture* texture);

    // A buffer for the level's bytes, every byte 0xFF, at least 512 bytes.
    void* Lock(int32_t level);
    // Uploads the locked level and frees the buffer.
    void Unlock();
    void SetDebugLabel(const char* label);

    int32_t format = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t levelCount = 0;
    int32_t usage = 0;
    uint8_t locked = 0;
    uint8_t notPowerOfTwo = 0;
    int32_t lockedLevel = -1;
    int32_t lockPitch = 0;
    uint8_t* lockBuffer = nullptr;
    uint32_t name = 0;
    TavMemoryId* memoryId = nullptr;
    TavTrackingHandle gpuHandle;
    uint8_t created = 0;
    // Cached sampler states (GL_INVALID_VALUE: unknown, the next set sends).
    uint32_t wrapS = 0x0501, wrapT = 0x0501, wrapR = 0x0501;
    uint32_t magFilter = 0x0501, minFilter = 0x0501;
    float maxAnisotropy = 1.0f;
    int32_t maxLevel = -1;
};
