#pragma once

// The pool behind engine strings: one process-wide instance, created on first
// use and kept for the rest of the process.
//
// Buffers come from the block allocator "TavString Data" with eight block
// classes of 20 to 2056 bytes (larger requests go to the engine heap with a
// quarter more room); heap-allocated string records come from "TavString
// Objects". Both share one recursive mutex, which Lock/Unlock also take, so a
// writer can keep other threads out of the pool while it builds a long text
// and still allocate itself. Every operation is safe from any thread.
//
// Each thread keeps up to 16 freed blocks of the smallest class (20 bytes,
// the default room of a short string) for its next short strings, taken and
// given without the lock. The pool counts them as in use until the thread
// ends or calls FlushThreadCache.

#include <cstdint>

class TavMemoryBlockAllocator;
class TavMemoryId;

// Called with every buffer that FreeBuffer is given (null excepted), before
// the pool or the thread's cache takes it back. For tests that watch the
// order in which strings give their buffers back.
using TavStringFreeHook = void (*)(const void* buffer);

class TavStringSystem {
public:
    // A buffer for `characters` units of `width` bytes plus terminator and
    // guard: (characters + 2) * width bytes. outCapacity receives the units
    // that fit before the terminator. Out of memory is fatal.
    static void* AllocateBuffer(uint32_t characters, uint32_t width, uint32_t* outCapacity);
    // Null is ignored.
    static void FreeBuffer(void* buffer);
    // The same for a buffer whose capacity and width AllocateBuffer gave:
    // a smallest-class block goes to this thread's cache when it has room.
    static void FreeBuffer(void* buffer, uint32_t capacity, uint32_t width);
    // Gives this thread's cached blocks back to the pool.
    static void FlushThreadCache();
    // Storage for one heap-allocated TavStringT record (`size` at most
    // sizeof(TavStringT)); construct it with placement new. Out of memory is
    // fatal.
    static void* AllocateObject(uint32_t size);
    // Null is ignored; the record must already be destroyed.
    static void FreeObject(void* record);

    // Installs the free hook (null removes it); returns the one it replaces.
    // optional: a test seam: tests count the frees
    static TavStringFreeHook SetFreeHook(TavStringFreeHook hook);

    static void Lock();
    static void Unlock();

    static TavMemoryBlockAllocator* GetDataAllocator();
    static TavMemoryBlockAllocator* GetObjectAllocator();
    static TavMemoryId* GetMemoryId();
};
