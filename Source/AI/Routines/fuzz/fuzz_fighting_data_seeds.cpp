// Seeds: the shipped tuning file's shape, a partial one and one with values
// of the wrong types.

#include "FuzzSeedFiles.h"

#include <cstdio>
#include <string_view>

// Hands three JSON texts to the shared seed writer along with the folder given as the sole
// argument, and exits with the writer's result; a wrong argument count prints the usage and exits
// with 2.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    // RehitFraction falls from 0.8 to 0.4, so MinValue may exceed MaxValue. The second text has
    // equal levels, a zero-width range, and omits MinValue.
    const std::string_view seeds[] = {
        R"({"ShuffleSlide": {"MinLevel": 0.15, "MaxLevel": 1.0, "MinValue": 0.1, "MaxValue": 0.3},
            "AttackSlide": {"MinLevel": 0.15, "MaxLevel": 1.0, "MinValue": 0.5, "MaxValue": 1.0},
            "FramePrediction": {"MinLevel": 0.15, "MaxLevel": 1.0, "MinValue": 0, "MaxValue": 4},
            "AttackPower": {"MinLevel": 0.15, "MaxLevel": 1.0, "MinValue": 0.6, "MaxValue": 1.2},
            "JumpHeight": {"MinLevel": 0.15, "MaxLevel": 1.0, "MinValue": 0.5, "MaxValue": 1.0},
            "RehitFraction": {"MinLevel": 0.15, "MaxLevel": 1.0, "MinValue": 0.8, "MaxValue": 0.4}})",
        R"({"AttackPower": {"MinLevel": 0.5, "MaxLevel": 0.5, "MaxValue": 2}})",
        R"({"JumpHeight": [1, 2], "RehitFraction": {"MinLevel": "low"}, "AttackSlide": 3})",
    };
    return tavtest::WriteSeedFiles(argv[1], seeds);
}
