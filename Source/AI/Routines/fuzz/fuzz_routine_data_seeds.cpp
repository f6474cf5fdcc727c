// Seeds: the shipped data files' shapes, and ones with values of the wrong
// types.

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
        R"({"ScrubFloorTime": 12.0})",
        R"({"SleepVariations": [{"KinetraIndex": 0}, {"KinetraIndex": 1.5}], "TimeBetweenSleepAnimations": 20})",
        R"({"SleepVariations": [{"KinetraIndex": "x"}, 3, [], {"KinetraIndex": 1e300}], "TimeBetweenSleepAnimations": -4,
            "ScrubFloorTime": "long"})",
    };
    return tavtest::WriteSeedFiles(argv[1], seeds);
}
