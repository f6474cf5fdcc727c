/*
 * Output is formatted into a stack buffer first, without a lock, and the recursive mutex is held
 * just for the writes to standard error.
 */
#include "TavDebug.h"

#include "TavMemory.h"
#include "TavMutex.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

TavMemoryId s_memId("TAV Debug");
TavMutex* g_mutex = nullptr;
std::atomic<bool> g_ready{false};

} // namespace

void TavDebug::InitialiseMutex()
{
    if (g_ready.load())
        return;
    g_mutex = TAV_NEW(&s_memId) TavMutex();
    g_mutex->InitialiseRecursive();
    // Stored last: a thread that reads true here also sees the finished mutex behind g_mutex.
    g_ready.store(true);
}

bool TavDebug::IsMutexReady()
{
    return g_ready.load();
}

void TavDebug::Printf(const char* format, ...)
{
    char line[2048];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof(line), format, args);
    va_end(args);
    const size_t length = std::strlen(line);
    const bool needsNewline = length == 0 || line[length - 1] != '\n';

    // Read once, so the unlock below matches the lock even if the mutex becomes ready in between.
    const bool locked = g_ready.load();
    if (locked)
        g_mutex->LockRecursive();
    std::fputs(line, stderr);
    if (needsNewline)
        std::fputc('\n', stderr);
    if (locked)
        g_mutex->UnlockRecursive();
}
