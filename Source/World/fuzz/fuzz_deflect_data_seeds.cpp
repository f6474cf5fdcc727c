// Seeds: deflect data files with good and bad records, and the one the game
// ships.

#include "FuzzSeedFiles.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// Gathers two inline seeds and the shipped file in memory, then writes them to the folder named by
// the sole argument, so a bad call or an unreadable shipped file ends before anything is written.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    // The first seed mixes a full record with wrongly typed fields and a bare 4; the second makes
    // Specials an object, not an array.
    std::vector<std::string> seeds = {
        R"({"SpecialsUnlockableGroupName": "G", "Specials": [{"Special": "A", "KinetraPath": "P", "KinetraIndex": 2,
            "KinetraJoint": "j", "KinetraJoint2": "k", "MinSkillLevel": 0.1, "MaxSkillLevel": 0.9,
            "UnlockableItemName": "I"}, {"Special": 3, "KinetraIndex": "x"}, 4]})",
        R"({"Specials": {"Special": "A"}})",
    };
    const char* shipped = "GlobalData/DeflectData.json";
    std::ifstream in(std::string(TAV_CONTENT_DIR) + "/Media/" + shipped, std::ios::binary);
    seeds.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // A failed open also yields an empty string, so this catches both a missing and an empty file.
    if (seeds.back().empty()) {
        std::fprintf(stderr, "%s: %s is missing\n", argv[0], shipped);
        return 1;
    }
    return tavtest::WriteSeedFiles(argv[1], seeds);
}
