// Seeds: the shipped data file's shape, saved timers, and values of the
// wrong types and out of range.

#include "FuzzSeedFiles.h"

#include <cstdio>
#include <string_view>

int main(int argc, char** argv)
{
    // Any other argument count ends with status 2 before a file is written.
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    // The fuzz target passes each document to both ReadData and ReadTimers. In the third seed the
    // factor -4 leaves weight 0, the bare 3 becomes a blank variation, position 99 is limited to
    // 1, 1e300 to 21600, and slot -2 to 0.
    const std::string_view seeds[] = {
        R"({"IdleVariations": [{"Name": "IdleYawn", "KinetraIndex": 1, "Factor": 3},
            {"Name": "Stretch", "KinetraIndex": 4, "Factor": 2}], "MinTimeBetweenReactions": 4.0,
            "MinTimeBetweenIdleVariations": 8, "MinIdleTimeBeforeIdleVariation": 5, "MinTimeBetweenHighFives": 180,
            "MinTimeBetweenVariationRoutines": 45, "MinIdleTimeBeforeVariationRoutine": 20})",
        R"({"TimeSinceLastReaction": 12.5, "TimeSinceLastIdleVariation": 3, "NextIdleVariation": 1,
            "TimeSinceLastVariationRoutine": 40, "NextVariationRoutine": 5})",
        R"({"IdleVariations": [{"Name": 7, "KinetraIndex": "x", "Factor": -4}, 3], "NextIdleVariation": 99,
            "TimeSinceLastReaction": 1e300, "NextVariationRoutine": -2})",
    };
    return tavtest::WriteSeedFiles(argv[1], seeds);
}
