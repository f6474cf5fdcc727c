// Seeds: achievement tables like the bundle's.

#include "FuzzSeedFiles.h"

#include <string>
#include <vector>

// Needs exactly one argument, the place for the seed files; otherwise it returns 2.
int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    // The 10.5 reads as level 10; the second table has a numeric ID and a zero move count.
    const std::vector<std::string> seeds = {
        R"({"GAME_CENTER_DATA":{"PROGRESSION_ACHIEVEMENTS":[{"ID":"l5","LEVEL":5},{"ID":"l10","LEVEL":10.5}],)"
        R"("TRAINING_ACHIEVEMENTS":[{"ID":"p","GROUP":"punch","NUM_SUCCESSFUL_MOVES":25}]}})",
        R"({"GAME_CENTER_DATA":{"TRAINING_ACHIEVEMENTS":[{"ID":1,"GROUP":"punch","NUM_SUCCESSFUL_MOVES":0}]}})",
    };
    return tavtest::WriteSeedFiles(argv[1], seeds);
}
