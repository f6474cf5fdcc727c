// Seeds: SFX trigger files with good and bad elements, and the one the game
// ships.

#include "FuzzSeedFiles.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    // One complete trigger, one with a two-number position and a string among its half extents,
    // one with nothing but a position, and a bare 3. The first orientation is slightly short of
    // unit length: 0.49 + 0.49 = 0.98.
    std::vector<std::string> seeds = {
        R"({"AUDIO_TRIGGERS": [{"AT_SOUNDSTRING": "A", "AT_POSITION": [1, 2, 3], "AT_ORIENTATION": [0, 0.7, 0, 0.7],
            "AT_HALFEXTENTS": [1, 1, 1]}, {"AT_SOUNDSTRING": "B", "AT_POSITION": [1, 2], "AT_ORIENTATION": [0, 0, 0, 1],
            "AT_HALFEXTENTS": [1, "x", 1]}, {"AT_POSITION": [0, 0, 0]}, 3]})",
    };
    const char* shipped = "Environment/Courtyard/SFXTriggers.json";
    std::ifstream in(std::string(TAV_CONTENT_DIR) + "/Media/" + shipped, std::ios::binary);
    seeds.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // A stream that failed to open is already at its end, so the string built from it is empty and
    // the missing file is caught here.
    if (seeds.back().empty()) {
        std::fprintf(stderr, "%s: %s is missing\n", argv[0], shipped);
        return 1;
    }
    return tavtest::WriteSeedFiles(argv[1], seeds);
}
