/*
 * Defines fsync in the program itself, counts each call, even one that fails, and forwards it
 * through RTLD_NEXT.
 */
#include "SyncCounter.h"

#include <dlfcn.h>

#include <atomic>

namespace {
std::atomic<int> g_syncs{0};
} // namespace

extern "C" int fsync(int fd)
{
    using Sync = int (*)(int);
    static const Sync real = reinterpret_cast<Sync>(dlsym(RTLD_NEXT, "fsync"));
    g_syncs.fetch_add(1);
    return real(fd);
}

namespace tavtest {

int SyncCount()
{
    return g_syncs.load();
}

} // namespace tavtest
