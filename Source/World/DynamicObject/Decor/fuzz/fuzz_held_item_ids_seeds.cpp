// Seeds: the held-item id table as the game writes it, and a few near misses.

#include "FuzzSeedFiles.h"

#include <cstdio>
#include <string_view>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const std::string_view seeds[] = {
        R"({"HeldItems": [{"id": 410, "name": "acorn", "specFilename": "Acorn"},
                          {"id": 415, "name": "bucket", "specFilename": "Bucket"}]})",
        R"({"HeldItems": [{"id": 4e30, "name": 3}, {"name": "no id"}, {"id": -1.5, "specFilename": ""}, 7]})",
        R"({"HeldItems": {"id": 1}})",
    };
    return tavtest::WriteSeedFiles(argv[1], seeds);
}
