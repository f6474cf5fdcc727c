#pragma once

// The middleware's global allocation hooks, its allocated-bytes counter, and
// the memory requirements / memory resource pair behind every
// measure-then-build operation.
//
// All memory of the animation and behaviour middleware comes from its host
// through the hooks. Until the host installs its own, the hooks are plain
// malloc/free; the engine routes them through its allocator at start-up.
// Whoever takes a block through `allocate` or `allocateAligned` adds the hook's
// block size to the counter; whoever frees one subtracts it first.
// `Memory::allocateCounted` and `Memory::freeCounted` do both halves.
//
// Nothing here is locked: the hooks and the counter are used from the thread
// that updates the networks.

#include "QMP/Assert.h"

#include <cstddef>
#include <cstdint>

namespace QMP {

namespace Memory {

// The seven hooks, in the order the host hands them over.
struct Hooks
{
    void* (*allocate)(size_t size) = nullptr;
    void* (*allocateAligned)(size_t size, size_t alignment) = nullptr;
    void* (*allocateHost)(size_t size) = nullptr; // the host's own glue uses it
    void (*free)(void* block) = nullptr;
    void* (*memcpy)(void* destination, const void* source, size_t size) = nullptr;
    uintptr_t hostWord = 0; // passed through, never read by the middleware
    size_t (*blockSize)(void* block) = nullptr;
};

// Installs the hooks and sets the initialised flag. Every function must be
// given; a missing one is a programming error.
void initialise(const Hooks& hooks);

// Drops the host's hooks: the malloc/free defaults take their place again and
// the initialised flag is cleared. The counter keeps its value.
void shutdown();

bool isInitialised();

// The hooks in use (the defaults until `initialise`).
const Hooks& hooks();

// The malloc/free hooks used by default.
Hooks defaultHooks();

// Answers 1: the platform layer is ready. The runtime starts only on 1.
uint32_t isPlatformReady();

// Bytes taken through the hooks and not yet given back.
int64_t allocatedBytes();

// Takes a block through the aligned hook (alignment a power of two) and
// counts it. Null when the hook fails.
void* allocateCounted(size_t size, size_t alignment);
// Uncounts and frees a block from `allocateCounted`. Null is ignored.
void freeCounted(void* block);

// The copy hook.
void* memcpy(void* destination, const void* source, size_t size);

// What a structure needs: a byte size and an alignment (a power of two).
struct Requirements
{
    uint32_t size = 0;
    uint32_t alignment = 4;
};

inline constexpr uint32_t alignUp(uint32_t value, uint32_t alignment)
{
    return (value + alignment - 1) & ~(alignment - 1);
}

inline uintptr_t alignUp(uintptr_t value, uintptr_t alignment)
{
    return (value + alignment - 1) & ~(alignment - 1);
}

// Free memory to build in: a cursor and the bytes left. Taking n bytes at
// alignment a rounds the cursor up to a and lowers the count by the rounding
// plus n. A resource too small for what was measured is a programming error
// and stops the process.
struct Resource
{
    uint8_t* ptr = nullptr;
    size_t bytesLeft = 0;

    // Rounds the cursor up to `alignment` without taking anything further.
    // (In line: a frame's buffers are built with several of these each.)
    void align(uint32_t alignment)
    {
        const uintptr_t p = reinterpret_cast<uintptr_t>(ptr);
        const size_t padding = alignUp(p, static_cast<uintptr_t>(alignment)) - p;
        QMP_ASSERT(padding <= bytesLeft, "memory resource too small to align to %u", alignment);
        ptr += padding;
        bytesLeft -= padding;
    }
    // Takes `requirements.size` bytes at `requirements.alignment`.
    void* alignAndIncrement(const Requirements& requirements)
    {
        QMP_ASSERT(requirements.alignment != 0 && (requirements.alignment & (requirements.alignment - 1)) == 0,
                   "alignment %u is not a power of two", requirements.alignment);
        align(requirements.alignment);
        QMP_ASSERT(requirements.size <= bytesLeft, "memory resource too small: %u bytes asked, %zu left",
                   requirements.size, bytesLeft);
        void* result = ptr;
        ptr += requirements.size;
        bytesLeft -= requirements.size;
        return result;
    }
    void* alignAndIncrement(uint32_t size, uint32_t alignment) { return alignAndIncrement({size, alignment}); }
};

} // namespace Memory

} // namespace QMP
