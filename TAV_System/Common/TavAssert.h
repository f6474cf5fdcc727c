#pragma once

// Fatal stops and assertions of the engine.
//
// A fatal stop ("the process stops at once") is for configuration faults and
// programming errors: it prints one line naming the fault, the source file and
// the function to standard error and aborts. It is active in every build.
// Data read from outside never reaches a fatal stop: it is checked and refused
// with a status instead.
//
// TAV_ASSERT checks an invariant in debug and test builds only; the condition
// must have no side effects.

#include <cstdarg>

// Called by TAV_FATAL. Never returns.
[[noreturn]] void TavFatal(const char* file, const char* function, int line, const char* format, ...)
    __attribute__((format(printf, 4, 5)));

// Called before a fatal stop aborts, with the formatted message (for example by
// the crash logger or the assertion screen). Pass null to remove it. The hook
// must not return control to the failing code; it may exit the process itself.
using TavFatalHook = void (*)(const char* message);
void TavSetFatalHook(TavFatalHook hook);

#define TAV_FATAL(...) ::TavFatal(__FILE__, __func__, __LINE__, __VA_ARGS__)

#ifdef NDEBUG
#define TAV_ASSERT(condition, ...) ((void)0)
#else
#define TAV_ASSERT(condition, ...)                                                       \
    do {                                                                                 \
        if (!(condition))                                                                \
            ::TavFatal(__FILE__, __func__, __LINE__, "assertion failed: " __VA_ARGS__); \
    } while (0)
#endif
