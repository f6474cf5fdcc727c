// Seeds: movie infos with textures (counts as integers and as numbers, keys
// carried over), a backdrops file and an icon map, as the game's content has
// them.

#include "FuzzSeedFiles.h"

#include <cstdio>
#include <string>
#include <string_view>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const std::string_view seeds[] = {
        R"({"Textures": [{"Name": "screenshot-nopack", "Count": 1, "Width": 512, "Height": 512}]})",
        R"({"Textures": [{"Name": "_image", "Count": 6.9, "Width": 128, "Height": 128}, {"Name": "P", "Count": 2}, {"Count": 0}]})",
        R"({"*": "Media/UI/Backdrops/backdrop_tiles.png", "scr_coinshop": {"coins": "a.png", "gems": "b.png"}})",
        R"({"picturedoor": "images/badge.tga", "Facebook": "images/badge.tga", "Mastered": 3})",
    };
    return tavtest::WriteSeedFiles(argv[1], seeds);
}
