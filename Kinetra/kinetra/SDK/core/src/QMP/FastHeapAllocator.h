#pragma once

#include "QMP/MemoryAllocator.h"

namespace QMP {

// A fixed buffer handed out front to back and reset wholesale: the network's
// per-frame temporary allocator. Freeing a single block does nothing; the owner
// resets the heap after each network update, or writes back an earlier
// position to give back everything allocated since.
//
// Every allocation checks the buffer's end: a request that does not fit answers
// null and leaves the position unchanged (the owner sizes the heap for a
// frame's needs, so this is a sign of a wrongly sized heap, never a reason to
// write past it).
class FastHeapAllocator final : public MemoryAllocator
{
public:
    FastHeapAllocator() = default;
    // Hands out [start, start + size). The buffer is borrowed.
    FastHeapAllocator(void* start, uint32_t size) { init(start, size); }
    void init(void* start, uint32_t size);

    void* allocate(size_t size, uint32_t alignment) override;
    void free(void*) override {}
    bool term() override { return true; }

    void reset() { m_current = m_start; }
    uint32_t getUsedBytes() const { return static_cast<uint32_t>(m_current - m_start); }
    uint32_t getSize() const { return m_size; }
    uint8_t* getStart() const { return m_start; }
    uint8_t* getCurrent() const { return m_current; }
    // Writes back a position read earlier with getCurrent.
    void setCurrent(uint8_t* position);

    // The host's form: one counted block from the hooks holding the allocator
    // record followed, at the next multiple of 16, by a buffer of `size` bytes.
    // Release it with destroy.
    static FastHeapAllocator* create(uint32_t size);
    // Accepts null.
    static void destroy(FastHeapAllocator* heap);

private:
    uint8_t* m_start = nullptr;
    uint32_t m_size = 0;
    uint8_t* m_end = nullptr;
    uint8_t* m_current = nullptr;
};

} // namespace QMP
