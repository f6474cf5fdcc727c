// Seeds: the shipped balloon object spec and a few bad sections.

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
        R"({"BALLOON_DATA": {"INFLATION_TIME": -1, "RING_NAME": 4}})",
        R"({"BALLOON_DATA": {"INFLATION_TIME": 1e39}})",
        R"({"BALLOON_DATA": [1, 2]})",
        R"({"BALLOON_DATA": {"INFLATION_TIME": "slow", "RING_NAME": "Ring"}})",
    };
    std::ifstream in(std::string(TAV_CONTENT_DIR) + "/Media/Objects/Balloon/Balloon.spec", std::ios::binary);
    std::string text(std::istreambuf_iterator<char>(in), {});
    if (text.empty()) {
        std::fprintf(stderr, "%s: the balloon object spec is missing\n", argv[0]);
        return 1;
    }
    seeds.push_back(text);
    return tavtest::WriteSeedFiles(argv[1], seeds);
}
