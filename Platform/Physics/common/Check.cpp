/*
 * Reports a failed check's message, condition and source position on stderr, flushes that output,
 * then aborts the process without returning.
 */
#include "internal/Check.h"

#include <cstdio>
#include <cstdlib>

namespace platform::physics::detail {

void checkFailed(const char* condition, const char* message, const char* file, int line, const char* function)
{
    std::fprintf(stderr, "physics: %s (%s) at %s:%d in %s\n", message, condition, file, line, function);
    std::fflush(stderr);
    std::abort();
}

} // namespace platform::physics::detail
