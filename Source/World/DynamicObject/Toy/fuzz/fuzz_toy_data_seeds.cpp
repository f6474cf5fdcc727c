// Seeds: the shipped balloon and ball gun object files and a few bad
// sections, behind the byte that picks the reader.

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
    std::vector<std::string> seeds = {
        std::string(1, '\0') + R"({"BALLOON_DATA": {"INFLATION_TIME": -1, "RING_NAME": 4}})",
        std::string(1, '\0') + R"({"BALLOON_DATA": {"INFLATION_TIME": 1e39}})",
        std::string(1, '\0') + R"({"BALLOON_DATA": [1, 2]})",
        std::string(1, '\1') + R"({"BALLGUN_DATA": {"ShotSpeed": 0, "ShotPeriod": -3, "BallPath": 7}})",
        std::string(1, '\1') + R"({"BALLGUN_DATA": {"ShotSpeed": 1e39, "ShotTimeDeviation": "wide"}})",
    };
    const char* shipped[] = {"Objects/Balloon/Balloon.spec", "Objects/BallGun/BallGun.spec"};
    for (int i = 0; i < 2; ++i) {
        std::ifstream in(std::string(TAV_CONTENT_DIR) + "/Media/" + shipped[i], std::ios::binary);
        std::string text(std::istreambuf_iterator<char>(in), {});
        if (text.empty()) {
            std::fprintf(stderr, "%s: %s is missing\n", argv[0], shipped[i]);
            return 1;
        }
        seeds.push_back(std::string(1, static_cast<char>(i)) + text);
    }
    return tavtest::WriteSeedFiles(argv[1], seeds);
}
