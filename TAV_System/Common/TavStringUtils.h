#pragma once

// Small helpers on NUL-terminated C strings.

#include <cstdint>

class TavStringUtils {
public:
    // Copies at most `count` characters of `text` (stopping at its end) into
    // `buffer` and terminates it. count -1 means as much as the buffer holds
    // (bufferSize - 1). When count is not below bufferSize, or the buffer has
    // no room at all, the buffer becomes empty and the result is null;
    // otherwise the result is the buffer. A null text copies nothing.
    static char* CopyBounded(char* buffer, int32_t bufferSize, const char* text, int32_t count);
    // Copies at most bufferSize - 1 characters of a wide string, each
    // narrowed to its low byte, and terminates; an empty copy when
    // bufferSize - 1 is 0 or less (nothing written for a size below 1).
    static void CopyFromWide(char* buffer, int32_t bufferSize, const wchar_t* text);
};
