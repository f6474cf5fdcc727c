#pragma once

// Counts the blocks Bullet allocates while a test has its counter installed,
// for the tests that a warm step or query allocates nothing.

#include <LinearMath/btAlignedAllocator.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>

namespace physicstest {

inline std::atomic<uint64_t> g_bulletAllocations{0};

inline void* CountingBulletAlloc(size_t size)
{
    ++g_bulletAllocations;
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
