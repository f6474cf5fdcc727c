// Seeds: level hotspot files with good and bad elements.

#include "FuzzSeedFiles.h"

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    // 1e39 is a valid JSON number but lies beyond the largest float, about 3.4e38. The well-formed
    // [2, 0, 1] comes last, behind six elements of other shapes and types.
    const std::vector<std::string> seeds = {
        R"({"HOTSPOTS": [[1, 2, 3], [0, 0, 0], [-4.5, 0.25, 2]]})",
        R"({"HOTSPOTS": [[1, 2], [1, 2, 3, 4], [1, "a", 2], [1e39, 0, 0], {"x": 1}, null, [2, 0, 1]]})",
        R"({"HOTSPOTS": {}})",
    };
    return tavtest::WriteSeedFiles(argv[1], seeds);
}
