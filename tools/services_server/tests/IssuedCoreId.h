#pragma once

// The form of the core ids the server hands out: 32 lower-case hexadecimal
// digits (128 random bits).

#include <cstring>
#include <string>

inline bool IsIssuedCoreId(const char* id)
{
    return id && std::strlen(id) == 32 && std::string(id).find_first_not_of("0123456789abcdef") == std::string::npos;
}
