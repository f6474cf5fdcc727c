// Seeds: renderer groups files with good and refused names, and the one the
// game ships.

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
    // Not const, as the shipped file is added below. The third entry is a bare path, not JSON,
    // meant for the use of the bytes as a renderer name.
    std::vector<std::string> seeds = {
        R"({"Common": ["Media/Shaders/A.json", "Media\\Shaders\\B.json"], "Tumbo": [], "Effect": "x"})",
        R"({"Environment": ["/etc/passwd", "Media/../x.json", "DOCUMENTS:Media/y.json", 5, null, {"a": 1}]})",
        "Media/Shaders/Renderer.json",
    };
    // If the file cannot be opened, the iterators yield nothing and the last seed is an empty one.
    std::ifstream shipped(std::string(TAV_CONTENT_DIR) + "/Media/Shaders/Renderers.json", std::ios::binary);
    seeds.emplace_back((std::istreambuf_iterator<char>(shipped)), std::istreambuf_iterator<char>());
    return tavtest::WriteSeedFiles(argv[1], seeds);
}
