#pragma once

// Private to PlatformPhysics: its own sources, tests and testing target only.
#ifndef TAV_INTERNALS_PlatformPhysics
#error "an internal header of PlatformPhysics: include its public headers instead"
#endif

// Programming errors stop the process with a message; bad data gets a
// status instead.
namespace platform::physics::detail {

[[noreturn]] void checkFailed(const char* condition, const char* message, const char* file, int line,
                              const char* function);

} // namespace platform::physics::detail

#define PHYSICS_CHECK(condition, message)                                                                     \
    do                                                                                                        \
    {                                                                                                         \
        if (!(condition))                                                                                     \
            ::platform::physics::detail::checkFailed(#condition, message, __FILE__, __LINE__, __func__);      \
    } while (false)
