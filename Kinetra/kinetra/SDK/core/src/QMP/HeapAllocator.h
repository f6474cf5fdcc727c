#pragma once

#include "QMP/MemoryAllocator.h"

namespace QMP {

// Every operation goes to the global hooks, and every block is counted in the
// allocated-bytes counter.
class HeapAllocator final : public MemoryAllocator
{
public:
    void* allocate(size_t size, uint32_t alignment) override;
    void free(void* block) override;
    bool term() override { return true; }
};

} // namespace QMP
