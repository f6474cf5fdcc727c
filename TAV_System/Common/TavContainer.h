#pragma once

// The allocator behind the engine's containers, and the allocator and memory
// id a container takes when its owner names none.

#include <cstddef>

class TavMemoryId;

// The allocator interface of containers.
class TavAllocator {
public:
    virtual ~TavAllocator() = default;
    // A block of `size` bytes (aligned to 16) accounted to memoryId, or null
    // when there is no room.
    virtual void* Allocate(TavMemoryId* memoryId, size_t size) = 0;
    // Returns a block from Allocate; null is ignored.
    virtual void Free(TavMemoryId* memoryId, void* block) = 0;
};

// Blocks from the engine heap "Default Virtual Heap" with alignment 16 and
// flags 1. Safe on any thread.
class TavDefaultAllocator : public TavAllocator {
public:
    void* Allocate(TavMemoryId* memoryId, size_t size) override;
    void Free(TavMemoryId* memoryId, void* block) override;
};

class TavContainer {
public:
    // The process-wide default allocator, created on first use.
    static TavAllocator* GetDefaultAllocator();
    // The memory id "TavContainer Default", created on first use.
    static TavMemoryId* GetDefaultMemoryId();
};
