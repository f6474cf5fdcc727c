#pragma once

// The test build's fuzz programs hold every fuzz target and seed writer; a
// generated table (cmake/TavFuzz.cmake) gives each one's entry point by name.
// Each table ends with an entry whose name is null.

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace tavtest {

struct FuzzTarget {
    const char* name;
    int (*input)(const uint8_t* data, size_t size);
};

struct FuzzSeedWriter {
    const char* name;
    int (*main)(int argc, char** argv);
};

extern const FuzzTarget kFuzzTargets[];
extern const FuzzSeedWriter kFuzzSeedWriters[];

// The entry of `table` named `name`, or null.
template <typename Entry>
const Entry* FindFuzzEntry(const Entry* table, const char* name)
{
    for (const Entry* entry = table; entry->name; ++entry)
        if (std::strcmp(entry->name, name) == 0)
            return entry;
    return nullptr;
}

} // namespace tavtest
