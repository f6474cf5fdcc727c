// Seeds: the "Training" section and the minigames' data files as the game
// ships them, and a few near misses.

#include "FuzzSeedFiles.h"

#include <cstdio>
#include <string_view>

// Takes one argument, the folder, and exits with whatever WriteSeedFiles returns; any other
// argument count ends with 2 before a file is written.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    // Near misses keep the right keys with values that don't fit: text where a number belongs,
    // 1e39 beyond a float's largest value (about 3.4e38), and 1e30, which fits a float but not an
    // int32_t.
    const std::string_view seeds[] = {
        R"({"TRAINING_DATA": {"MINIGAMES": {"CONSECUTIVE_MOVE_INTERVAL_SIZE_PUNCHBAG": 5, "CONSECUTIVE_MOVE_INTERVAL_SIZE": 4.5},
            "TRAINING_ITEMS": {"bag": {"GROUP": "bag", "NUM_SESSIONS": 0, "MIN_COMPETENCY": -2, "MAX_COMPETENCY": 7.5},
            "punchingbag_wooden": {"GROUP": "bag", "MAX_NUM_SUCCESSFUL_MOVES": -30}}}})",
        R"({"SessionDuration": 0.0, "HitsPerOrb": 2.5, "ZoneRadius": "wide"})",
        R"({"Dummy": {"PunchingDummy": {"ZoneRadius": 1.5, "ZoneRelocateTime": 16, "NumConsecutiveStrikesForXpOrb": 1e30}}})",
        R"({"SessionDuration": 1e39, "OrbDecayTime": -5})",
        R"({"SkillLevelForBlock": 0.5, "BallFiringPositionY": -0.55, "HorizontalOffset": "far", "BallLifeSpan": 1e39})",
    };
    return tavtest::WriteSeedFiles(argv[1], seeds);
}
