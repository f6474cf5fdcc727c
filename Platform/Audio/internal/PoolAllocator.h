#pragma once

// Private to PlatformAudio: its own sources, tests and testing target only.
#ifndef TAV_INTERNALS_PlatformAudio
#error "an internal header of PlatformAudio: include its public headers instead"
#endif

// First-fit allocator over one caller-given block, coalescing freed
// neighbours. Blocks are 16-byte aligned with a 16-byte header. Used only at
// load and start-up (a walk over the blocks per call), never per block of
// audio.

#include <cstddef>
#include <cstdint>

namespace platform::audio {

class PoolAllocator {
public:
    // Takes [memory, memory + size); false when the block is too small.
    bool Initialise(void* memory, size_t size);
    // Null when no free block is large enough.
    void* Allocate(size_t size);
    // Null is ignored.
    void Free(void* pointer);
    // Zeroed memory for count objects of T (trivially constructible).
    template <typename T>
    T* AllocateArray(size_t count)
    {
        return static_cast<T*>(AllocateZeroed(sizeof(T) * count));
    }
    void* AllocateZeroed(size_t size);

    size_t GetUsedBytes() const { return m_used; }
    size_t GetPeakBytes() const { return m_peak; }
    size_t GetCapacity() const { return m_size; }

private:
    struct Header {
        uint32_t size;      // whole block, header included
        uint32_t previous;  // size of the block before (0 for the first)
        uint32_t used;
        uint32_t guard;
    };
    Header* next(Header* block) const;

    uint8_t* m_base = nullptr;
    size_t m_size = 0;
    size_t m_used = 0;
    size_t m_peak = 0;
};

}  // namespace platform::audio
