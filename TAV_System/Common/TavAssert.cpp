/*
 * Formats a fatal stop's message, prints it to standard error, passes it to the registered hook
 * and aborts the process.
 */
#include "TavAssert.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace {
std::atomic<TavFatalHook> g_fatalHook{nullptr};
}

void TavSetFatalHook(TavFatalHook hook)
{
    g_fatalHook.store(hook);
}

void TavFatal(const char* file, const char* function, int line, const char* format, ...)
{
    char message[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof(message), format, args);
    va_end(args);

    std::fprintf(stderr, "FATAL: %s (%s, %s:%d)\n", message, function, file, line);
    std::fflush(stderr);

    // Taking the hook out before calling it means a fatal stop raised inside the hook goes
    // straight to abort.
    if (TavFatalHook hook = g_fatalHook.exchange(nullptr))
        hook(message);
    std::abort();
}
