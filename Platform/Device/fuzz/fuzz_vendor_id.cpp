// A kept identifier file from outside: what is taken from it is UUID text
// (36 characters, upper-case hex digits in groups 8-4-4-4-12) or nothing.

#include "DeviceFacts.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

void Check(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "kept identifier invariant broken: %s\n", what);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string identifier = "unchanged";
    if (!platform::device::ParseKeptIdentifier(std::string_view(reinterpret_cast<const char*>(data), size),
                                               &identifier)) {
        Check(identifier == "unchanged", "a refusal leaves the output alone");
        return 0;
    }
    Check(identifier.size() == 36, "36 characters");
    for (size_t i = 0; i < identifier.size(); ++i) {
        const char c = identifier[i];
        if (i == 8 || i == 13 || i == 18 || i == 23)
            Check(c == '-', "group separators");
        else
            Check((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'), "upper-case hex digits");
    }
    return 0;
}
