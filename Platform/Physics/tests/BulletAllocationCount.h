#pragma once

// Counts the blocks Bullet allocates (and their bytes) while a test has its
// counter installed, for the tests that a warm step or query allocates
// nothing and that a scene holds no more than it needs.

#include <LinearMath/btAlignedAllocator.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>

namespace physicstest {

inline std::atomic<uint64_t> g_bulletAllocations{0};
// The bytes of those blocks.
inline std::atomic<uint64_t> g_bulletBytes{0};

inline void* CountingBulletAlloc(size_t size)
{
    ++g_bulletAllocations;
    g_bulletBytes += size;
    return std::malloc(size);
}

inline void CountingBulletFree(void* memory)
{
    std::free(memory);
}

// Bullet's blocks counted from now until the counter goes.
class BulletAllocationCounter {
public:
    BulletAllocationCounter() { btAlignedAllocSetCustom(CountingBulletAlloc, CountingBulletFree); }
    ~BulletAllocationCounter() { btAlignedAllocSetCustom(nullptr, nullptr); }
    BulletAllocationCounter(const BulletAllocationCounter&) = delete;
    BulletAllocationCounter& operator=(const BulletAllocationCounter&) = delete;
};

} // namespace physicstest
