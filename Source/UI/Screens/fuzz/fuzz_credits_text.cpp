// Hostile bytes as the credits text: every line handed over lies inside the
// text and is of a known kind, and splitting the same bytes again gives the
// same lines.

#include "ScreenCredits.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Lines {
    const char* start = nullptr;
    const char* end = nullptr;
    std::vector<std::string> seen;
};

void Visit(void* user, const char* kind, const char* text)
{
    Lines& lines = *static_cast<Lines*>(user);
    if (text < lines.start || text >= lines.end)
        std::abort();
    if (std::strcmp(kind, "cr_title") != 0 && std::strcmp(kind, "cr_subtitle") != 0 && std::strcmp(kind, "cr_name") != 0)
        std::abort();
    lines.seen.push_back(std::string(kind) + ":" + text);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Exactly the file's bytes: no terminator past the end.
    std::vector<char> text(data, data + size);
    if (text.empty())
        return 0;
    Lines first{text.data(), text.data() + text.size(), {}};
    ScreenCredits::SplitLines(text.data(), text.data() + text.size(), Visit, &first);
    Lines second{text.data(), text.data() + text.size(), {}};
    ScreenCredits::SplitLines(text.data(), text.data() + text.size(), Visit, &second);
    if (first.seen != second.seen)
        std::abort();
    return 0;
}
