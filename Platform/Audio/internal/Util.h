#pragma once

// Private to PlatformAudio: its own sources, tests and testing target only.
#ifndef TAV_INTERNALS_PlatformAudio
#error "an internal header of PlatformAudio: include its public headers instead"
#endif

#include "platform/audio/Audio.h"

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace platform::audio {

inline uint32_t ReadU32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

// Writes a message (when there is room for one) and answers BadData.
__attribute__((format(printf, 3, 4))) inline Result Fail(char* error, size_t capacity, const char* format, ...)
{
    if (error && capacity) {
        va_list args;
        va_start(args, format);
        std::vsnprintf(error, capacity, format, args);
        va_end(args);
    }
    return Result::BadData;
}

// Copies a NUL-terminated text into a fixed buffer; false when it does not fit.
inline bool CopyName(char* out, size_t capacity, const char* text)
{
    const size_t n = std::strlen(text);
    if (n >= capacity)
        return false;
    std::memcpy(out, text, n + 1);
    return true;
}

}  // namespace platform::audio
