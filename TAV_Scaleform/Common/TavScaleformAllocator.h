#pragma once

// All UI kit memory comes from the engine heap: the default virtual heap,
// memory id "TavScaleform", allocation flags 1.

#include "platform/flashui/Bridge.h"

class TavMemoryId;

class TavScaleformAllocator final : public platform::flashui::Allocator {
public:
    // The memory id "TavScaleform", made on first use.
    static TavMemoryId& GetMemoryId();

    // The engine block of `size` bytes at `alignment` (raised to 16); null
    // when the heap has no room.
    void* Alloc(size_t size, size_t alignment) override;
    // Null is ignored.
    void Free(void* p) override;
    // The same pointer when the sizes are equal; otherwise a new block with
    // the smaller of the two sizes copied and the old block freed. Null (the
    // old block kept) when the new block cannot be had.
    void* Realloc(void* p, size_t oldSize, size_t newSize, size_t alignment) override;
};
