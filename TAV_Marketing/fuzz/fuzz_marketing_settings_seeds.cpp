// Seeds: a settings file as the manager writes it, and one with only a count.

#include "FuzzSeedFiles.h"

#include <cstdio>
#include <string_view>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const std::string_view seeds[] = {
        "{\n  \"impressionsInTimePeriod\": 2,\n  \"sessionsAtStartOfLastTimePeriod\": 9,\n"
        "  \"impressionTimePeriodStart\": \"00e1f505\",\n  \"sessionTimePeriodStart\": \"10e1f505\"\n}",
        R"({"impressionsInTimePeriod": 4.7})",
    };
    return tavtest::WriteSeedFiles(argv[1], seeds);
}
