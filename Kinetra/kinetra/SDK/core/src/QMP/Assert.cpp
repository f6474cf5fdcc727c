/*
 * Prints a formatted failure message with its source location to stderr, then aborts the process.
 */
#include "QMP/Assert.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace QMP {

void fatalStop(const char* file, int line, const char* function, const char* format, ...)
{
    // Longer messages are cut to 1023 characters plus the terminator.
    char message[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof(message), format, args);
    va_end(args);
    std::fprintf(stderr, "QMP fatal: %s (%s:%d, %s)\n", message, file, line, function);
    std::fflush(stderr);
    std::abort();
}

} // namespace QMP
