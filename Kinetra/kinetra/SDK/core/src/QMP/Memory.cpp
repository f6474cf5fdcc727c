/*
 * Routes allocation, freeing and copying through a replaceable table of hooks that starts out as
 * the C library's functions. The counted pair also keeps a running byte total, measured by the
 * block size hook on both sides so that the two cancel out. The table and the total are plain
 * globals, and a block is measured and freed by the hooks installed at that time, so swap hooks
 * only while no counted block is outstanding.
 */
#include "QMP/Memory.h"

#include "QMP/Assert.h"

#include <cstdlib>
#include <cstring>
#include <malloc.h>

namespace QMP::Memory {

namespace {

void* defaultAllocate(size_t size)
{
    // malloc(0) may return null, which callers would take for a failure.
    return std::malloc(size == 0 ? 1 : size);
}

void* defaultAllocateAligned(size_t size, size_t alignment)
{
    // posix_memalign rejects alignments below the size of a pointer; on a 64-bit machine a request
    // for 4 becomes 8.
    if (alignment < sizeof(void*))
        alignment = sizeof(void*);
    void* block = nullptr;
    if (posix_memalign(&block, alignment, size == 0 ? 1 : size) != 0)
        return nullptr;
    return block;
}

void defaultFree(void* block)
{
    std::free(block);
}

void* defaultCopy(void* destination, const void* source, size_t size)
{
    return std::memcpy(destination, source, size);
}

size_t defaultBlockSize(void* block)
{
    return block ? malloc_usable_size(block) : 0;
}

Hooks makeDefaults()
{
    Hooks h;
    h.allocate = defaultAllocate;
    h.allocateAligned = defaultAllocateAligned;
    h.allocateHost = defaultAllocate;
    h.free = defaultFree;
    h.memcpy = defaultCopy;
    h.hostWord = 0;
    h.blockSize = defaultBlockSize;
    return h;
}

Hooks g_hooks = makeDefaults();
bool g_initialised = false;
int64_t g_allocatedBytes = 0;

} // namespace

Hooks defaultHooks()
{
    return makeDefaults();
}

void initialise(const Hooks& hooks)
{
    QMP_ASSERT(hooks.allocate && hooks.allocateAligned && hooks.allocateHost && hooks.free && hooks.memcpy &&
                   hooks.blockSize,
               "every memory hook must be given");
    g_hooks = hooks;
    g_initialised = true;
}

void shutdown()
{
    g_hooks = makeDefaults();
    g_initialised = false;
}

bool isInitialised()
{
    return g_initialised;
}

const Hooks& hooks()
{
    return g_hooks;
}

uint32_t isPlatformReady()
{
    return 1;
}

int64_t allocatedBytes()
{
    return g_allocatedBytes;
}

void* allocateCounted(size_t size, size_t alignment)
{
    QMP_ASSERT(alignment != 0 && (alignment & (alignment - 1)) == 0, "alignment %zu is not a power of two",
               alignment);
    void* block = g_hooks.allocateAligned(size, alignment);
    // Counts what the hook reports for the block, which may be more than the size asked for.
    if (block)
        g_allocatedBytes += static_cast<int64_t>(g_hooks.blockSize(block));
    return block;
}

void freeCounted(void* block)
{
    if (!block)
        return;
    // The size has to be read while the block is still allocated, so this comes before the free.
    g_allocatedBytes -= static_cast<int64_t>(g_hooks.blockSize(block));
    g_hooks.free(block);
}

void* memcpy(void* destination, const void* source, size_t size)
{
    return g_hooks.memcpy(destination, source, size);
}

} // namespace QMP::Memory
