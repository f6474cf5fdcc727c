#pragma once

// Fatal stops of the middleware.
//
// A programming error inside the middleware (a broken invariant, a registry
// overrun, a memory resource too small for what was measured) stops the
// process at once: one line naming the fault, the source file, the line and the
// function goes to standard error and the process aborts. It is active in
// every build. Data read from outside (asset bundles) never reaches a fatal
// stop: it is checked where it enters and refused with a status instead.
//
// The middleware has its own stop so that it does not depend on the engine.

namespace QMP {

[[noreturn]] void fatalStop(const char* file, int line, const char* function, const char* format, ...)
    __attribute__((format(printf, 4, 5)));

} // namespace QMP

#define QMP_FATAL(...) ::QMP::fatalStop(__FILE__, __LINE__, __func__, __VA_ARGS__)

// The condition must have no side effects; it is checked in every build.
#define QMP_ASSERT(condition, ...)                                                          \
    do {                                                                                    \
        if (!(condition))                                                                   \
            ::QMP::fatalStop(__FILE__, __LINE__, __func__, "assertion failed: " __VA_ARGS__); \
    } while (0)
