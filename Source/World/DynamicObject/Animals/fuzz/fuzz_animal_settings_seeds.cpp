// Seeds: the shipped settings' shape and variations with wrong types.

#include "FuzzSeedFiles.h"

#include <cstdio>
#include <string_view>

int main(int argc, char** argv)
{
    // A wrong argument count ends the run with 2 and writes no file.
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    // The first seed has all seven keys, mixing fractional and whole numbers. The second gives a
    // string for a number and 1e30, far beyond a 32-bit integer. The third has an array as its
    // root, so the settings key sits one level too deep.
    const std::string_view seeds[] = {
        R"({"CHICKEN_PERFORM_RANDOM_DEED_COOLDOWN_TIME": 120.0, "CHICKEN_PERFORM_RODEO_COOLDOWN_TIME": 300.0,
            "CHICKEN_PERFORM_RODEO_DURATION_TIME": 10.0, "CHICKEN_PERFORM_SLEEPING_COOLDOWN_TIME": 1800,
            "SQUIRREL_PERFORM_RANDOM_DEED_COOLDOWN_TIME": 120.0, "SQUIRREL_PERFORM_SLEEPING_COOLDOWN_TIME": 3600,
            "SQUIRREL_PERFORM_TRAINING_COOLDOWN_TIME": 60.0})",
        R"({"CHICKEN_PERFORM_RODEO_DURATION_TIME": "ten", "CHICKEN_PERFORM_SLEEPING_COOLDOWN_TIME": 1e30})",
        R"([1, 2, {"CHICKEN_PERFORM_RODEO_COOLDOWN_TIME": null}])",
    };
    return tavtest::WriteSeedFiles(argv[1], seeds);
}
